// Quad blits: the four edges are walked into the edge table, then each row's
// span is drawn left to right with the source place stepping linearly.
#include <algorithm>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBImagePixel.h"
#include "graphics/PixelKernels.h"
#include "core/Trace.h"

using namespace dibpixel;

namespace {

// Nothing to draw when every corner lies on the far side of one target edge
// (a corner exactly at the width or height does not count as outside).
bool RejectEarly(const DIBVERTEX& q, int32_t w, int32_t h) {
    // A flag survives only while all four corners agree. A quad that misses the picture
    // diagonally, with no single edge separating them, is therefore not rejected here and is left
    // to the scan.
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
    // Both ends are inclusive: a quad over rows -5 to 20 in a clip of rows 0 to 479 leaves rows 0
    // to 20.
    clip.top = std::max(clip.top, top);
    clip.bottom = std::min(clip.bottom, bottom);
    // Leaving here keeps whatever an earlier quad put in the table, so a caller must not draw
    // after false.
    if (clip.left > clip.right || clip.top > clip.bottom) return false;
    CScanEdgeTable& table = GetScanEdgeTable();
    // The table is shared, so its rows are reset before this quad's edges go in. They must be
    // drawn before another quad is scanned.
    table.Reset(clip.top, clip.bottom);
    SCANEDGE* edge = table.Rows();
    for (int i = 0; i < 4; ++i) {
        // The mask wraps corner 3 back to 0, closing the outline as 0-1, 1-2, 2-3, 3-0. Each
        // corner brings its own source place and, when shaded, its brightness.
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
    // Borrowed from the source picture, which must outlive the sampler. w is also the row pitch in
    // pixels.
    const uint32_t* bits;
    int32_t w, h;

    // Does no range check: u >> 16 must be below w and v >> 16 below h.
    uint32_t At(uint32_t u, uint32_t v) const { return SampleAt<Anti>(bits, w, h, u, v); }
    uint32_t Clamped(int64_t u, int64_t v) const {
        // The last place still inside the picture: for w = 64 it is 64 * 65536 - 1, whose column
        // is 63. The clamp comes before the cast to 32 bits, where -1 would otherwise turn into
        // column 65535.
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
        // A row without a drawable span is skipped; otherwise span holds the inclusive pixel range
        // and the source place of its first pixel.
        if (!PrepareScanSpan(edge[r], clip, k, span)) continue;
        uint32_t* d = target.GetRow(r);
        const int32_t n = span.last - span.first + 1;
        int64_t b = 0, db = 0;
        // Brightness runs from ls at the row's unclipped left end. If the clip moves the first
        // pixel from -10 to 0, b starts ten steps in, so the shading does not slide with the clip.
        if constexpr (Shaded) {
            const SCANEDGE& e = edge[r];
            const int64_t len = static_cast<int64_t>(e.right) - e.left + 1;
            db = FixDiv((static_cast<int64_t>(e.rs) - e.ls) << 16, len);
            b = (static_cast<int64_t>(e.ls) << 16) + db * (span.first - e.left);
        }
        // The place moves linearly, so its extremes lie at the two ends and testing those covers
        // the whole span. With u = 0, a step of 0x8000 and a source 2 wide, four pixels end at
        // 0x18000, inside; a fifth would reach the limit 0x20000 and take the clamped loop.
        const int64_t uEnd = span.u + span.du * (n - 1), vEnd = span.v + span.dv * (n - 1);
        const bool inside = std::min(span.u, uEnd) >= 0 && std::max(span.u, uEnd) < limitU &&
                            std::min(span.v, vEnd) >= 0 && std::max(span.v, vEnd) < limitV;
        if (inside) {
            uint32_t u = static_cast<uint32_t>(span.u), v = static_cast<uint32_t>(span.v);
            // A negative step wraps to a large unsigned value, and adding it still steps back:
            // 0xFFFF8000 moves half a pixel to the left.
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
            // The running place is left unclamped and only the sample is clamped. A span that
            // starts outside the source thus enters it at the right pixel instead of being
            // shifted.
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

// Packed StretchBltBlend over every span: spans whose places stay inside the
// source go to the span kernel, the others are sampled with their places
// clamped, one pixel at a time.
template <bool Anti>
void BlendSpansPacked(const CDIBImage& source, CDIBImage& target, const SCANCLIP& clip, uint32_t color) {
    const Sampler<Anti> sampler{source.GetBits(), source.GetWidth(), source.GetHeight()};
    const pixelkernels::SpanSource view{source.GetBits(), source.GetWidth(), source.GetHeight()};
    // A picture blended onto itself changes its source as it goes: nothing is kept then.
    pixelkernels::StretchBlend blend(view, color, Anti, &source != &target);
    const int64_t limitU = static_cast<int64_t>(view.width) << 16, limitV = static_cast<int64_t>(view.height) << 16;
    SCANEDGE* edge = GetScanEdgeTable().Rows();
    for (int32_t r = clip.top; r <= clip.bottom; ++r) {
        SCANSPAN span;
        // The 1 matches what StretchBltBlend passes for its exact path, so both paths prepare
        // their spans alike.
        if (!PrepareScanSpan(edge[r], clip, 1, span)) continue;
        uint32_t* d = target.GetRow(r);
        const int32_t n = span.last - span.first + 1;
        const int64_t uEnd = span.u + span.du * (n - 1), vEnd = span.v + span.dv * (n - 1);
        // A mirrored quad steps backwards, so either end may hold the smaller place.
        const int64_t uMin = std::min(span.u, uEnd), uMax = std::max(span.u, uEnd);
        const int64_t vMin = std::min(span.v, vEnd), vMax = std::max(span.v, vEnd);
        if (uMin < 0 || uMax >= limitU || vMin < 0 || vMax >= limitV) {
            int64_t u = span.u, v = span.v;
            for (int32_t x = span.first; x <= span.last; ++x, u += span.du, v += span.dv) {
                BlendPacked(d + x, sampler.Clamped(u, v), color);
            }
            continue;
        }
        // The kernel gets the start of the row, not of the span, while the source place belongs to
        // pixel span.first.
        blend.Span(d, span.first, span.last, static_cast<uint32_t>(span.u), static_cast<uint32_t>(span.v),
                   static_cast<uint32_t>(span.du), static_cast<uint32_t>(span.dv));
    }
}

// Turns the run-time anti flag into a template argument, so the pixel loop does not test it.
// shades is read only when Shaded is true, which is why the unshaded callers may pass nullptr.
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

// The pointers are tested before target is dereferenced. Callers rely on this check before they
// dereference quad.
bool Drawable(const CDIBImage& source, const CDIBImage* target, const DIBVERTEX* quad) {
    return target && quad && !source.IsEmpty() && !target->IsEmpty();
}

}  // namespace

void CDIBImage::StretchBltCopy(CDIBImage* target, const DIBVERTEX* quad, bool anti) {
    TRACE("CDIBImage::StretchBltCopy");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (IsRectQuad(q)) {
        // Source corners are inclusive whole pixels: u from 0 to 31 is 32 wide. Only target corner
        // 0 is passed on, so the size comes from the source.
        Copy(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
             q.src[3].v - q.src[0].v + 1);
        return;
    }
    // Plain overwrite: transparent source pixels and their alpha are copied too, and the quad's
    // colour plays no part.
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
    // The two paths round differently. Opaque white over black with a white colour gives 252 in
    // the packed form (254 * 254 >> 8) and 255 in the exact one.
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
                            // BlendExact would also leave the target alone at source alpha 0; the
                            // test just saves the work.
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
        // The corner's z is its shade: 0 leaves the colour bright, 255 makes it black. The clamp
        // keeps the brightness within 0 to 255.
        const int32_t shade = std::clamp<int32_t>(q.pos[i].z, 0, 255);
        unshaded = unshaded && shade == 0;
        bright[i] = 255 - shade;
    }
    const uint32_t c = q.color;
    // A rectangle takes one colour for its whole area, darkened by corner 0 alone. Brightness 128
    // turns a channel of 200 into 200 * 128 >> 8 = 100; alpha is kept, so shading does not change
    // the opacity.
    if (IsRectQuad(q)) {
        const uint32_t b0 = static_cast<uint32_t>(bright[0]);
        const uint32_t dark = (c & 0xFF000000u) | Pack(Ch(c, 0) * b0 >> 8, Ch(c, 8) * b0 >> 8, Ch(c, 16) * b0 >> 8, 0);
        BltBlend(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
                 q.src[3].v - q.src[0].v + 1, dark);
        return;
    }
    // With no shade the colour goes through unchanged, whereas the shaded path would lower a
    // channel of 255 to 255 * 255 >> 8 = 254.
    if (unshaded) {
        StretchBltBlend(target, quad, anti);
        return;
    }
    // The colour darkened by the brightness at each pixel.
    auto shadeColor = [c](int32_t b) {
        // Clamped before it becomes unsigned, since a stepped value just below 0 would otherwise
        // turn huge.
        const uint32_t ub = static_cast<uint32_t>(std::clamp<int32_t>(b, 0, 255));
        return (c & 0xFF000000u) | Pack((Ch(c, 0) * ub >> 8) & 0xFF, (Ch(c, 8) * ub >> 8) & 0xFF,
                                        (Ch(c, 16) * ub >> 8) & 0xFF, 0);
    };
    // The colour changes from pixel to pixel, so this goes through DrawSpans and not through the
    // span kernel, which is built for one colour.
    if (IsMMXSupported()) {
        DrawQuad<true>(*this, *target, q, 1, anti, bright, [shadeColor](uint32_t* d, uint32_t s, int32_t b) {
            BlendPacked(d, s, shadeColor(b));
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
    // Tested ahead of the rectangle case, so neither BltFast nor the edge table is reached for a
    // quad that lies wholly off one side.
    if (RejectEarly(q, target->mWidth, target->mHeight)) return;
    if (IsRectQuad(q)) {
        BltFast(target, q.pos[0].x, q.pos[0].y, q.src[0].u, q.src[0].v, q.src[1].u - q.src[0].u + 1,
                q.src[3].v - q.src[0].v + 1, q.color);
        return;
    }
    // The colour's alpha is ignored and nothing is blended: each sample replaces the target pixel.
    // A factor of 128 takes a channel of 200 to 200 * 128 / 255 = 100. A white colour forces alpha
    // to 255, a black one writes opaque black.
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
    // There is no rectangle shortcut, so upright quads are scanned as well. &s points at the
    // lambda's own copy of the sample and is valid only during the call.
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
        // The transparency test must come before the XOR, or clear source pixels would invert the
        // target. The mask spares alpha: a blended 0xFF102030 is stored as 0xFFEFDFCF.
        DrawQuad<false>(*this, *target, q, 0, false, nullptr, [c](uint32_t* d, uint32_t s, int32_t) {
            if (Transparent(s)) return;
            *d = BlendPackedRaw(*d, s, c) ^ 0x00FFFFFFu;
        });
    } else {
        DrawQuad<false>(*this, *target, q, 0, false, nullptr, [c](uint32_t* d, uint32_t s, int32_t) {
            if (Transparent(s)) return;
            // The inversion follows even where BlendExact changes nothing, as with a colour of 0.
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
    // The source serves only as a mask: its alpha times the colour's alpha gives the weight, and
    // its B, G and R are ignored. Source alpha 128 under an opaque colour with red 200 puts 200 *
    // 128 / 255 = 100 on black.
    DrawQuad<false>(*this, *target, q, 0, false, nullptr,
                    [c](uint32_t* d, uint32_t s, int32_t) { OneBlendExact(d, s, c); });
}

void CDIBImage::StretchBltGrayBlend(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::StretchBltGrayBlend");
    if (!Drawable(*this, target, quad)) return;
    const DIBVERTEX& q = *quad;
    if (RejectEarly(q, target->mWidth, target->mHeight)) return;
    const uint32_t c = q.color;
    // The sample is reduced to one luminance and then tinted by the colour. Pure green gives 255 *
    // 0.59, cut to 150, so an opaque white colour paints a grey of 150. A colour of 0 leaves the
    // target as it is.
    DrawQuad<false>(*this, *target, q, 0, false, nullptr,
                    [c](uint32_t* d, uint32_t s, int32_t) { GrayBlendExact(d, s, c); });
}
