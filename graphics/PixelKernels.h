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

// Marks a function compiled for AVX2: called only where GetSimdLevel() says Avx2.
#define KEVA_AVX2 __attribute__((target("avx2")))

namespace pixelkernels {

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

// One row of a masked stretched blend (the raster animation's): target pixels
// first..last of `out` sample the nearest source pixel at (u, v) + k * (du, dv)
// (16.16), clamped into the source where `inside` is false. A pixel whose sample
// has alpha 0 is left alone; columns first..maskedEnd have a byte each in
// mask[] (indexed by column): such a pixel blends only while its byte is 0, and
// sets it. Columns after maskedEnd blend unmasked. Packed or exact per-pixel rule.
struct MaskedSpan {
    uint32_t* out;
    uint8_t* mask;  // null: no column is masked
    int32_t first, last, maskedEnd;
    int64_t u, v, du, dv;
    bool inside;  // every place lies inside the source
};
void BlendMaskedSpan(const MaskedSpan& span, const SpanSource& source, uint32_t color, bool packed);

}  // namespace pixelkernels
