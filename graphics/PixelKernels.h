#pragma once
// The pixel kernels of the memory image: the rows and spans of the blits, each
// in a scalar form and, where the work is vectorised, SSE2 and AVX2 forms. The
// clipping and rasterising code hands rows and spans here and holds no vector
// code itself; the per-pixel formulas the kernels share are CDIBImagePixel.h.
//
// Every kernel gives the same pixels whichever width runs it; the packed ones
// pick their width from GetSimdLevel() (CCpuInfo.h) once per call. Pointers
// are the row's first pixel; counts and columns are in pixels.
#include <cstdint>

#include "graphics/ScanEdge.h"

// Marks a function compiled for AVX2: called only where GetSimdLevel() says Avx2.
#define KEVA_AVX2 __attribute__((target("avx2")))

namespace pixelkernels {

// n pixels of a row set to one colour (SSE2, eight a step).
void FillRow(uint32_t* row, int64_t n, uint32_t color);
// The alpha byte of n pixels cleared, colours kept (SSE2, four a step).
void ClearAlphaRow(uint32_t* p, int32_t n);

// Rows of a rectangle blit: h rows of w pixels, pitches in pixels.
struct RectRows {
    uint32_t* d;
    int64_t dPitch;
    const uint32_t* s;
    int64_t sPitch;
    int32_t w, h;
};

// BltBlend, packed: pixels go in pairs from each row's left end; a pair is left
// alone only when both sources are transparent (alpha 0), otherwise both take
// the packed blend; an odd last pixel is left alone when its source is transparent.
void BltBlendRows(const RectRows& rows, uint32_t color);
// BltBlend, exact: each pixel alone (BltBlendExact).
void BltBlendRowsExact(const RectRows& rows, uint32_t color);
// BltFast, packed: every pixel written, (s * c) >> 8 per channel with alpha 255.
void BltFastRows(const RectRows& rows, uint32_t color);
// BltFast, exact: transparent sources skipped, the others s * c / 255 with alpha 255.
void BltFastRowsExact(const RectRows& rows, uint32_t color);

// A source picture as the span kernels read it.
struct SpanSource {
    const uint32_t* bits;
    int32_t width, height;
};

// The spans of one stretched blend on the packed path. Span() draws target
// pixels first..last of row d; pixel x samples the source at (u, v) +
// (x - first) * (du, dv), 16.16 places stepping as 32-bit values (nearest, or
// bilinear with `anti` where the right and lower neighbours exist, else the
// nearest pixel). Every place must lie inside the source. A sample whose alpha
// is 0 leaves its pixel alone. With `keep`, the spans of one blit share what
// they can (the row mixes of source rows that the spans of a scaled quad read
// again): then the source must not change while the blit runs (its target is
// another picture), one object serves one blit, and a thread has one at a time.
class StretchBlend {
public:
    StretchBlend(const SpanSource& source, uint32_t color, bool anti, bool keep);
    void Span(uint32_t* d, int32_t first, int32_t last, uint32_t u, uint32_t v, uint32_t du, uint32_t dv);

private:
    SpanSource mSource;
    uint32_t mColor;
    bool mAnti, mKeep;
};

// The raster animation's masked stretched blend of one quad whose edges are in
// the edge table: rows top..bottom are visited until the quad's rows end (the
// first reached row begins them; a row whose next one is unreached or outside
// the target ends them). In each row, target pixels from the left end (or 0)
// to the right end less one (or the target's last column) sample the nearest
// source pixel, stepping (right - left + 1) / (right end - left end + 1) source
// pixels a pixel, clamped into the source where the row leaves it. A pixel
// whose sample has alpha 0 is left alone; a pixel of the mask's rows and
// columns blends only while its mask byte is 0, and sets it; others blend
// unmasked. Packed or exact per-pixel rule.
struct MaskedTarget {
    uint32_t* bits;  // rows `width` pixels apart
    int32_t width, height;
    uint8_t* mask;  // maskWidth bytes a row, maskHeight rows; null: no mask
    int32_t maskWidth, maskHeight;
};
void BlendMaskedRows(const SCANEDGE* edge, int32_t top, int32_t bottom, const MaskedTarget& target,
                     const SpanSource& source, uint32_t color, bool packed);

}  // namespace pixelkernels
