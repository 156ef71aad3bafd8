// The blits' row and span kernels: scalar, SSE2 and AVX2 forms (PixelKernels.h).
#include "graphics/PixelKernels.h"

#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <memory>
#include <new>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImagePixel.h"

using namespace dibpixel;

namespace pixelkernels {

namespace {

// ---- packed blend rows ----
// Pixels go in pairs from the row's left end: a pair is skipped only when both
// sources are transparent, otherwise both are written by the packed formula; an
// odd last pixel is skipped when its source is transparent.

inline void BlendPairScalar(uint32_t* d, const uint32_t* s, __m128i c16) {
    if (Transparent(s[0]) && Transparent(s[1])) return;
    d[0] = BlendPackedRaw(d[0], s[0], c16);
    d[1] = BlendPackedRaw(d[1], s[1], c16);
}

// Four pixels (two pairs) in one SSE2 register.
inline __m128i Blend4(__m128i d, __m128i s, __m128i c16) {
    const __m128i r = Blend4Raw(d, s, c16);
    // Keep the target where both pixels of a pair are transparent.
    const __m128i t = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128());
    const __m128i pair = _mm_and_si128(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_or_si128(_mm_and_si128(pair, d), _mm_andnot_si128(pair, r));
}

void BlendRowSse2(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
    const __m128i c1 = ColorLanes(color);
    const __m128i c16 = _mm_unpacklo_epi64(c1, c1);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        // Four transparent sources: two skipped pairs.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), _mm_setzero_si128())) == 0xFFFF) continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), Blend4(dv, sv, c16));
    }
    for (; i + 2 <= n; i += 2) BlendPairScalar(d + i, s + i, c1);
    if (i < n) BlendPacked(d + i, s[i], c1);
}

// ---- eight pixels at a time (AVX2): byte forms of the packed formulas ----
//
// The formulas mix two bytes p and q by a weight f and its complement:
// p * (255 - f) + q * f. The signed-by-unsigned byte multiply-add takes the
// weight bytes (255 - f, f) as signed bytes, and exactly one of the two is 128
// or more (they sum to 255), so it gives that sum less 256 * x, with x = q where
// f >= 128 and x = p otherwise; the remainder lies within +-32640 (no
// saturation). So p * (255 - f) + q * f = 256 * x + madd, exactly.

KEVA_AVX2 inline __m256i AlphaMask8() { return _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)); }

// All lanes of eight pixels whose alpha is 0 (-1) or not (0).
KEVA_AVX2 inline __m256i TransparentLanes8(__m256i s) {
    return _mm256_cmpeq_epi32(_mm256_and_si256(s, AlphaMask8()), _mm256_setzero_si256());
}

// The weight pairs (255 - f, f) of the unpacked low and high halves, f a byte
// per pixel repeated in its four bytes.
struct WeightPairs8 {
    __m256i lo, hi;
};
KEVA_AVX2 inline WeightPairs8 Pairs8(__m256i f) {
    const __m256i g = _mm256_xor_si256(f, _mm256_set1_epi8(-1));
    return WeightPairs8{_mm256_unpacklo_epi8(g, f), _mm256_unpackhi_epi8(g, f)};
}

// The packed blend of eight pixels, m already modulated: per lane
// (d * (255 - a) + m * a) >> 8 with a = m's alpha, that is x + (madd >> 8).
KEVA_AVX2 inline __m256i BlendBytes8(__m256i d, __m256i m) {
    const __m256i alpha = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15,
                                           3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    const __m256i a = _mm256_shuffle_epi8(m, alpha);  // each pixel's alpha in its four bytes
    const __m256i x = _mm256_blendv_epi8(d, m, a);     // by the alpha's top bit
    const WeightPairs8 w = Pairs8(a);
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(d, m), w.lo);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(d, m), w.hi);
    // (256 * x + madd) >> 8, the shifted madd within a signed byte.
    return _mm256_add_epi8(x, _mm256_packs_epi16(_mm256_srai_epi16(lo, 8), _mm256_srai_epi16(hi, 8)));
}

// What a blend's colour asks of its sources: nothing (colour -1, Plain), a
// modulation that keeps opaque sources at alpha 254 (colour alpha 255, Solid),
// or any other modulation (Other). Opaque sources give one alpha under each.
enum class Tint { Plain, Solid, Other };

// m = (s * c) >> 8 per lane, in bytes. Plain: s - 1 for every s >= 1 and 0
// for 0, a saturating subtract in place of the multiplies.
template <Tint T>
KEVA_AVX2 inline __m256i Modulate8(__m256i s, __m256i c16) {
    if constexpr (T == Tint::Plain) {
        return _mm256_subs_epu8(s, _mm256_set1_epi8(1));
    } else {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), c16), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), c16), 8);
        return _mm256_packus_epi16(lo, hi);
    }
}

// The packed blend of eight pixels: Plain in the byte form; other colours in
// 16-bit lanes, where their m already is.
template <Tint T>
KEVA_AVX2 inline __m256i Blend8(__m256i d, __m256i s, __m256i c16) {
    if constexpr (T == Tint::Plain) {
        return BlendBytes8(d, Modulate8<T>(s, c16));
    } else {
        const __m256i zero = _mm256_setzero_si256();
        const __m256i k255 = _mm256_set1_epi16(255);
        const __m256i mlo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(s, zero), c16), 8);
        const __m256i mhi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(s, zero), c16), 8);
        const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(mlo, 0xFF), 0xFF);
        const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(mhi, 0xFF), 0xFF);
        const __m256i rlo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(k255, alo)),
                             _mm256_mullo_epi16(mlo, alo)),
            8);
        const __m256i rhi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(k255, ahi)),
                             _mm256_mullo_epi16(mhi, ahi)),
            8);
        return _mm256_packus_epi16(rlo, rhi);
    }
}

// Eight opaque sources with a colour of alpha 255: m's alpha, and so a, is 254
// in every pixel, so r = (d + 254 * m) >> 8 = m + ((d - 2m) >> 8): m, less one
// where m >= 128, and less one more where d < 2m mod 256 (the byte that 2m
// wraps to).
KEVA_AVX2 inline __m256i BlendAlpha254(__m256i d, __m256i m) {
    const __m256i twice = _mm256_add_epi8(m, m);
    const __m256i reaches = _mm256_cmpeq_epi8(_mm256_max_epu8(d, twice), d);  // d >= 2m (mod 256): -1
    const __m256i upper = _mm256_cmpgt_epi8(_mm256_setzero_si256(), m);      // m >= 128: -1
    return _mm256_add_epi8(_mm256_sub_epi8(_mm256_add_epi8(m, upper), reaches), _mm256_set1_epi8(-1));
}

// A colour's blend of opaque sources: every modulated source then has the
// same alpha a = (255 * colour alpha) >> 8, so the byte form's weight pairs
// and its choice of x are the same for every pixel.
struct OpaqueBlend8 {
    __m256i pairs;  // (255 - a, a) in every byte pair
    bool mix;       // a >= 128: x = m, else x = d
};
KEVA_AVX2 inline OpaqueBlend8 OpaqueBlendOf(uint32_t color) {
    const uint32_t a = (255 * (color >> 24)) >> 8;
    return OpaqueBlend8{_mm256_set1_epi16(static_cast<int16_t>((255 - a) | (a << 8))), a >= 128};
}

// The byte form with those weights: eight opaque sources, m already modulated.
KEVA_AVX2 inline __m256i BlendOpaque8(__m256i d, __m256i m, const OpaqueBlend8& o) {
    const __m256i x = o.mix ? m : d;
    const __m256i lo = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(d, m), o.pairs);
    const __m256i hi = _mm256_maddubs_epi16(_mm256_unpackhi_epi8(d, m), o.pairs);
    return _mm256_add_epi8(x, _mm256_packs_epi16(_mm256_srai_epi16(lo, 8), _mm256_srai_epi16(hi, 8)));
}

// Eight opaque sources under colour c.
template <Tint T>
KEVA_AVX2 inline __m256i BlendOpaqueSources8(__m256i d, __m256i s, __m256i c16, const OpaqueBlend8& o) {
    if constexpr (T == Tint::Other) return BlendOpaque8(d, Modulate8<T>(s, c16), o);
    return BlendAlpha254(d, Modulate8<T>(s, c16));
}

// Eight samples onto eight target pixels. Pairs (a BltBlend row from an even
// column): a pair's two pixels stay only when both samples are transparent;
// otherwise (a stretched span) each pixel whose sample is transparent stays.
template <Tint T, bool Pairs>
KEVA_AVX2 inline void BlendGroup8(uint32_t* d, __m256i s, __m256i c16, const OpaqueBlend8& o) {
    // Eight transparent samples: nothing changes.
    if (_mm256_testz_si256(s, AlphaMask8())) return;
    __m256i* dp = reinterpret_cast<__m256i*>(d);
    const __m256i dv = _mm256_loadu_si256(dp);
    if (_mm256_testc_si256(s, AlphaMask8())) {
        _mm256_storeu_si256(dp, BlendOpaqueSources8<T>(dv, s, c16, o));
        return;
    }
    __m256i keep = TransparentLanes8(s);
    if (Pairs) keep = _mm256_and_si256(keep, _mm256_shuffle_epi32(keep, _MM_SHUFFLE(2, 3, 0, 1)));
    _mm256_storeu_si256(dp, _mm256_blendv_epi8(Blend8<T>(dv, s, c16), dv, keep));
}

// Sixteen pixels a step; sixteen opaque sources (runs of an opaque picture or
// of a sprite's body) take the opaque form without more tests.
template <Tint T>
KEVA_AVX2 void BlendRowAvx2T(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
    const __m256i c16 = _mm256_broadcastq_epi64(ColorLanes(color));
    const OpaqueBlend8 o = OpaqueBlendOf(color);
    int32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i s0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i s1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 8));
        if (_mm256_testc_si256(_mm256_and_si256(s0, s1), AlphaMask8())) {
            __m256i* dp = reinterpret_cast<__m256i*>(d + i);
            _mm256_storeu_si256(dp, BlendOpaqueSources8<T>(_mm256_loadu_si256(dp), s0, c16, o));
            _mm256_storeu_si256(dp + 1, BlendOpaqueSources8<T>(_mm256_loadu_si256(dp + 1), s1, c16, o));
            continue;
        }
        BlendGroup8<T, true>(d + i, s0, c16, o);
        BlendGroup8<T, true>(d + i + 8, s1, c16, o);
    }
    if (i + 8 <= n) {
        BlendGroup8<T, true>(d + i, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), c16, o);
        i += 8;
    }
    if (i < n) BlendRowSse2(d + i, s + i, n - i, color);
}

void BlendRowAvx2(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
    if (color == 0xFFFFFFFFu) {
        BlendRowAvx2T<Tint::Plain>(d, s, n, color);
    } else if ((color >> 24) == 255) {
        BlendRowAvx2T<Tint::Solid>(d, s, n, color);
    } else {
        BlendRowAvx2T<Tint::Other>(d, s, n, color);
    }
}

// ---- packed fast (opaque modulated) rows: every pixel written, alpha 255 ----

void FastRowSse2(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
    const __m128i c1 = ColorLanes(color);
    const __m128i c16 = _mm_unpacklo_epi64(c1, c1);
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaque = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), c16), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), c16), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(_mm_packus_epi16(lo, hi), opaque));
    }
    for (; i < n; ++i) {
        const __m128i m = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(s[i])), zero), c1), 8);
        d[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(m, m))) | 0xFF000000u;
    }
}

KEVA_AVX2 void FastRowAvx2(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
    const __m256i c16 = _mm256_broadcastq_epi64(ColorLanes(color));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaque = _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), c16), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), c16), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_or_si256(_mm256_packus_epi16(lo, hi), opaque));
    }
    if (i < n) FastRowSse2(d + i, s + i, n - i, color);
}

// ---- stretched spans, four pixels at a time (SSE2) ----

// Packed blend of four pixels, each skipped alone when its source is transparent.
inline __m128i Blend4Each(__m128i d, __m128i s, __m128i c16) {
    const __m128i t = _mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128());
    return _mm_or_si128(_mm_and_si128(t, d), _mm_andnot_si128(t, Blend4Raw(d, s, c16)));
}

// Per-pixel 16-bit weights [w0 x4, w1 x4] and [w2 x4, w3 x4] from four 32-bit lanes.
inline void SpreadWeights(__m128i w32, __m128i& lo, __m128i& hi) {
    const __m128i w16 = _mm_packs_epi32(w32, w32);
    const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
    lo = _mm_unpacklo_epi32(pairs, pairs);
    hi = _mm_unpackhi_epi32(pairs, pairs);
}

// (iv * top + fv * bottom) >> 16 per 16-bit lane, exactly (the products need 32 bits).
inline __m128i MixRows(__m128i top, __m128i bottom, __m128i iv, __m128i fv) {
    const __m128i loA = _mm_mullo_epi16(top, iv), hiA = _mm_mulhi_epu16(top, iv);
    const __m128i loB = _mm_mullo_epi16(bottom, fv), hiB = _mm_mulhi_epu16(bottom, fv);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i carry = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_srli_epi16(loA, 1), _mm_srli_epi16(loB, 1)),
                      _mm_and_si128(_mm_and_si128(loA, loB), one)),
        15);
    return _mm_add_epi16(_mm_add_epi16(hiA, hiB), carry);
}

// Bilinear samples of four places whose neighbours all lie inside the source:
// o holds each place's pixel offset, u and v the places (16.16) in four lanes.
inline __m128i Bilinear4(const uint32_t* bits, int32_t pitch, const int64_t* o, __m128i u, __m128i v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i k255 = _mm_set1_epi16(255);
    // Each place's left and right neighbours are adjacent: one 8-byte load per row.
    auto pairs = [&](int64_t add, __m128i& left, __m128i& right) {
        const __m128i p0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + o[0] + add));
        const __m128i p1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + o[1] + add));
        const __m128i p2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + o[2] + add));
        const __m128i p3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + o[3] + add));
        const __m128 x01 = _mm_castsi128_ps(_mm_unpacklo_epi64(p0, p1));  // L0 R0 L1 R1
        const __m128 x23 = _mm_castsi128_ps(_mm_unpacklo_epi64(p2, p3));
        left = _mm_castps_si128(_mm_shuffle_ps(x01, x23, _MM_SHUFFLE(2, 0, 2, 0)));
        right = _mm_castps_si128(_mm_shuffle_ps(x01, x23, _MM_SHUFFLE(3, 1, 3, 1)));
    };
    __m128i a, b, c, e;
    pairs(0, a, b);
    pairs(pitch, c, e);
    const __m128i byte = _mm_set1_epi32(255);
    __m128i fuLo, fuHi, fvLo, fvHi;
    SpreadWeights(_mm_and_si128(_mm_srli_epi32(u, 8), byte), fuLo, fuHi);
    SpreadWeights(_mm_and_si128(_mm_srli_epi32(v, 8), byte), fvLo, fvHi);
    const __m128i iuLo = _mm_sub_epi16(k255, fuLo), iuHi = _mm_sub_epi16(k255, fuHi);
    const __m128i ivLo = _mm_sub_epi16(k255, fvLo), ivHi = _mm_sub_epi16(k255, fvHi);
    // Each row's mix fits 16 bits per lane: P * (255 - fu) + Q * fu <= 255 * 255.
    const __m128i topLo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), iuLo),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), fuLo));
    const __m128i botLo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), iuLo),
                                        _mm_mullo_epi16(_mm_unpacklo_epi8(e, zero), fuLo));
    const __m128i topHi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), iuHi),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), fuHi));
    const __m128i botHi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), iuHi),
                                        _mm_mullo_epi16(_mm_unpackhi_epi8(e, zero), fuHi));
    return _mm_packus_epi16(MixRows(topLo, botLo, ivLo, fvLo), MixRows(topHi, botHi, ivHi, fvHi));
}

// ---- stretched spans, eight pixels at a time (AVX2) ----

// Per-pixel 16-bit weights of the eight places' fractions ((place >> 8) & 255),
// laid out as the unpacked pixels: lo for pixels 0, 1 (and 4, 5), hi for 2, 3 (6, 7).
KEVA_AVX2 inline void SpreadWeights8(__m256i place, __m256i& lo, __m256i& hi) {
    const __m256i mlo = _mm256_setr_epi8(1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1,
                                         1, -1, 1, -1, 1, -1, 1, -1, 5, -1, 5, -1, 5, -1, 5, -1);
    const __m256i mhi = _mm256_setr_epi8(9, -1, 9, -1, 9, -1, 9, -1, 13, -1, 13, -1, 13, -1, 13, -1,
                                         9, -1, 9, -1, 9, -1, 9, -1, 13, -1, 13, -1, 13, -1, 13, -1);
    lo = _mm256_shuffle_epi8(place, mlo);
    hi = _mm256_shuffle_epi8(place, mhi);
}

// (iv * top + fv * bottom) >> 16 per 16-bit lane, exactly: the high halves plus
// the carry out of the low halves' sum.
KEVA_AVX2 inline __m256i MixRows8(__m256i top, __m256i bottom, __m256i iv, __m256i fv) {
    const __m256i loA = _mm256_mullo_epi16(top, iv), hiA = _mm256_mulhi_epu16(top, iv);
    const __m256i loB = _mm256_mullo_epi16(bottom, fv), hiB = _mm256_mulhi_epu16(bottom, fv);
    const __m256i sum = _mm256_add_epi16(loA, loB);
    // All ones where the sum did not wrap (sum >= loA): then 1 + (-1) adds nothing.
    const __m256i noCarry = _mm256_cmpeq_epi16(_mm256_max_epu16(sum, loA), sum);
    return _mm256_add_epi16(_mm256_add_epi16(hiA, hiB), _mm256_add_epi16(noCarry, _mm256_set1_epi16(1)));
}

// Left and right neighbours of eight places (offsets o) in natural pixel order.
// Plain loads: vector gathers are slow on processors with the gather-sampling fix.
KEVA_AVX2 inline void GatherPairs8(const uint32_t* bits, const int32_t* o, int32_t add, __m256i& left, __m256i& right) {
    auto pair = [bits, add](int32_t off) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bits + static_cast<int64_t>(off) + add));
    };
    // Lane 0 holds pixels 0-3, lane 1 pixels 4-7; per lane: L R L R of two pixels.
    const __m256i x01 = _mm256_set_m128i(_mm_unpacklo_epi64(pair(o[4]), pair(o[5])), _mm_unpacklo_epi64(pair(o[0]), pair(o[1])));
    const __m256i x23 = _mm256_set_m128i(_mm_unpacklo_epi64(pair(o[6]), pair(o[7])), _mm_unpacklo_epi64(pair(o[2]), pair(o[3])));
    left = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(x01), _mm256_castsi256_ps(x23), _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(
        _mm256_shuffle_ps(_mm256_castsi256_ps(x01), _mm256_castsi256_ps(x23), _MM_SHUFFLE(3, 1, 3, 1)));
}

// Unpacked 16-bit lanes of eight pixels: lo for pixels 0, 1 (and 4, 5), hi for 2, 3 (6, 7).
struct Lanes8 {
    __m256i lo, hi;
};

// The fraction weights (place >> 8) & 255 of eight places, each in its pixel's four bytes.
KEVA_AVX2 inline __m256i FractionBytes8(__m256i places) {
    const __m256i pick = _mm256_setr_epi8(1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13, 13, 13,
                                          1, 1, 1, 1, 5, 5, 5, 5, 9, 9, 9, 9, 13, 13, 13, 13);
    return _mm256_shuffle_epi8(places, pick);
}

// p * (255 - f) + q * f per lane (at most 255 * 255: 16 bits), f the fraction
// bytes and w their pairs: 256 * x + madd (the 16-bit sum wraps back into range).
KEVA_AVX2 inline Lanes8 RowMix8(__m256i p, __m256i q, __m256i f, const WeightPairs8& w) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i x = _mm256_blendv_epi8(p, q, f);
    return Lanes8{_mm256_add_epi16(_mm256_unpacklo_epi8(zero, x), _mm256_maddubs_epi16(_mm256_unpacklo_epi8(p, q), w.lo)),
                  _mm256_add_epi16(_mm256_unpackhi_epi8(zero, x), _mm256_maddubs_epi16(_mm256_unpackhi_epi8(p, q), w.hi))};
}

// p * 255 per lane: the row mix where every fraction is 0.
KEVA_AVX2 inline Lanes8 RowTimes255(__m256i p) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_unpacklo_epi8(p, zero), hi = _mm256_unpackhi_epi8(p, zero);
    return Lanes8{_mm256_sub_epi16(_mm256_slli_epi16(lo, 8), lo), _mm256_sub_epi16(_mm256_slli_epi16(hi, 8), hi)};
}

// (iv * top + fv * bottom) >> 16 per lane: the column mix of two row mixes, fv
// the fraction (V >> 8) & 255 of each place and iv = 255 - fv.
KEVA_AVX2 inline __m256i ColumnMix8(const Lanes8& top, const Lanes8& bottom, __m256i V) {
    const __m256i k255 = _mm256_set1_epi16(255);
    __m256i fvLo, fvHi;
    SpreadWeights8(V, fvLo, fvHi);
    return _mm256_packus_epi16(MixRows8(top.lo, bottom.lo, _mm256_sub_epi16(k255, fvLo), fvLo),
                               MixRows8(top.hi, bottom.hi, _mm256_sub_epi16(k255, fvHi), fvHi));
}

// Bilinear samples of eight places from their neighbours: a, b the upper left
// and right, c, e the lower ones; U and V the places (16.16). Where every
// column fraction is 0 (`whole`) the right neighbours are not read.
[[gnu::always_inline]] KEVA_AVX2 inline __m256i BilinearMix8(__m256i a, __m256i b, __m256i c, __m256i e, __m256i U,
                                                             __m256i V, bool whole) {
    // Every neighbour transparent: every sample has alpha 0 (and is skipped).
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, e));
    if (_mm256_testz_si256(any, AlphaMask8())) return _mm256_setzero_si256();
    if (whole) return ColumnMix8(RowTimes255(a), RowTimes255(c), V);
    const __m256i fu = FractionBytes8(U);
    const WeightPairs8 w = Pairs8(fu);
    return ColumnMix8(RowMix8(a, b, fu, w), RowMix8(c, e, fu, w), V);
}

KEVA_AVX2 inline __m256i Bilinear8(const uint32_t* bits, int32_t pitch, const int32_t* o, __m256i U, __m256i V) {
    __m256i a, b, c, e;
    GatherPairs8(bits, o, 0, a, b);
    GatherPairs8(bits, o, pitch, c, e);
    return BilinearMix8(a, b, c, e, U, V, false);
}

// Eight pixels of one source row picked from the 16 starting at p by idx (0-15):
// scaled spans step at most two pixels, so a group of eight reads no further.
KEVA_AVX2 inline __m256i Pick16(const uint32_t* p, __m256i idx, __m256i upper) {
    const __m256i lo = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), idx);
    const __m256i hi = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)), idx);
    return _mm256_blendv_epi8(lo, hi, upper);
}
// Pixels 0, 2, ... 14 (odd: 1, 3, ... 15) of the 16 starting at p: the places of
// a group stepping exactly two pixels (half size), and their right neighbours.
KEVA_AVX2 inline void Halve16(const uint32_t* p, __m256i& even, __m256i& odd) {
    const __m256 a = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    const __m256 b = _mm256_castsi256_ps(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8)));
    // Per lane a0 a2 b0 b2 | a4 a6 b4 b6, then the middle quarters swapped.
    even = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
    odd = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                   _MM_SHUFFLE(3, 1, 2, 0));
}
KEVA_AVX2 inline __m256i Pick8(const uint32_t* p, __m256i idx) {
    return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), idx);
}

// The row mixes (p * (255 - fu) + q * fu per lane) of source rows for the
// groups of a span, kept while the spans of one blit repeat their columns (an
// unturned scaled quad: every row the same first column, place and step), so
// that a source row that several target rows read is mixed once. Three rows:
// a group's upper and lower one, and the one before them.
class RowMixCache {
public:
    static constexpr int32_t kMaxGroups = 512;  // spans up to 4096 pixels

    // The mixes of one source row: group k's are held where mark[k] == stamp.
    struct Row {
        unsigned char* mix;  // 64 bytes a group: the two Lanes8 halves
        uint32_t* mark;
        uint32_t stamp;
    };

    // Nothing kept for another blit is read again (the source may have changed).
    void NewBlit() { mKeyed = false; }

    // Serves a span of `groups` groups from its first column, place u and step
    // du; false when the span is longer than the cache. Another span's columns
    // drop what is kept.
    bool Span(int32_t first, uint32_t u, uint32_t du, int32_t groups) {
        if (groups > kMaxGroups) return false;
        if (!mMix) {
            mMix.reset(new (std::align_val_t{32}) unsigned char[kSlots * kMaxGroups * 64]);
            mMarks.assign(size_t(kSlots) * kMaxGroups, 0);
        }
        if (!mKeyed || first != mFirst || u != mU || du != mDu) {
            for (Slot& slot : mSlots) slot.row = -1;
            mKeyed = true;
            mFirst = first;
            mU = u;
            mDu = du;
        }
        return true;
    }

    // Row `row`'s mixes, claiming the least recently used slot for a new row.
    Row Get(int64_t row) {
        ++mClock;
        int found = -1, oldest = 0;
        for (int i = 0; i < kSlots; ++i) {
            if (mSlots[i].row == row) found = i;
            if (mSlots[i].used < mSlots[oldest].used) oldest = i;
        }
        if (found < 0) {
            found = oldest;
            mSlots[found].row = row;
            if (++mStamp == 0) {  // stamps wrapped: no old mark may match a new one
                std::fill(mMarks.begin(), mMarks.end(), 0u);
                mStamp = 1;
            }
            mSlots[found].stamp = mStamp;
        }
        mSlots[found].used = mClock;
        return Row{mMix.get() + size_t(found) * kMaxGroups * 64, mMarks.data() + size_t(found) * kMaxGroups,
                   mSlots[found].stamp};
    }

private:
    static constexpr int kSlots = 3;
    struct Slot {
        int64_t row = -1;
        uint32_t stamp = 0;
        uint64_t used = 0;
    };
    struct AlignedDelete {
        void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{32}); }
    };
    std::unique_ptr<unsigned char[], AlignedDelete> mMix;
    std::vector<uint32_t> mMarks;
    Slot mSlots[kSlots];
    uint32_t mStamp = 0;
    uint64_t mClock = 0;
    bool mKeyed = false;
    int32_t mFirst = 0;
    uint32_t mU = 0, mDu = 0;
};

// The cache of the calling thread (blits run on one thread at a time each).
RowMixCache& ThreadRowMixes() {
    thread_local RowMixCache cache;
    return cache;
}

// A span's eight-pixel groups: where the span stands (x, u, v advance as
// groups are drawn; x starts at the span's first column) and what it reads.
// total is the source's pixel count (the end of what may be read); mu and mv
// the last places that keep a right and a lower neighbour.
struct Groups8 {
    uint32_t* d;
    int32_t x, last;
    uint32_t u, v, du, dv;
    const uint32_t* bits;
    int32_t sw;
    int64_t total;
    uint32_t mu, mv;
    uint32_t color;
    RowMixCache* rows;  // bilinear one-row groups keep their row mixes here (null: not kept)
};

// How a span's groups read their places on one source row. Spans stepping
// forward by at most two source pixels (every plain scale from half size up)
// have a group's places within the 16 pixels from the first one's: whole-vector
// loads picked per lane instead of eight separate loads (vector gathers are slow
// on processors with the gather-sampling fix).
enum class Fetch {
    Narrow,  // a step of one pixel or less: 8 pixels hold the group
    Wide,    // up to two pixels: 16
    Halve,   // exactly two: the even pixels and their right neighbours
    Whole,   // exactly two from a whole column (bilinear): the even pixels alone
    Gather,  // longer or backward steps: every place read alone
};
// Eight places anywhere in the source, each read alone.
template <bool Anti>
[[gnu::always_inline]] KEVA_AVX2 inline __m256i GatherSamples8(const uint32_t* bits, int32_t sw, __m256i U, __m256i V) {
    // Offsets fit 32 bits: a picture holds fewer than 2^29 pixels.
    alignas(32) int32_t o[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o),
                       _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(V, 16), _mm256_set1_epi32(sw)),
                                        _mm256_srli_epi32(U, 16)));
    if constexpr (Anti) return Bilinear8(bits, sw, o, U, V);
    return _mm256_setr_epi32(static_cast<int32_t>(bits[o[0]]), static_cast<int32_t>(bits[o[1]]),
                             static_cast<int32_t>(bits[o[2]]), static_cast<int32_t>(bits[o[3]]),
                             static_cast<int32_t>(bits[o[4]]), static_cast<int32_t>(bits[o[5]]),
                             static_cast<int32_t>(bits[o[6]]), static_cast<int32_t>(bits[o[7]]));
}

// The same out of line, for the groups of one-row spans that leave their row
// (the loop keeps its registers for the common case).
template <bool Anti>
[[gnu::noinline]] KEVA_AVX2 __m256i GatherSamples8Apart(const uint32_t* bits, int32_t sw, __m256i U, __m256i V) {
    return GatherSamples8<Anti>(bits, sw, U, V);
}

// The pixels of eight places on one source row from p (the first place's
// pixel), idx each place's column less the first one's: with `right` the right
// neighbours, else the places themselves.
template <Fetch F>
[[gnu::always_inline]] KEVA_AVX2 inline __m256i RowPick8(const uint32_t* p, __m256i idx, bool right) {
    if constexpr (F == Fetch::Narrow) {
        return Pick8(p + (right ? 1 : 0), idx);
    } else if constexpr (F == Fetch::Wide) {
        return Pick16(p + (right ? 1 : 0), idx, _mm256_cmpgt_epi32(idx, _mm256_set1_epi32(7)));
    } else {
        __m256i even, odd;
        Halve16(p, even, odd);
        return right ? odd : even;
    }
}

KEVA_AVX2 inline Lanes8 LoadLanes8(const unsigned char* p) {
    return Lanes8{_mm256_load_si256(reinterpret_cast<const __m256i*>(p)),
                  _mm256_load_si256(reinterpret_cast<const __m256i*>(p + 32))};
}
KEVA_AVX2 inline void StoreLanes8(unsigned char* p, const Lanes8& v) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(p), v.lo);
    _mm256_store_si256(reinterpret_cast<__m256i*>(p + 32), v.hi);
}

// Bilinear samples of one-row group k whose row mixes the cache keeps: each of
// its two rows' mixes is read back, or made (from p's row and the next) and kept.
template <Fetch F>
[[gnu::always_inline]] KEVA_AVX2 inline __m256i KeptBilinear8(const uint32_t* p, int32_t sw, __m256i idx, __m256i U,
                                                              __m256i V, const RowMixCache::Row& top,
                                                              const RowMixCache::Row& bottom, int32_t k) {
    unsigned char* const topMix = top.mix + size_t(k) * 64;
    unsigned char* const bottomMix = bottom.mix + size_t(k) * 64;
    const bool haveTop = top.mark[k] == top.stamp, haveBottom = bottom.mark[k] == bottom.stamp;
    if (haveTop && haveBottom) {
        const Lanes8 upper = LoadLanes8(topMix), lower = LoadLanes8(bottomMix);
        // Every alpha mix 0: every sample has alpha 0 (and is skipped).
        const __m256i any = _mm256_or_si256(_mm256_or_si256(upper.lo, upper.hi), _mm256_or_si256(lower.lo, lower.hi));
        if (_mm256_testz_si256(any, _mm256_set1_epi64x(static_cast<int64_t>(0xFFFF000000000000ull))))
            return _mm256_setzero_si256();
        return ColumnMix8(upper, lower, V);
    }
    const __m256i fu = FractionBytes8(U);
    const WeightPairs8 w = Pairs8(fu);
    Lanes8 upper, lower;
    if (haveTop) {
        upper = LoadLanes8(topMix);
    } else {
        upper = RowMix8(RowPick8<F>(p, idx, false), RowPick8<F>(p, idx, true), fu, w);
        StoreLanes8(topMix, upper);
        top.mark[k] = top.stamp;
    }
    if (haveBottom) {
        lower = LoadLanes8(bottomMix);
    } else {
        lower = RowMix8(RowPick8<F>(p + sw, idx, false), RowPick8<F>(p + sw, idx, true), fu, w);
        StoreLanes8(bottomMix, lower);
        bottom.mark[k] = bottom.stamp;
    }
    return ColumnMix8(upper, lower, V);
}

// Draws groups of eight pixels while their places allow it (bilinear: every
// place keeps its neighbours); stops at the first group that does not.
template <bool Anti, bool Plain, Fetch F, bool Keep = false>
KEVA_AVX2 void BlendGroups8T(Groups8& g, __m256i c16) {
    static_assert(!Keep || (Anti && (F == Fetch::Narrow || F == Fetch::Wide)), "row mixes are kept for bilinear one-row fetches");
    // Locals: the stores through d could otherwise alias g's fields.
    uint32_t* const d = g.d;
    const uint32_t* const bits = g.bits;
    const int32_t sw = g.sw, last = g.last;
    const int64_t total = g.total;
    const uint32_t du = g.du, dv = g.dv, mu = g.mu, mv = g.mv;
    const int32_t first = g.x;
    const OpaqueBlend8 opaque = OpaqueBlendOf(g.color);
    RowMixCache* const kept = g.rows;
    int64_t keptRow = -1;
    RowMixCache::Row top{}, bottom{};
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(g.u)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(du))));
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(g.v)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(dv))));
    const __m256i stepU = _mm256_set1_epi32(static_cast<int32_t>(du * 8));
    const __m256i stepV = _mm256_set1_epi32(static_cast<int32_t>(dv * 8));
    const int64_t reach = (Anti ? sw + 1 : 0) + (F == Fetch::Narrow ? 8 : 16);
    uint32_t u = g.u, v = g.v;
    int32_t x = g.x;
    for (; x + 8 <= last + 1; x += 8) {
        const uint32_t u7 = u + 7 * du, v7 = v + 7 * dv;
        if (Anti && !(u < mu && u7 < mu && v < mv && v7 < mv)) break;
        const int64_t base = static_cast<int64_t>(v >> 16) * sw + (u >> 16);
        __m256i s;
        if (F != Fetch::Gather && (v >> 16) == (v7 >> 16) && base + reach <= total) {
            const __m256i idx =
                _mm256_sub_epi32(_mm256_srli_epi32(U, 16), _mm256_set1_epi32(static_cast<int32_t>(u >> 16)));
            const uint32_t* p = bits + base;
            if constexpr (!Anti) {
                s = RowPick8<F>(p, idx, false);
            } else if constexpr (Keep) {
                const int64_t row = v >> 16;
                if (row != keptRow) {
                    // The upper row's slot is the newest when the lower one is claimed.
                    top = kept->Get(row);
                    bottom = kept->Get(row + 1);
                    keptRow = row;
                }
                s = KeptBilinear8<F>(p, sw, idx, U, V, top, bottom, (x - first) >> 3);
            } else {
                const __m256i a = RowPick8<F>(p, idx, false);
                // Whole columns: the right neighbours weigh nothing.
                const __m256i b = F == Fetch::Whole ? a : RowPick8<F>(p, idx, true);
                const __m256i c = RowPick8<F>(p + sw, idx, false);
                const __m256i e = F == Fetch::Whole ? c : RowPick8<F>(p + sw, idx, true);
                s = BilinearMix8(a, b, c, e, U, V, F == Fetch::Whole);
            }
        } else {
            s = F == Fetch::Gather ? GatherSamples8<Anti>(bits, sw, U, V) : GatherSamples8Apart<Anti>(bits, sw, U, V);
        }
        u += 8 * du;
        v += 8 * dv;
        U = _mm256_add_epi32(U, stepU);
        V = _mm256_add_epi32(V, stepV);
        BlendGroup8<Plain ? Tint::Plain : Tint::Other, false>(d + x, s, c16, opaque);
    }
    g.x = x;
    g.u = u;
    g.v = v;
}

// Bilinear one-row fetches keep their row mixes where the cache serves the span.
template <bool Anti, bool Plain, Fetch F>
KEVA_AVX2 void BlendGroups8K(Groups8& g, __m256i c16) {
    if constexpr (Anti && (F == Fetch::Narrow || F == Fetch::Wide)) {
        if (g.rows) {
            BlendGroups8T<Anti, Plain, F, true>(g, c16);
            return;
        }
    }
    BlendGroups8T<Anti, Plain, F>(g, c16);
}

template <bool Anti, bool Plain>
KEVA_AVX2 void BlendGroups8P(Groups8& g, __m256i c16) {
    if (g.du == 0x20000u) {
        // Whole columns stay whole: the step has no fraction.
        if (Anti && (g.u & 0xFF00u) == 0)
            BlendGroups8T<Anti, Plain, Fetch::Whole>(g, c16);
        else
            BlendGroups8T<Anti, Plain, Fetch::Halve>(g, c16);
    } else if (g.du <= 0x10000u) {
        BlendGroups8K<Anti, Plain, Fetch::Narrow>(g, c16);
    } else if (g.du <= 0x20000u) {
        BlendGroups8K<Anti, Plain, Fetch::Wide>(g, c16);
    } else {
        BlendGroups8T<Anti, Plain, Fetch::Gather>(g, c16);
    }
}

// Blends groups of eight pixels from column g.x while their places allow it.
template <bool Anti>
KEVA_AVX2 void BlendGroups8(Groups8& g, uint32_t color) {
    const __m256i c16 = _mm256_broadcastq_epi64(ColorLanes(color));
    if (color == 0xFFFFFFFFu)
        BlendGroups8P<Anti, true>(g, c16);
    else
        BlendGroups8P<Anti, false>(g, c16);
}

template <bool Anti>
inline uint32_t Sample(const SpanSource& s, uint32_t u, uint32_t v) {
    return SampleAt<Anti>(s.bits, s.width, s.height, u, v);
}

// The masked packed blend of four target pixels: a pixel takes the blend when
// its source is not transparent and its mask byte is clear, and its mask byte
// is set then.
void BlendMasked4(uint32_t* out, __m128i s, uint32_t& mask4, __m128i c4) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
    const __m128i shown = _mm_xor_si128(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), zero), _mm_set1_epi32(-1));
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(mask4)), zero), zero);
    const __m128i take = _mm_and_si128(shown, _mm_cmpeq_epi32(m, zero));
    const int lanes = _mm_movemask_ps(_mm_castsi128_ps(take));
    if (lanes == 0) return;
    const __m128i r = Blend4Raw(d, s, c4);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_and_si128(take, r), _mm_andnot_si128(take, d)));
    static constexpr uint32_t kBytes[16] = {0x00000000, 0x00000001, 0x00000100, 0x00000101, 0x00010000, 0x00010001,
                                            0x00010100, 0x00010101, 0x01000000, 0x01000001, 0x01000100, 0x01000101,
                                            0x01010000, 0x01010001, 0x01010100, 0x01010101};
    mask4 |= kBytes[lanes];
}

// One stretched span on the packed path (see StretchBlend): groups of eight
// (AVX2) or four pixels whose places allow it go through the vector forms, the
// rest one by one.
template <bool Anti>
void StretchSpan(uint32_t* d, int32_t first, int32_t last, uint32_t u, uint32_t v, uint32_t du, uint32_t dv,
                 const SpanSource& source, uint32_t color, bool keep) {
    const __m128i c1 = ColorLanes(color);
    const __m128i c16 = _mm_unpacklo_epi64(c1, c1);
    const uint32_t* bits = source.bits;
    const int32_t sw = source.width, sh = source.height;
    // Bilinear needs the right and lower neighbour: places below these take it.
    const uint32_t mu = static_cast<uint32_t>(sw - 1) << 16, mv = static_cast<uint32_t>(sh - 1) << 16;
    // Most rows of a scaled quad stay on one source row: no multiply per pixel then.
    const uint32_t vEnd = v + dv * static_cast<uint32_t>(last - first);
    const bool oneRow = (v >> 16) == (vEnd >> 16);
    const int64_t rowBase = (v >> 16) * static_cast<int64_t>(sw);
    int32_t x = first;
    if (GetSimdLevel() == SimdLevel::Avx2) {
        RowMixCache* rows = keep ? &ThreadRowMixes() : nullptr;
        if (rows && !rows->Span(first, u, du, (last - first + 1) >> 3)) rows = nullptr;
        Groups8 g{d, x, last, u, v, du, dv, bits, sw, static_cast<int64_t>(sw) * sh, mu, mv, color, rows};
        BlendGroups8<Anti>(g, color);
        x = g.x;
        u = g.u;
        v = g.v;
    }
    __m128i U = _mm_setr_epi32(static_cast<int32_t>(u), static_cast<int32_t>(u + du),
                               static_cast<int32_t>(u + 2 * du), static_cast<int32_t>(u + 3 * du));
    __m128i V = _mm_setr_epi32(static_cast<int32_t>(v), static_cast<int32_t>(v + dv),
                               static_cast<int32_t>(v + 2 * dv), static_cast<int32_t>(v + 3 * dv));
    const __m128i stepU = _mm_set1_epi32(static_cast<int32_t>(du * 4));
    const __m128i stepV = _mm_set1_epi32(static_cast<int32_t>(dv * 4));
    for (; x + 4 <= last + 1; x += 4) {
        int64_t o[4];
        const uint32_t u0 = u, v0 = v, u1 = u + du, v1 = v + dv, u2 = u1 + du, v2 = v1 + dv;
        const uint32_t u3 = u2 + du, v3 = v2 + dv;
        u = u3 + du;
        v = v3 + dv;
        if (oneRow) {
            o[0] = rowBase + (u0 >> 16);
            o[1] = rowBase + (u1 >> 16);
            o[2] = rowBase + (u2 >> 16);
            o[3] = rowBase + (u3 >> 16);
        } else {
            o[0] = static_cast<int64_t>(v0 >> 16) * sw + (u0 >> 16);
            o[1] = static_cast<int64_t>(v1 >> 16) * sw + (u1 >> 16);
            o[2] = static_cast<int64_t>(v2 >> 16) * sw + (u2 >> 16);
            o[3] = static_cast<int64_t>(v3 >> 16) * sw + (u3 >> 16);
        }
        __m128i s;
        if (!Anti) {
            s = _mm_set_epi32(static_cast<int32_t>(bits[o[3]]), static_cast<int32_t>(bits[o[2]]),
                              static_cast<int32_t>(bits[o[1]]), static_cast<int32_t>(bits[o[0]]));
        } else if (u0 < mu && u3 < mu && v0 < mv && v3 < mv) {
            // Places step linearly: the group keeps its neighbours when both ends do.
            s = Bilinear4(bits, sw, o, U, V);
        } else {
            s = _mm_set_epi32(static_cast<int32_t>(Sample<Anti>(source, u3, v3)),
                              static_cast<int32_t>(Sample<Anti>(source, u2, v2)),
                              static_cast<int32_t>(Sample<Anti>(source, u1, v1)),
                              static_cast<int32_t>(Sample<Anti>(source, u0, v0)));
        }
        U = _mm_add_epi32(U, stepU);
        V = _mm_add_epi32(V, stepV);
        // Four transparent samples: nothing to do.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128())) == 0xFFFF) continue;
        __m128i* dp = reinterpret_cast<__m128i*>(d + x);
        _mm_storeu_si128(dp, Blend4Each(_mm_loadu_si128(dp), s, c16));
    }
    for (; x <= last; ++x, u += du, v += dv) BlendPacked(d + x, Sample<Anti>(source, u, v), c1);
}

// One row of the masked blend: target columns first..last of `out`, the source
// place (u, v) at `first` and its step (16.16); columns first..maskedEnd have
// mask bytes (mask indexed by column); `inside`: every place lies in the source.
struct MaskedSpan {
    uint32_t* out;
    uint8_t* mask;
    int32_t first, last, maskedEnd;
    int64_t u, v, du, dv;
    bool inside;
};

// The raster's masked blend of one span, with the packed or the exact pixel rule.
template <bool Packed>
inline void MaskedSpanT(const MaskedSpan& span, const SpanSource& source, uint32_t colour) {
    const __m128i c16 = ColorLanes(colour);
    auto blend = [&](uint32_t* d, uint32_t px) {
        if constexpr (Packed)
            BlendPacked(d, px, c16);
        else
            BlendExact(d, px, colour);
    };
    uint32_t* out = span.out;
    uint8_t* mask = span.mask;
    const uint32_t* bits = source.bits;
    const int32_t sw = source.width, sh = source.height;
    const int32_t last = span.last, maskedEnd = mask ? span.maskedEnd : span.first - 1;
    int64_t u = span.u, v = span.v;
    const int64_t du = span.du, dv = span.dv;
    int32_t x = span.first;
    if (!span.inside) {
        for (; x <= last; ++x, u += du, v += dv) {
            const int32_t su = int32_t(std::clamp<int64_t>(u >> 16, 0, sw - 1));
            const int32_t sv = int32_t(std::clamp<int64_t>(v >> 16, 0, sh - 1));
            const uint32_t px = bits[int64_t(sv) * sw + su];
            if ((px >> 24) == 0) continue;
            uint8_t* m = x <= maskedEnd ? mask + x : nullptr;
            if (m && *m) continue;
            blend(out + x, px);
            if (m) *m = 1;
        }
        return;
    }
    // The whole span samples inside the source: no clamping per pixel.
    if constexpr (Packed) {
        // Four pixels at a time: each still blends alone, only where its
        // source shows and its mask byte is clear.
        const __m128i c4 = _mm_unpacklo_epi64(c16, c16);
        for (; x + 3 <= maskedEnd; x += 4) {
            const uint32_t p0 = bits[(v >> 16) * sw + (u >> 16)];
            const uint32_t p1 = bits[((v + dv) >> 16) * sw + ((u + du) >> 16)];
            const uint32_t p2 = bits[((v + 2 * dv) >> 16) * sw + ((u + 2 * du) >> 16)];
            const uint32_t p3 = bits[((v + 3 * dv) >> 16) * sw + ((u + 3 * du) >> 16)];
            u += 4 * du;
            v += 4 * dv;
            const __m128i px = _mm_set_epi32(int32_t(p3), int32_t(p2), int32_t(p1), int32_t(p0));
            uint32_t m4;
            std::memcpy(&m4, mask + x, 4);
            BlendMasked4(out + x, px, m4, c4);
            std::memcpy(mask + x, &m4, 4);
        }
    }
    for (; x <= maskedEnd; ++x, u += du, v += dv) {
        const uint32_t px = bits[(v >> 16) * sw + (u >> 16)];
        if ((px >> 24) == 0 || mask[x]) continue;
        blend(out + x, px);
        mask[x] = 1;
    }
    for (; x <= last; ++x, u += du, v += dv) {
        const uint32_t px = bits[(v >> 16) * sw + (u >> 16)];
        if ((px >> 24) != 0) blend(out + x, px);
    }
}

template <bool Packed>
void MaskedRowsT(const SCANEDGE* edge, int32_t top, int32_t bottom, const MaskedTarget& target,
                 const SpanSource& source, uint32_t colour) {
    const int32_t tw = target.width, th = target.height;
    const int32_t sw = source.width, sh = source.height;
    bool begun = false;
    for (int32_t row = top; row <= bottom; ++row) {
        const SCANEDGE& e = edge[row];
        if (!begun) {
            if (e.left >= tw && e.right < 0) continue;
            begun = true;
        } else if (row + 1 >= th || edge[row + 1].right < 0) {
            break;
        }
        const int32_t xl = e.left, xr = e.right;
        const int64_t span = int64_t(xr) - xl + 1;
        if (span <= 0) continue;
        const int64_t du = FixDiv((int64_t(e.ru) - e.lu + 1) * 65536, span);
        const int64_t dv = FixDiv((int64_t(e.rv) - e.lv + 1) * 65536, span);
        int64_t u = int64_t(e.lu) << 16, v = int64_t(e.lv) << 16;
        int32_t x = xl;
        if (x < 0) {
            u += du * -int64_t(x);
            v += dv * -int64_t(x);
            x = 0;
        }
        const int32_t last = xr >= tw ? tw - 1 : xr - 1;
        // Pixels beyond the mask (targets larger than it) blend unmasked.
        uint8_t* maskRow =
            target.mask && row < target.maskHeight ? target.mask + int64_t(row) * target.maskWidth : nullptr;
        if (x > last) continue;
        const int64_t n = int64_t(last) - x;
        const int64_t uEnd = u + du * n, vEnd = v + dv * n;
        const bool inside = std::min(u, uEnd) >= 0 && (std::max(u, uEnd) >> 16) < sw && std::min(v, vEnd) >= 0 &&
                            (std::max(v, vEnd) >> 16) < sh;
        const int32_t maskedEnd = maskRow ? std::min(last, target.maskWidth - 1) : x - 1;
        const MaskedSpan run{target.bits + int64_t(row) * tw, maskRow, x, last, maskedEnd, u, v, du, dv, inside};
        MaskedSpanT<Packed>(run, source, colour);
    }
}

}  // namespace

void BltBlendRows(const RectRows& r, uint32_t color) {
    auto row = GetSimdLevel() == SimdLevel::Avx2 ? BlendRowAvx2 : BlendRowSse2;
    const uint32_t* s = r.s;
    uint32_t* d = r.d;
    for (int32_t y = 0; y < r.h; ++y, s += r.sPitch, d += r.dPitch) row(d, s, r.w, color);
}

void BltBlendRowsExact(const RectRows& r, uint32_t color) {
    const uint32_t* s = r.s;
    uint32_t* d = r.d;
    for (int32_t y = 0; y < r.h; ++y, s += r.sPitch, d += r.dPitch)
        for (int32_t i = 0; i < r.w; ++i) BltBlendExact(d + i, s[i], color);
}

void BltFastRows(const RectRows& r, uint32_t color) {
    // The packed path writes transparent sources too.
    auto row = GetSimdLevel() == SimdLevel::Avx2 ? FastRowAvx2 : FastRowSse2;
    const uint32_t* s = r.s;
    uint32_t* d = r.d;
    for (int32_t y = 0; y < r.h; ++y, s += r.sPitch, d += r.dPitch) row(d, s, r.w, color);
}

void BltFastRowsExact(const RectRows& r, uint32_t color) {
    const uint32_t cr = Ch(color, 16), cg = Ch(color, 8), cb = Ch(color, 0);
    const uint32_t* s = r.s;
    uint32_t* d = r.d;
    for (int32_t y = 0; y < r.h; ++y, s += r.sPitch, d += r.dPitch) {
        for (int32_t i = 0; i < r.w; ++i) {
            const uint32_t p = s[i];
            if (Transparent(p)) continue;
            d[i] = color == 0 ? 0xFF000000u : Pack(Ch(p, 0) * cb / 255, Ch(p, 8) * cg / 255, Ch(p, 16) * cr / 255, 255);
        }
    }
}

StretchBlend::StretchBlend(const SpanSource& source, uint32_t color, bool anti, bool keep)
    : mSource(source), mColor(color), mAnti(anti), mKeep(keep) {
    if (keep) ThreadRowMixes().NewBlit();
}

void StretchBlend::Span(uint32_t* d, int32_t first, int32_t last, uint32_t u, uint32_t v, uint32_t du, uint32_t dv) {
    if (mAnti)
        StretchSpan<true>(d, first, last, u, v, du, dv, mSource, mColor, mKeep);
    else
        StretchSpan<false>(d, first, last, u, v, du, dv, mSource, mColor, false);
}

void BlendMaskedRows(const SCANEDGE* edge, int32_t top, int32_t bottom, const MaskedTarget& target,
                     const SpanSource& source, uint32_t color, bool packed) {
    if (packed)
        MaskedRowsT<true>(edge, top, bottom, target, source, color);
    else
        MaskedRowsT<false>(edge, top, bottom, target, source, color);
}

void FillRow(uint32_t* row, int64_t n, uint32_t color)
{
    const __m128i c = _mm_set1_epi32(static_cast<int32_t>(color));
    int64_t i = 0;
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i + 4), c);
    }
    for (; i < n; ++i) row[i] = color;
}

void ClearAlphaRow(uint32_t* p, int32_t n)
{
    const __m128i keep = _mm_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* q = reinterpret_cast<__m128i*>(p + i);
        _mm_storeu_si128(q, _mm_and_si128(_mm_loadu_si128(q), keep));
    }
    for (; i < n; ++i) p[i] &= 0x00FFFFFFu;
}

}  // namespace pixelkernels
