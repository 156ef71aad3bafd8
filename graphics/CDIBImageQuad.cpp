// Quad blits: the four edges are walked into the edge table, then each row's
// span is drawn left to right with the source place stepping linearly.
#include <algorithm>
#include <emmintrin.h>
#include <immintrin.h>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBImagePixel.h"
#include "core/Trace.h"

using namespace dibpixel;

namespace {

// Nothing to draw when every corner lies on the far side of one target edge
// (a corner exactly at the width or height does not count as outside).
bool RejectEarly(const DIBVERTEX& q, int32_t w, int32_t h) {
    bool left = true, right = true, above = true, below = true;
    for (const auto& p : q.pos) {
        left = left && p.x < 0;
        right = right && p.x > w;
        above = above && p.y < 0;
        below = below && p.y > h;
    }
    return left || right || above || below;
}

// Walks the quad into the shared edge table for the target's clip; false when
// nothing can be drawn.
bool ScanQuad(const DIBVERTEX& q, const CDIBImage& target, bool shaded, const int32_t* shades, SCANCLIP& clip) {
    clip = target.GetTargetClip();
    // The table has 4096 rows: rows below it are never drawn.
    clip.bottom = std::min(clip.bottom, CScanEdgeTable::kRows - 1);
    // Only the quad's own rows can hold a span: the others would stay empty, so
    // a small quad (a raster cell) neither resets nor walks the whole clip.
    int32_t top = q.pos[0].y, bottom = q.pos[0].y;
    for (const auto& p : q.pos) {
        top = std::min<int32_t>(top, p.y);
        bottom = std::max<int32_t>(bottom, p.y);
    }
    clip.top = std::max(clip.top, top);
    clip.bottom = std::min(clip.bottom, bottom);
    if (clip.left > clip.right || clip.top > clip.bottom) return false;
    CScanEdgeTable& table = GetScanEdgeTable();
    table.Reset(clip.top, clip.bottom);
    SCANEDGE* edge = table.Rows();
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        const auto& a = q.pos[i];
        const auto& b = q.pos[j];
        if (shaded) {
            CDIBImage::TScanEdge(edge, clip, a.x, a.y, b.x, b.y, q.src[i].u, q.src[i].v, q.src[j].u, q.src[j].v,
                                 shades[i], shades[j]);
        } else {
            CDIBImage::TScanEdge(edge, clip, a.x, a.y, b.x, b.y, q.src[i].u, q.src[i].v, q.src[j].u, q.src[j].v);
        }
    }
    return true;
}

// Source sampling for one span. Places inside the source take the unchecked
// loop, stepping exactly as 32-bit 16.16 values; a span that leaves the source
// is sampled with its place clamped to the picture's edge.
template <bool Anti>
struct Sampler {
    const uint32_t* bits;
    int32_t w, h;

    uint32_t At(uint32_t u, uint32_t v) const {
        const uint32_t col = u >> 16, row = v >> 16;
        const uint32_t* p = bits + static_cast<int64_t>(row) * w + col;
        if (Anti && static_cast<int32_t>(col) < w - 1 && static_cast<int32_t>(row) < h - 1) return Bilinear(p, w, u, v);
        return *p;
    }
    uint32_t Clamped(int64_t u, int64_t v) const {
        const int64_t maxU = (static_cast<int64_t>(w) << 16) - 1, maxV = (static_cast<int64_t>(h) << 16) - 1;
        return At(static_cast<uint32_t>(std::clamp<int64_t>(u, 0, maxU)),
                  static_cast<uint32_t>(std::clamp<int64_t>(v, 0, maxV)));
    }
};

// Draws every span of the edge table. Op(d, sample, x) writes one pixel; for
// the shaded blit Op also receives the row's brightness (16.16).
template <bool Anti, bool Shaded, class Op>
void DrawSpans(const CDIBImage& source, CDIBImage& target, const SCANCLIP& clip, int32_t k, Op op) {
    const Sampler<Anti> sampler{source.GetBits(), source.GetWidth(), source.GetHeight()};
    const int64_t limitU = static_cast<int64_t>(source.GetWidth()) << 16;
    const int64_t limitV = static_cast<int64_t>(source.GetHeight()) << 16;
    SCANEDGE* edge = GetScanEdgeTable().Rows();
    for (int32_t r = clip.top; r <= clip.bottom; ++r) {
        SCANSPAN span;
        if (!PrepareScanSpan(edge[r], clip, k, span)) continue;
        uint32_t* d = target.GetRow(r);
        const int32_t n = span.last - span.first + 1;
        int64_t b = 0, db = 0;
        if constexpr (Shaded) {
            const SCANEDGE& e = edge[r];
            const int64_t len = static_cast<int64_t>(e.right) - e.left + 1;
            db = FixDiv((static_cast<int64_t>(e.rs) - e.ls) << 16, len);
            b = (static_cast<int64_t>(e.ls) << 16) + db * (span.first - e.left);
        }
        const int64_t uEnd = span.u + span.du * (n - 1), vEnd = span.v + span.dv * (n - 1);
        const bool inside = std::min(span.u, uEnd) >= 0 && std::max(span.u, uEnd) < limitU &&
                            std::min(span.v, vEnd) >= 0 && std::max(span.v, vEnd) < limitV;
        if (inside) {
            uint32_t u = static_cast<uint32_t>(span.u), v = static_cast<uint32_t>(span.v);
            const uint32_t du = static_cast<uint32_t>(span.du), dv = static_cast<uint32_t>(span.dv);
            for (int32_t x = span.first; x <= span.last; ++x) {
                if constexpr (Shaded) {
                    op(d + x, sampler.At(u, v), static_cast<int32_t>(b >> 16));
                    b += db;
                } else {
                    op(d + x, sampler.At(u, v), 0);
                }
                u += du;
                v += dv;
            }
        } else {
            int64_t u = span.u, v = span.v;
            for (int32_t x = span.first; x <= span.last; ++x) {
                if constexpr (Shaded) {
                    op(d + x, sampler.Clamped(u, v), static_cast<int32_t>(b >> 16));
                    b += db;
                } else {
                    op(d + x, sampler.Clamped(u, v), 0);
                }
                u += span.du;
                v += span.dv;
            }
        }
    }
}

// ---- four pixels at a time for the packed blend ----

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


// ---- eight pixels at a time (AVX2) ----

#define KEVA_AVX2 __attribute__((target("avx2")))

KEVA_AVX2 inline __m256i Blend8Each(__m256i d, __m256i s, __m256i c16) {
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
    const __m256i t = _mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), zero);
    return _mm256_or_si256(_mm256_and_si256(t, d), _mm256_andnot_si256(t, _mm256_packus_epi16(rlo, rhi)));
}

// Eight opaque sources with colour -1: m = s - 1 and a = 254 in every pixel, so
// each lane is (d + m * 254) >> 8, the multiply done as shifts.
KEVA_AVX2 inline __m256i BlendOpaquePlain8(__m256i d, __m256i s) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i m = _mm256_subs_epu8(s, _mm256_set1_epi8(1));
    const __m256i mlo = _mm256_unpacklo_epi8(m, zero), mhi = _mm256_unpackhi_epi8(m, zero);
    const __m256i lo = _mm256_srli_epi16(
        _mm256_sub_epi16(_mm256_add_epi16(_mm256_slli_epi16(mlo, 8), _mm256_unpacklo_epi8(d, zero)),
                         _mm256_slli_epi16(mlo, 1)),
        8);
    const __m256i hi = _mm256_srli_epi16(
        _mm256_sub_epi16(_mm256_add_epi16(_mm256_slli_epi16(mhi, 8), _mm256_unpackhi_epi8(d, zero)),
                         _mm256_slli_epi16(mhi, 1)),
        8);
    return _mm256_packus_epi16(lo, hi);
}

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

// Bilinear samples of eight places from their neighbours: a, b the upper left and
// right, c, e the lower ones; U and V the places (16.16).
KEVA_AVX2 inline __m256i BilinearMix8(__m256i a, __m256i b, __m256i c, __m256i e, __m256i U, __m256i V) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k255 = _mm256_set1_epi16(255);
    // Every neighbour transparent: every sample has alpha 0 (and is skipped).
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, e));
    if (_mm256_testz_si256(any, _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)))) return zero;
    __m256i fuLo, fuHi, fvLo, fvHi;
    SpreadWeights8(U, fuLo, fuHi);
    SpreadWeights8(V, fvLo, fvHi);
    const __m256i iuLo = _mm256_sub_epi16(k255, fuLo), iuHi = _mm256_sub_epi16(k255, fuHi);
    const __m256i ivLo = _mm256_sub_epi16(k255, fvLo), ivHi = _mm256_sub_epi16(k255, fvHi);
    const __m256i topLo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), iuLo),
                                           _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), fuLo));
    const __m256i botLo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(c, zero), iuLo),
                                           _mm256_mullo_epi16(_mm256_unpacklo_epi8(e, zero), fuLo));
    const __m256i topHi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), iuHi),
                                           _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), fuHi));
    const __m256i botHi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(c, zero), iuHi),
                                           _mm256_mullo_epi16(_mm256_unpackhi_epi8(e, zero), fuHi));
    return _mm256_packus_epi16(MixRows8(topLo, botLo, ivLo, fvLo), MixRows8(topHi, botHi, ivHi, fvHi));
}

KEVA_AVX2 inline __m256i Bilinear8(const uint32_t* bits, int32_t pitch, const int32_t* o, __m256i U, __m256i V) {
    __m256i a, b, c, e;
    GatherPairs8(bits, o, 0, a, b);
    GatherPairs8(bits, o, pitch, c, e);
    return BilinearMix8(a, b, c, e, U, V);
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

// Blends groups of eight pixels from column x while their places allow it
// (bilinear: every place keeps its neighbours); advances x, u and v past them.
// total is the source's pixel count (the end of what may be read).
template <bool Anti>
KEVA_AVX2 void BlendGroups8(uint32_t* d, int32_t& x, int32_t last, uint32_t& u, uint32_t& v, uint32_t du, uint32_t dv,
                            const uint32_t* bits, int32_t sw, int64_t total, uint32_t mu, uint32_t mv, uint32_t color) {
    const __m256i c16 = _mm256_broadcastq_epi64(ColorLanes(color));
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i U = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(u)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(du))));
    __m256i V = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)),
                                 _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int32_t>(dv))));
    const __m256i stepU = _mm256_set1_epi32(static_cast<int32_t>(du * 8));
    const __m256i stepV = _mm256_set1_epi32(static_cast<int32_t>(dv * 8));
    const __m256i W = _mm256_set1_epi32(sw);
    const __m256i seven = _mm256_set1_epi32(7);
    const bool plain = color == 0xFFFFFFFFu;
    // Spans stepping forward by at most two source pixels (every plain scale from
    // half size up): a group's places on one source row then lie within the 16
    // pixels from the first one's, read with whole-vector loads and picked per lane
    // instead of eight separate loads. One pixel or less: 8 pixels suffice.
    const bool near = du <= 0x20000u;
    const bool narrow = du <= 0x10000u;
    const bool halve = du == 0x20000u;
    const int64_t reach = (Anti ? sw + 1 : 0) + (narrow ? 8 : 16);
    for (; x + 8 <= last + 1; x += 8) {
        const uint32_t u7 = u + 7 * du, v7 = v + 7 * dv;
        if (Anti && !(u < mu && u7 < mu && v < mv && v7 < mv)) return;
        const int64_t base = static_cast<int64_t>(v >> 16) * sw + (u >> 16);
        __m256i s;
        if (near && (v >> 16) == (v7 >> 16) && base + reach <= total) {
            const __m256i idx = _mm256_sub_epi32(_mm256_srli_epi32(U, 16), _mm256_set1_epi32(static_cast<int32_t>(u >> 16)));
            const uint32_t* p = bits + base;
            if (halve) {
                __m256i a, b;
                Halve16(p, a, b);
                if (Anti) {
                    __m256i c, e;
                    Halve16(p + sw, c, e);
                    s = BilinearMix8(a, b, c, e, U, V);
                } else {
                    s = a;
                }
            } else if (narrow) {
                if (Anti) {
                    s = BilinearMix8(Pick8(p, idx), Pick8(p + 1, idx), Pick8(p + sw, idx), Pick8(p + sw + 1, idx), U, V);
                } else {
                    s = Pick8(p, idx);
                }
            } else {
                const __m256i upper = _mm256_cmpgt_epi32(idx, seven);
                if (Anti) {
                    s = BilinearMix8(Pick16(p, idx, upper), Pick16(p + 1, idx, upper), Pick16(p + sw, idx, upper),
                                     Pick16(p + sw + 1, idx, upper), U, V);
                } else {
                    s = Pick16(p, idx, upper);
                }
            }
        } else {
            // Offsets fit 32 bits: a picture holds fewer than 2^29 pixels.
            alignas(32) int32_t o[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(o),
                               _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(V, 16), W), _mm256_srli_epi32(U, 16)));
            if (Anti) {
                s = Bilinear8(bits, sw, o, U, V);
            } else {
                s = _mm256_setr_epi32(static_cast<int32_t>(bits[o[0]]), static_cast<int32_t>(bits[o[1]]),
                                      static_cast<int32_t>(bits[o[2]]), static_cast<int32_t>(bits[o[3]]),
                                      static_cast<int32_t>(bits[o[4]]), static_cast<int32_t>(bits[o[5]]),
                                      static_cast<int32_t>(bits[o[6]]), static_cast<int32_t>(bits[o[7]]));
            }
        }
        u += 8 * du;
        v += 8 * dv;
        U = _mm256_add_epi32(U, stepU);
        V = _mm256_add_epi32(V, stepV);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_setzero_si256())) == -1) continue;
        __m256i* dp = reinterpret_cast<__m256i*>(d + x);
        if (plain && _mm256_movemask_epi8(_mm256_cmpeq_epi32(_mm256_srli_epi32(s, 24), _mm256_set1_epi32(255))) == -1) {
            _mm256_storeu_si256(dp, BlendOpaquePlain8(_mm256_loadu_si256(dp), s));
            continue;
        }
        _mm256_storeu_si256(dp, Blend8Each(_mm256_loadu_si256(dp), s, c16));
    }
}

// Packed StretchBltBlend over every span: groups of four pixels whose places
// stay inside the source go through the vector forms, the rest one by one.
template <bool Anti>
void BlendSpansPacked(const CDIBImage& source, CDIBImage& target, const SCANCLIP& clip, uint32_t color) {
    const bool wide = GetSimdLevel() == SimdLevel::Avx2;
    const __m128i c1 = ColorLanes(color);
    const __m128i c16 = _mm_unpacklo_epi64(c1, c1);
    const Sampler<Anti> sampler{source.GetBits(), source.GetWidth(), source.GetHeight()};
    const uint32_t* bits = source.GetBits();
    const int32_t sw = source.GetWidth(), sh = source.GetHeight();
    const int64_t limitU = static_cast<int64_t>(sw) << 16, limitV = static_cast<int64_t>(sh) << 16;
    // Bilinear needs the right and lower neighbour: places below these take it.
    const int64_t marginU = static_cast<int64_t>(sw - 1) << 16, marginV = static_cast<int64_t>(sh - 1) << 16;
    SCANEDGE* edge = GetScanEdgeTable().Rows();
    for (int32_t r = clip.top; r <= clip.bottom; ++r) {
        SCANSPAN span;
        if (!PrepareScanSpan(edge[r], clip, 1, span)) continue;
        uint32_t* d = target.GetRow(r);
        const int32_t n = span.last - span.first + 1;
        const int64_t uEnd = span.u + span.du * (n - 1), vEnd = span.v + span.dv * (n - 1);
        const int64_t uMin = std::min(span.u, uEnd), uMax = std::max(span.u, uEnd);
        const int64_t vMin = std::min(span.v, vEnd), vMax = std::max(span.v, vEnd);
        if (uMin < 0 || uMax >= limitU || vMin < 0 || vMax >= limitV) {
            int64_t u = span.u, v = span.v;
            for (int32_t x = span.first; x <= span.last; ++x, u += span.du, v += span.dv) {
                BlendPacked(d + x, sampler.Clamped(u, v), c1);
            }
            continue;
        }
        uint32_t u = static_cast<uint32_t>(span.u), v = static_cast<uint32_t>(span.v);
        const uint32_t du = static_cast<uint32_t>(span.du), dv = static_cast<uint32_t>(span.dv);
        const uint32_t mu = static_cast<uint32_t>(marginU), mv = static_cast<uint32_t>(marginV);
        int32_t x = span.first;
        if (wide) BlendGroups8<Anti>(d, x, span.last, u, v, du, dv, bits, sw, static_cast<int64_t>(sw) * sh, mu, mv, color);
        __m128i U = _mm_setr_epi32(static_cast<int32_t>(u), static_cast<int32_t>(u + du),
                                   static_cast<int32_t>(u + 2 * du), static_cast<int32_t>(u + 3 * du));
        __m128i V = _mm_setr_epi32(static_cast<int32_t>(v), static_cast<int32_t>(v + dv),
                                   static_cast<int32_t>(v + 2 * dv), static_cast<int32_t>(v + 3 * dv));
        const __m128i stepU = _mm_set1_epi32(static_cast<int32_t>(du * 4));
        const __m128i stepV = _mm_set1_epi32(static_cast<int32_t>(dv * 4));
        // Most rows of a scaled quad stay on one source row: no multiply per pixel then.
        const bool oneRow = (span.v >> 16) == (vEnd >> 16);
        const int64_t rowBase = (span.v >> 16) * static_cast<int64_t>(sw);
        for (; x + 4 <= span.last + 1; x += 4) {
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
                s = _mm_set_epi32(static_cast<int32_t>(sampler.At(u3, v3)), static_cast<int32_t>(sampler.At(u2, v2)),
                                  static_cast<int32_t>(sampler.At(u1, v1)), static_cast<int32_t>(sampler.At(u0, v0)));
            }
            U = _mm_add_epi32(U, stepU);
            V = _mm_add_epi32(V, stepV);
            // Four transparent samples: nothing to do.
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(s, 24), _mm_setzero_si128())) == 0xFFFF) continue;
            __m128i* dp = reinterpret_cast<__m128i*>(d + x);
            _mm_storeu_si128(dp, Blend4Each(_mm_loadu_si128(dp), s, c16));
        }
        for (; x <= span.last; ++x, u += du, v += dv) BlendPacked(d + x, sampler.At(u, v), c1);
    }
}

template <bool Shaded, class Op>
void DrawQuad(const CDIBImage& source, CDIBImage& target, const DIBVERTEX& q, int32_t k, bool anti,
              const int32_t* shades, Op op) {
    SCANCLIP clip;
    if (!ScanQuad(q, target, Shaded, shades, clip)) return;
    if (anti) {
        DrawSpans<true, Shaded>(source, target, clip, k, op);
    } else {
        DrawSpans<false, Shaded>(source, target, clip, k, op);
    }
}

bool Drawable(const CDIBImage& source, const CDIBImage* target, const DIBVERTEX* quad) {
    return target && quad && !source.IsEmpty() && !target->IsEmpty();
}

}  // namespace

void CDIBImage::StretchBltCopy(CDIBImage* target, const DIBVERTEX* quad, bool anti) {
    TRACE("CDIBImage::StretchBltCopy");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (IsRectQuad(q)) {
        Copy(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
             q.src[3].v - q.src[0].v + 1);
        return;
    }
    DrawQuad<false>(*this, *target, q, 1, anti, nullptr, [](uint32_t* d, uint32_t s, int32_t) { *d = s; });
}

void CDIBImage::StretchBltBlend(CDIBImage* target, const DIBVERTEX* quad, bool anti) {
    TRACE("CDIBImage::StretchBltBlend");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (IsRectQuad(q)) {
        BltBlend(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
                 q.src[3].v - q.src[0].v + 1, q.color);
        return;
    }
    const uint32_t c = q.color;
    if (IsMMXSupported()) {
        SCANCLIP clip;
        if (!ScanQuad(q, *target, false, nullptr, clip)) return;
        if (anti) {
            BlendSpansPacked<true>(*this, *target, clip, c);
        } else {
            BlendSpansPacked<false>(*this, *target, clip, c);
        }
    } else {
        DrawQuad<false>(*this, *target, q, 1, anti, nullptr,
                        [c](uint32_t* d, uint32_t s, int32_t) {
                            if (!Transparent(s)) BlendExact(d, s, c);
                        });
    }
}

void CDIBImage::StretchBltBlendShadow(CDIBImage* target, const DIBVERTEX* quad, bool anti) {
    TRACE("CDIBImage::StretchBltBlendShadow");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    int32_t bright[4];
    bool unshaded = true;
    for (int i = 0; i < 4; ++i) {
        const int32_t shade = std::clamp<int32_t>(q.pos[i].z, 0, 255);
        unshaded = unshaded && shade == 0;
        bright[i] = 255 - shade;
    }
    const uint32_t c = q.color;
    if (IsRectQuad(q)) {
        const uint32_t b0 = static_cast<uint32_t>(bright[0]);
        const uint32_t dark = (c & 0xFF000000u) | Pack(Ch(c, 0) * b0 >> 8, Ch(c, 8) * b0 >> 8, Ch(c, 16) * b0 >> 8, 0);
        BltBlend(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
                 q.src[3].v - q.src[0].v + 1, dark);
        return;
    }
    if (unshaded) {
        StretchBltBlend(target, quad, anti);
        return;
    }
    // The colour darkened by the brightness at each pixel.
    auto shadeColor = [c](int32_t b) {
        const uint32_t ub = static_cast<uint32_t>(std::clamp<int32_t>(b, 0, 255));
        return (c & 0xFF000000u) | Pack((Ch(c, 0) * ub >> 8) & 0xFF, (Ch(c, 8) * ub >> 8) & 0xFF,
                                        (Ch(c, 16) * ub >> 8) & 0xFF, 0);
    };
    if (IsMMXSupported()) {
        DrawQuad<true>(*this, *target, q, 1, anti, bright, [shadeColor](uint32_t* d, uint32_t s, int32_t b) {
            BlendPacked(d, s, ColorLanes(shadeColor(b)));
        });
    } else {
        DrawQuad<true>(*this, *target, q, 1, anti, bright, [shadeColor](uint32_t* d, uint32_t s, int32_t b) {
            if (!Transparent(s)) BlendExact(d, s, shadeColor(b));
        });
    }
}

void CDIBImage::StretchBltFast(CDIBImage* target, const DIBVERTEX* quad, bool anti) {
    TRACE("CDIBImage::StretchBltFast");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (RejectEarly(q, target->mWidth, target->mHeight)) return;
    if (IsRectQuad(q)) {
        BltFast(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
                q.src[3].v - q.src[0].v + 1, q.color);
        return;
    }
    const uint32_t fr = Ch(q.color, 16), fg = Ch(q.color, 8), fb = Ch(q.color, 0);
    DrawQuad<false>(*this, *target, q, 0, anti, nullptr,
                    [fr, fg, fb](uint32_t* d, uint32_t s, int32_t) { *d = ModulateExact(s, fr, fg, fb); });
}

void CDIBImage::StretchBltAddBlend(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::StretchBltAddBlend");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (RejectEarly(q, target->mWidth, target->mHeight)) return;
    const uint32_t c = q.color;
    CDIBImage* self = this;  // the pixel rule is the source's own (derived images may change it)
    DrawQuad<false>(*this, *target, q, 0, false, nullptr,
                    [self, c](uint32_t* d, uint32_t s, int32_t) { self->AddBlendPixel(d, &s, c); });
}

void CDIBImage::StretchBltXorBlend(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::StretchBltXorBlend");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (RejectEarly(q, target->mWidth, target->mHeight)) return;
    const uint32_t c = q.color;
    if (IsMMXSupported()) {
        const __m128i c16 = ColorLanes(c);
        DrawQuad<false>(*this, *target, q, 0, false, nullptr, [c16](uint32_t* d, uint32_t s, int32_t) {
            if (Transparent(s)) return;
            *d = BlendPackedRaw(*d, s, c16) ^ 0x00FFFFFFu;
        });
    } else {
        DrawQuad<false>(*this, *target, q, 0, false, nullptr, [c](uint32_t* d, uint32_t s, int32_t) {
            if (Transparent(s)) return;
            BlendExact(d, s, c);
            *d ^= 0x00FFFFFFu;
        });
    }
}

void CDIBImage::StretchBltOneBlend(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::StretchBltOneBlend");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (RejectEarly(q, target->mWidth, target->mHeight)) return;
    const uint32_t c = q.color;
    DrawQuad<false>(*this, *target, q, 0, false, nullptr,
                    [c](uint32_t* d, uint32_t s, int32_t) { OneBlendExact(d, s, c); });
}

void CDIBImage::StretchBltGrayBlend(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::StretchBltGrayBlend");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (RejectEarly(q, target->mWidth, target->mHeight)) return;
    const uint32_t c = q.color;
    DrawQuad<false>(*this, *target, q, 0, false, nullptr,
                    [c](uint32_t* d, uint32_t s, int32_t) { GrayBlendExact(d, s, c); });
}
