// Rectangle blits (source rectangle copied one to one) and the per-pixel operations.
#include <algorithm>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBImagePixel.h"
#include "graphics/FastMemCopy.h"
#include "core/Trace.h"

using namespace dibpixel;

namespace {

// A rectangle blit after clipping: target origin, source origin, size.
struct RectJob {
    int32_t dx, dy, sx, sy, w, h;
};

// Clips (x, y, sx, sy, w, h) to the target's clip rectangle and, so that no
// read leaves the source, to the source picture as well.
bool ClipRect(const CDIBImage& source, const CDIBImage& target, int32_t x, int32_t y, int32_t sx, int32_t sy,
              int32_t width, int32_t height, RectJob& job) {
    if (source.IsEmpty() || target.IsEmpty()) return false;
    const SCANCLIP c = target.GetTargetClip();
    int64_t x0 = x, y0 = y, u0 = sx, v0 = sy;
    int64_t x1 = x0 + width - 1, y1 = y0 + height - 1;  // inclusive
    if (x1 < c.left || x0 > c.right || y1 < c.top || y0 > c.bottom) return false;
    if (x0 < c.left) {
        u0 += c.left - x0;
        x0 = c.left;
    }
    if (y0 < c.top) {
        v0 += c.top - y0;
        y0 = c.top;
    }
    x1 = std::min<int64_t>(x1, c.right);
    y1 = std::min<int64_t>(y1, c.bottom);
    // Source bounds.
    if (u0 < 0) {
        x0 -= u0;
        u0 = 0;
    }
    if (v0 < 0) {
        y0 -= v0;
        v0 = 0;
    }
    x1 = std::min<int64_t>(x1, x0 + (source.GetWidth() - 1 - u0));
    y1 = std::min<int64_t>(y1, y0 + (source.GetHeight() - 1 - v0));
    if (x1 < x0 || y1 < y0) return false;
    job = RectJob{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(u0),
                  static_cast<int32_t>(v0), static_cast<int32_t>(x1 - x0 + 1), static_cast<int32_t>(y1 - y0 + 1)};
    return true;
}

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

// (d + m * 254) >> 8 per 16-bit lane, the multiply as shifts: at most 254 * 254 + 255.
__attribute__((target("avx2"))) inline __m256i MixOpaque(__m256i d16, __m256i m16) {
    return _mm256_srli_epi16(
        _mm256_sub_epi16(_mm256_add_epi16(_mm256_slli_epi16(m16, 8), d16), _mm256_slli_epi16(m16, 1)), 8);
}

// Plain: colour -1, where (s * 255) >> 8 is s - 1 for every s >= 1 (a saturating
// byte subtract), saving the modulation multiplies.
template <bool Plain>
__attribute__((target("avx2"))) void BlendRowAvx2T(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
    const __m128i c1 = ColorLanes(color);
    const __m256i c16 = _mm256_broadcastq_epi64(c1);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k255 = _mm256_set1_epi16(255);
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i t = _mm256_cmpeq_epi32(_mm256_srli_epi32(sv, 24), zero);
        if (_mm256_movemask_epi8(t) == -1) continue;
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
        if constexpr (Plain) {
            // Eight opaque sources: a = 254 everywhere, so each lane is (d + m * 254) >> 8.
            const __m256i opaque = _mm256_cmpeq_epi32(_mm256_srli_epi32(sv, 24), _mm256_set1_epi32(255));
            if (_mm256_movemask_epi8(opaque) == -1) {
                const __m256i m = _mm256_subs_epu8(sv, _mm256_set1_epi8(1));
                const __m256i lo = MixOpaque(_mm256_unpacklo_epi8(dv, zero), _mm256_unpacklo_epi8(m, zero));
                const __m256i hi = MixOpaque(_mm256_unpackhi_epi8(dv, zero), _mm256_unpackhi_epi8(m, zero));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), _mm256_packus_epi16(lo, hi));
                continue;
            }
        }
        __m256i mlo, mhi;
        if constexpr (Plain) {
            const __m256i m = _mm256_subs_epu8(sv, _mm256_set1_epi8(1));
            mlo = _mm256_unpacklo_epi8(m, zero);
            mhi = _mm256_unpackhi_epi8(m, zero);
        } else {
            mlo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(sv, zero), c16), 8);
            mhi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(sv, zero), c16), 8);
        }
        const __m256i alo = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(mlo, 0xFF), 0xFF);
        const __m256i ahi = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(mhi, 0xFF), 0xFF);
        const __m256i rlo = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(dv, zero), _mm256_sub_epi16(k255, alo)),
                             _mm256_mullo_epi16(mlo, alo)),
            8);
        const __m256i rhi = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(dv, zero), _mm256_sub_epi16(k255, ahi)),
                             _mm256_mullo_epi16(mhi, ahi)),
            8);
        const __m256i r = _mm256_packus_epi16(rlo, rhi);
        const __m256i pair = _mm256_and_si256(t, _mm256_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                            _mm256_or_si256(_mm256_and_si256(pair, dv), _mm256_andnot_si256(pair, r)));
    }
    if (i < n) BlendRowSse2(d + i, s + i, n - i, color);
}

void BlendRowAvx2(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
    if (color == 0xFFFFFFFFu) {
        BlendRowAvx2T<true>(d, s, n, color);
    } else {
        BlendRowAvx2T<false>(d, s, n, color);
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

__attribute__((target("avx2"))) void FastRowAvx2(uint32_t* d, const uint32_t* s, int32_t n, uint32_t color) {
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

}  // namespace

// ---- rectangle blits ----

void CDIBImage::Copy(CDIBImage* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                     int32_t height) {
    TRACE("CDIBImage::Copy");
    RectJob j;
    if (!target || !ClipRect(*this, *target, x, y, sx, sy, width, height, j)) return;
    const int32_t sp = mWidth, dp = target->mWidth;
    const uint32_t* s = mpBits + static_cast<int64_t>(j.sy) * sp + j.sx;
    uint32_t* d = target->mpBits + static_cast<int64_t>(j.dy) * dp + j.dx;
    if (target == this) {
        // Copying within one picture: rows may overlap, so move them in a safe order.
        if (d > s) {
            for (int32_t r = j.h - 1; r >= 0; --r) std::memmove(d + static_cast<int64_t>(r) * dp, s + static_cast<int64_t>(r) * sp, j.w * 4u);
        } else {
            for (int32_t r = 0; r < j.h; ++r) std::memmove(d + static_cast<int64_t>(r) * dp, s + static_cast<int64_t>(r) * sp, j.w * 4u);
        }
        return;
    }
    if (IsMMXSupported()) {
        // Whole rows of pictures of one width: one block, unless the block would
        // stream where its rows would not.
        const size_t block = static_cast<size_t>(j.w) * static_cast<size_t>(j.h) * 4;
        if (j.w == sp && j.w == dp && block < kFastCopyStreamMin) {
            FastMemCopy(d, s, block);
            return;
        }
        for (int32_t r = 0; r < j.h; ++r, s += sp, d += dp) FastMemCopy(d, s, static_cast<size_t>(j.w) * 4);
    } else {
        for (int32_t r = 0; r < j.h; ++r, s += sp, d += dp) {
            for (int32_t i = 0; i < j.w; ++i) d[i] = s[i];
        }
    }
}

void CDIBImage::Copy(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::Copy");
    if (!quad) return;
    const DIBVERTEX& q = *quad;
    Copy(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
         q.src[3].v - q.src[0].v + 1);
}

void CDIBImage::BltBlend(CDIBImage* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                         int32_t height, uint32_t color) {
    TRACE("CDIBImage::BltBlend");
    RectJob j;
    if (!target || !ClipRect(*this, *target, x, y, sx, sy, width, height, j)) return;
    const int32_t sp = mWidth, dp = target->mWidth;
    const uint32_t* s = mpBits + static_cast<int64_t>(j.sy) * sp + j.sx;
    uint32_t* d = target->mpBits + static_cast<int64_t>(j.dy) * dp + j.dx;
    if (IsMMXSupported()) {
        auto row = GetSimdLevel() == SimdLevel::Avx2 ? BlendRowAvx2 : BlendRowSse2;
        for (int32_t r = 0; r < j.h; ++r, s += sp, d += dp) row(d, s, j.w, color);
    } else {
        for (int32_t r = 0; r < j.h; ++r, s += sp, d += dp) {
            for (int32_t i = 0; i < j.w; ++i) BltBlendExact(d + i, s[i], color);
        }
    }
}

void CDIBImage::BltBlend(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::BltBlend");
    if (!quad) return;
    const DIBVERTEX& q = *quad;
    BltBlend(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
             q.src[3].v - q.src[0].v + 1, q.color);
}

void CDIBImage::BltFast(CDIBImage* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                        int32_t height, uint32_t color) {
    TRACE("CDIBImage::BltFast");
    RectJob j;
    if (!target || !ClipRect(*this, *target, x, y, sx, sy, width, height, j)) return;
    const int32_t sp = mWidth, dp = target->mWidth;
    const uint32_t* s = mpBits + static_cast<int64_t>(j.sy) * sp + j.sx;
    uint32_t* d = target->mpBits + static_cast<int64_t>(j.dy) * dp + j.dx;
    if (IsMMXSupported()) {
        // The packed path writes transparent sources too.
        auto row = GetSimdLevel() == SimdLevel::Avx2 ? FastRowAvx2 : FastRowSse2;
        for (int32_t r = 0; r < j.h; ++r, s += sp, d += dp) row(d, s, j.w, color);
    } else {
        const uint32_t cr = Ch(color, 16), cg = Ch(color, 8), cb = Ch(color, 0);
        for (int32_t r = 0; r < j.h; ++r, s += sp, d += dp) {
            for (int32_t i = 0; i < j.w; ++i) {
                const uint32_t p = s[i];
                if (Transparent(p)) continue;
                d[i] = color == 0 ? 0xFF000000u
                                  : Pack(Ch(p, 0) * cb / 255, Ch(p, 8) * cg / 255, Ch(p, 16) * cr / 255, 255);
            }
        }
    }
}

void CDIBImage::BltFast(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::BltFast");
    if (!quad) return;
    const DIBVERTEX& q = *quad;
    BltFast(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
            q.src[3].v - q.src[0].v + 1, q.color);
}

// ---- per-pixel operations ----

void CDIBImage::BlendPixel(uint32_t* target, const uint32_t* source, uint32_t color) {
    if (IsMMXSupported()) {
        BlendPacked(target, *source, ColorLanes(color));
    } else {
        BlendExact(target, *source, color);
    }
}

void CDIBImage::XorBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color) {
    if (Transparent(*source)) return;
    BlendPixel(target, source, color);
    *target ^= 0x00FFFFFFu;
}

void CDIBImage::AddBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color) {
    AddBlendExact(target, *source, color);
}

void CDIBImage::OneBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color) {
    OneBlendExact(target, *source, color);
}

void CDIBImage::GrayBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color) {
    GrayBlendExact(target, *source, color);
}

uint32_t CDIBImage::ModulatePixel(uint32_t pixel, int32_t r, int32_t g, int32_t b) {
    return ModulateExact(pixel, static_cast<uint32_t>(r) & 0xFF, static_cast<uint32_t>(g) & 0xFF,
                         static_cast<uint32_t>(b) & 0xFF);
}

uint32_t CDIBImage::GetBilinearPixel(uint32_t u, uint32_t v, int32_t column, int32_t row) const {
    if (!mpBits || column < 0 || row < 0 || column >= mWidth - 1 || row >= mHeight - 1) {
        // No right or lower neighbour: the nearest pixel (clamped into the picture).
        if (!mpBits) return 0;
        column = std::clamp(column, 0, mWidth - 1);
        row = std::clamp(row, 0, mHeight - 1);
        return mpBits[static_cast<int64_t>(row) * mWidth + column];
    }
    return Bilinear(mpBits + static_cast<int64_t>(row) * mWidth + column, mWidth, u, v);
}
