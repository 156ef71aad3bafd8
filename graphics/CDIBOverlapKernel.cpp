// Row kernels of the whole-image transitions. Each starts on a 64-byte line so
// that a frame's speed follows the code, not where the linker happens to put
// the loop (the same loop ran up to a sixth slower at another offset).
#include <algorithm>
#include <cstdint>

#include "graphics/CDIBOverlapRoom.h"

#define KEVA_OVERLAP_ROW __attribute__((aligned(64)))

namespace {

// put(out[x], level) for the w levels of row y; 0 past the picture's edge or
// below its last row.
template <class Put>
inline void Levels(CDIBImage* img, int y, int w, uint8_t* out, Put put)
{
    if (!img || !img->GetBits() || y >= img->GetHeight()) {
        std::fill(out, out + w, 0);
        return;
    }
    const uint32_t* row = img->GetRow(y);
    const int n = std::min(w, img->GetWidth());
    for (int x = 0; x < n; ++x) put(out[x], static_cast<uint8_t>(row[x] & 0xFF));
    std::fill(out + n, out + w, 0);
}

}  // namespace

KEVA_OVERLAP_ROW void OverlapMixShiftRow(const uint32_t* f, const uint32_t* t, uint32_t* d, int n, uint32_t a,
                                         uint32_t alphaOr)
{
    for (int x = 0; x < n; ++x) d[x] = OverlapMixShift(f[x], t[x], a) | alphaOr;
}

KEVA_OVERLAP_ROW void OverlapPickRuleRow(const uint32_t* f, const uint32_t* t, const uint32_t* rule, uint32_t* d,
                                         int n, int32_t edge)
{
    for (int x = 0; x < n; ++x) d[x] = int32_t(rule[x] & 0xFF) >= edge ? t[x] : f[x];
}

KEVA_OVERLAP_ROW void OverlapWeightRuleRow(const uint32_t* f, const uint32_t* t, const uint32_t* rule, uint32_t* d,
                                           int n, const int32_t* weight)
{
    for (int x = 0; x < n; ++x) {
        const int32_t c = weight[rule[x] & 0xFF];
        d[x] = c < 0 ? f[x] : OverlapMixDiv(f[x], t[x], uint32_t(c));
    }
}

KEVA_OVERLAP_ROW void OverlapBlueRow(CDIBImage* img, int y, int w, uint8_t* out)
{
    Levels(img, y, w, out, [](uint8_t& o, uint8_t v) { o = v; });
}

KEVA_OVERLAP_ROW void OverlapAndBlueRow(CDIBImage* img, int y, int w, uint8_t* out)
{
    Levels(img, y, w, out, [](uint8_t& o, uint8_t v) { o &= v; });
}

KEVA_OVERLAP_ROW void OverlapShapePickRow(const uint32_t* out, const uint32_t* in, const uint8_t* level,
                                          const OverlapSpan* cols, int x0, int nx, uint32_t* d, int n)
{
    const int a = std::min(x0, n);
    const int b = std::min(x0 + nx, n);
    std::copy(out, out + a, d);
    for (int x = a; x < b; ++x) {
        const OverlapSpan& c = cols[x - x0];
        uint8_t v = level[c.first];
        for (int j = c.first + 1; j < c.last; ++j) v &= level[j];
        d[x] = v ? in[x] : out[x];
    }
    std::copy(out + b, out + n, d + b);
}

KEVA_OVERLAP_ROW void OverlapMixDivRow(const uint32_t* f, const uint32_t* t, uint32_t* d, int n, uint32_t a)
{
    for (int x = 0; x < n; ++x) d[x] = OverlapMixDiv(f[x], t[x], a);
}

KEVA_OVERLAP_ROW void OverlapFlashRow(const uint32_t* f, const uint32_t* t, const uint32_t* s, uint32_t* d, int n,
                                      uint32_t a, uint32_t flash)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t weight = ((s[x] >> 24) + flash) >> 1;
        d[x] = OverlapMixDiv(OverlapMixDiv(f[x], t[x], a), s[x], weight);
    }
}
