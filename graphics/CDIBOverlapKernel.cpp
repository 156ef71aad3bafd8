// Row kernels of the whole-image transitions. Each starts on a 64-byte line so
// that a frame's speed follows the code, not where the linker happens to put
// the loop (the same loop ran up to a sixth slower at another offset).
#include <cstdint>

#include "graphics/CDIBOverlapRoom.h"

#define KEVA_OVERLAP_ROW __attribute__((aligned(64)))

KEVA_OVERLAP_ROW void OverlapMixShiftRow(const uint32_t* f, const uint32_t* t, uint32_t* d, int n, uint32_t a,
                                         uint32_t alphaOr)
{
    for (int x = 0; x < n; ++x) d[x] = OverlapMixShift(f[x], t[x], a) | alphaOr;
}

KEVA_OVERLAP_ROW void OverlapPickRow(const uint32_t* f, const uint32_t* t, const uint8_t* level, uint32_t* d, int n,
                                     int32_t edge)
{
    for (int x = 0; x < n; ++x) d[x] = int32_t(level[x]) >= edge ? t[x] : f[x];
}

KEVA_OVERLAP_ROW void OverlapWeightRow(const uint32_t* f, const uint32_t* t, const uint8_t* level, uint32_t* d,
                                       int n, const int32_t* weight)
{
    for (int x = 0; x < n; ++x) {
        const int32_t c = weight[level[x]];
        d[x] = c < 0 ? f[x] : OverlapMixDiv(f[x], t[x], uint32_t(c));
    }
}
