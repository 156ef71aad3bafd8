#pragma once
// Per-pixel formulas of the memory image's blits, inline so the span and row
// loops choose a path once per call instead of once per pixel. The row and span
// kernels built on them are PixelKernels.h.
//
// Exact forms divide by 255 and truncate; packed forms shift right by 8 on
// 16-bit lanes (SSE2 here, bit for bit the same results as four-lane MMX).
#include <cstdint>
#include <emmintrin.h>

namespace dibpixel {

inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFFu; }
inline uint32_t Pack(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | (g << 8) | (r << 16) | (a << 24); }
inline uint32_t Min255(uint32_t v) { return v > 255 ? 255 : v; }
inline bool Transparent(uint32_t p) { return p <= 0x00FFFFFFu; }

// The modulation colour as four 16-bit lanes (B, G, R, A), for the packed forms.
inline __m128i ColorLanes(uint32_t c) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(c)), _mm_setzero_si128());
}

// Packed blend of one pixel, transparency not tested: m = (s * c) >> 8 per lane,
// a = mA, every lane (alpha included) becomes (d * (255 - a) + m * a) >> 8.
inline uint32_t BlendPackedRaw(uint32_t d, uint32_t s, __m128i c16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(s)), zero);
    const __m128i d16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(d)), zero);
    const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(s16, c16), 8);
    const __m128i a = _mm_shufflelo_epi16(m, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i ia = _mm_sub_epi16(_mm_set1_epi16(255), a);
    const __m128i r = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(d16, ia), _mm_mullo_epi16(m, a)), 8);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(r, r)));
}

inline void BlendPacked(uint32_t* d, uint32_t s, __m128i c16) {
    if (Transparent(s)) return;
    *d = BlendPackedRaw(*d, s, c16);
}

// The same with the colour as a pixel (its lanes made here; loops that keep one
// colour have them hoisted when this is inlined).
inline uint32_t BlendPackedRaw(uint32_t d, uint32_t s, uint32_t color) { return BlendPackedRaw(d, s, ColorLanes(color)); }
inline void BlendPacked(uint32_t* d, uint32_t s, uint32_t color) { BlendPacked(d, s, ColorLanes(color)); }

inline void BlendExact(uint32_t* d, uint32_t s, uint32_t c) {
    if (c == 0) return;
    const uint32_t a = Ch(c, 24) * Ch(s, 24) / 255;
    if (a == 0) return;  // (d * 255) / 255 == d: nothing changes
    const uint32_t ia = 255 - a;
    const uint32_t t = *d;
    const uint32_t b = (Ch(t, 0) * ia + (Ch(c, 0) * Ch(s, 0) / 255) * a) / 255;
    const uint32_t g = (Ch(t, 8) * ia + (Ch(c, 8) * Ch(s, 8) / 255) * a) / 255;
    const uint32_t r = (Ch(t, 16) * ia + (Ch(c, 16) * Ch(s, 16) / 255) * a) / 255;
    *d = Pack(b, g, r, Min255(Ch(t, 24) + a));
}

// Exact rectangle BltBlend of one pixel (its alpha rule differs from BlendExact).
inline void BltBlendExact(uint32_t* d, uint32_t s, uint32_t c) {
    if (Transparent(s)) return;
    uint32_t m;
    if (c == 0xFFFFFFFFu) {
        m = s;
    } else if (c == 0) {
        return;  // modulated to 0: the target stays
    } else {
        m = Pack(Ch(s, 0) * Ch(c, 0) / 255, Ch(s, 8) * Ch(c, 8) / 255, Ch(s, 16) * Ch(c, 16) / 255,
                 Ch(s, 24) * Ch(c, 24) / 255);
    }
    const uint32_t a = Ch(m, 24), ia = 255 - a;
    const uint32_t t = *d;
    *d = Pack((Ch(m, 0) * a + Ch(t, 0) * ia) / 255, (Ch(m, 8) * a + Ch(t, 8) * ia) / 255,
              (Ch(m, 16) * a + Ch(t, 16) * ia) / 255, (Ch(t, 24) * ia + a * a) / 255);
}

inline uint32_t ModulateExact(uint32_t p, uint32_t fr, uint32_t fg, uint32_t fb) {
    if (fr == 255 && fg == 255 && fb == 255) return p | 0xFF000000u;
    if (fr == 0 && fg == 0 && fb == 0) return 0xFF000000u;
    return Pack(Ch(p, 0) * fb / 255, Ch(p, 8) * fg / 255, Ch(p, 16) * fr / 255, Ch(p, 24));
}

inline void AddBlendExact(uint32_t* d, uint32_t s, uint32_t c) {
    if (c == 0) return;
    uint32_t a, mb, mg, mr;
    if (c == 0xFFFFFFFFu) {
        a = Ch(s, 24);
        mb = Ch(s, 0);
        mg = Ch(s, 8);
        mr = Ch(s, 16);
    } else {
        a = Ch(c, 24) * Ch(s, 24) / 255;
        mb = Ch(c, 0) * Ch(s, 0) / 255;
        mg = Ch(c, 8) * Ch(s, 8) / 255;
        mr = Ch(c, 16) * Ch(s, 16) / 255;
    }
    if (a == 0) return;
    const uint32_t t = *d;
    *d = Pack(Min255(Ch(t, 0) + mb * a / 255), Min255(Ch(t, 8) + mg * a / 255), Min255(Ch(t, 16) + mr * a / 255),
              Min255(Ch(t, 24) + a));
}

inline void OneBlendExact(uint32_t* d, uint32_t s, uint32_t c) {
    const uint32_t w = Ch(s, 24) * Ch(c, 24) / 255, iw = 255 - w;
    const uint32_t t = *d;
    *d = Pack((Ch(t, 0) * iw + Ch(c, 0) * w) / 255, (Ch(t, 8) * iw + Ch(c, 8) * w) / 255,
              (Ch(t, 16) * iw + Ch(c, 16) * w) / 255, Min255(w + Ch(t, 24)));
}

inline void GrayBlendExact(uint32_t* d, uint32_t s, uint32_t c) {
    if (c == 0) return;
    // Single precision, each step rounded, in this order.
    const float sum = static_cast<float>(Ch(s, 0)) * 0.11f + static_cast<float>(Ch(s, 16)) * 0.3f;
    const float lum = sum + static_cast<float>(Ch(s, 8)) * 0.59f;
    const uint32_t g = static_cast<uint32_t>(static_cast<int32_t>(lum)) & 0xFFu;
    const uint32_t a = Ch(c, 24) * Ch(s, 24) / 255, ia = 255 - a;
    const uint32_t t = *d;
    *d = Pack((Ch(t, 0) * ia + (Ch(c, 0) * g / 255) * a) / 255, (Ch(t, 8) * ia + (Ch(c, 8) * g / 255) * a) / 255,
              (Ch(t, 16) * ia + (Ch(c, 16) * g / 255) * a) / 255, Min255(Ch(t, 24) + a));
}

// Bilinear weights of the top 8 fraction bits; they sum to 255^2, so equal
// neighbours come out slightly darker (255 -> 253).
inline uint32_t Bilinear(const uint32_t* p00, int32_t pitch, uint32_t u, uint32_t v) {
    const uint32_t fu = (u >> 8) & 255, fv = (v >> 8) & 255;
    const uint32_t iu = 255 - fu, iv = 255 - fv;
    const uint32_t a = p00[0], b = p00[1], c = p00[pitch], e = p00[pitch + 1];
    // (255 - fv) * row mix + fv * row mix: the same sum as the four weights, each row
    // mix fitting 16 bits.
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t top = Ch(a, shift) * iu + Ch(b, shift) * fu;
        const uint32_t bottom = Ch(c, shift) * iu + Ch(e, shift) * fu;
        out |= ((top * iv + bottom * fv) >> 16) << shift;
    }
    return out;
}

// The sample at source place (u, v) (16.16, inside the picture of w x h at
// bits): nearest, or bilinear when asked and the right and lower neighbours exist.
template <bool Anti>
inline uint32_t SampleAt(const uint32_t* bits, int32_t w, int32_t h, uint32_t u, uint32_t v) {
    const uint32_t col = u >> 16, row = v >> 16;
    const uint32_t* p = bits + static_cast<int64_t>(row) * w + col;
    if (Anti && static_cast<int32_t>(col) < w - 1 && static_cast<int32_t>(row) < h - 1) return Bilinear(p, w, u, v);
    return *p;
}

// Packed blend of four pixels, transparency not tested: the one-pixel rule in
// each 32-bit lane.
inline __m128i Blend4Raw(__m128i d, __m128i s, __m128i c16) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    const __m128i mlo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), c16), 8);
    const __m128i mhi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), c16), 8);
    const __m128i alo = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mlo, 0xFF), 0xFF);
    const __m128i ahi = _mm_shufflehi_epi16(_mm_shufflelo_epi16(mhi, 0xFF), 0xFF);
    const __m128i rlo = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(k255, alo)), _mm_mullo_epi16(mlo, alo)),
        8);
    const __m128i rhi = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(k255, ahi)), _mm_mullo_epi16(mhi, ahi)),
        8);
    return _mm_packus_epi16(rlo, rhi);
}

}  // namespace dibpixel
