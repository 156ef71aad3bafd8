// Rectangle blits (source rectangle copied one to one) and the per-pixel operations.
#include <algorithm>
#include <cstring>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBImagePixel.h"
#include "graphics/FastMemCopy.h"
#include "graphics/PixelKernels.h"
#include "core/Trace.h"

using namespace dibpixel;

namespace {

// A rectangle blit after clipping: target origin, source origin, size.
struct RectJob {
    // Valid only after ClipRect returned true; w and h are then at least 1.
    int32_t dx, dy, sx, sy, w, h;
};

// Clips (x, y, sx, sy, w, h) to the target's clip rectangle and, so that no
// read leaves the source, to the source picture as well.
bool ClipRect(const CDIBImage& source, const CDIBImage& target, int32_t x, int32_t y, int32_t sx, int32_t sy,
              int32_t width, int32_t height, RectJob& job) {
    // Checked first because the sizes of a released image are stale.
    if (source.IsEmpty() || target.IsEmpty()) return false;
    const SCANCLIP c = target.GetTargetClip();
    int64_t x0 = x, y0 = y, u0 = sx, v0 = sy;
    int64_t x1 = x0 + width - 1, y1 = y0 + height - 1;  // inclusive
    if (x1 < c.left || x0 > c.right || y1 < c.top || y0 > c.bottom) return false;
    if (x0 < c.left) {
        // The source start moves by as much as the target start, so the remaining pixels keep
        // their partners: x -5 with sx 0 becomes x 0 with source column 5.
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
        // Here the target start follows the source: sx -3 at x 10 becomes source column 0 at x 13.
        // The right end stays, so the width shrinks by 3.
        x0 -= u0;
        u0 = 0;
    }
    if (v0 < 0) {
        y0 -= v0;
        v0 = 0;
    }
    // Must come after both starts are final. With a source 100 wide, source column 0 and x 13, the
    // last target column is at most 112; a start past the source's edge gives x1 < x0.
    x1 = std::min<int64_t>(x1, x0 + (source.GetWidth() - 1 - u0));
    y1 = std::min<int64_t>(y1, y0 + (source.GetHeight() - 1 - v0));
    // Also catches widths or heights of zero or less and an empty clip rectangle.
    if (x1 < x0 || y1 < y0) return false;
    job = RectJob{static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(u0),
                  static_cast<int32_t>(v0), static_cast<int32_t>(x1 - x0 + 1), static_cast<int32_t>(y1 - y0 + 1)};
    return true;
}

}  // namespace

// ---- rectangle blits ----

void CDIBImage::Copy(CDIBImage* target, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t width,
                     int32_t height) {
    TRACE("CDIBImage::Copy");
    RectJob j;
    if (!target || !ClipRect(*this, *target, x, y, sx, sy, width, height, j)) return;
    // Pitches in pixels; source and target may differ in width.
    const int32_t sp = mWidth, dp = target->mWidth;
    const uint32_t* s = mpBits + static_cast<int64_t>(j.sy) * sp + j.sx;
    uint32_t* d = target->mpBits + static_cast<int64_t>(j.dy) * dp + j.dx;
    if (target == this) {
        // Copying within one picture: rows may overlap, so move them in a safe order.
        if (d > s) {
            // The target lies later in memory, so the last row goes first; otherwise a row could
            // be overwritten before it is read. memmove covers overlap within a single row.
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
    // Size comes from the source corners, inclusive, so u from 80 to 719 means 640 columns. Of the
    // target positions only the top-left corner is used, hence nothing is scaled.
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
    const pixelkernels::RectRows rows{d, dp, s, sp, j.w, j.h};
    if (IsMMXSupported())
        pixelkernels::BltBlendRows(rows, color);
    else
        pixelkernels::BltBlendRowsExact(rows, color);
}

void CDIBImage::BltBlend(CDIBImage* target, const DIBVERTEX* quad) {
    TRACE("CDIBImage::BltBlend");
    if (!quad) return;
    const DIBVERTEX& q = *quad;
    // As in the quad Copy, the size is taken from the source corners; the quad's colour becomes
    // the modulation colour.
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
    const pixelkernels::RectRows rows{d, dp, s, sp, j.w, j.h};
    if (IsMMXSupported())
        pixelkernels::BltFastRows(rows, color);
    else
        pixelkernels::BltFastRowsExact(rows, color);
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
        BlendPacked(target, *source, color);
    } else {
        BlendExact(target, *source, color);
    }
}

void CDIBImage::XorBlendPixel(uint32_t* target, const uint32_t* source, uint32_t color) {
    // Tested here as well because the inversion below would otherwise still hit the target when
    // the blend skips a transparent source. The inversion leaves alpha alone: 0xFF102030 becomes
    // 0xFFEFDFCF.
    if (Transparent(*source)) return;
    BlendPixel(target, source, color);
    *target ^= 0x00FFFFFFu;
}

// Virtual, unlike the neighbouring pixel operations, so a derived image can replace it. It does
// not ask for the packed path.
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
    // Only the low eight bits of each factor are used, so 256 acts as 0.
    return ModulateExact(pixel, static_cast<uint32_t>(r) & 0xFF, static_cast<uint32_t>(g) & 0xFF,
                         static_cast<uint32_t>(b) & 0xFF);
}

uint32_t CDIBImage::GetBilinearPixel(uint32_t u, uint32_t v, int32_t column, int32_t row) const {
    if (!mpBits || column < 0 || row < 0 || column >= mWidth - 1 || row >= mHeight - 1) {
        // No right or lower neighbour: the nearest pixel (clamped into the picture).
        if (!mpBits) return 0;
        // Create refuses sizes below 1, so with a picture present the upper limit is at least 0,
        // as std::clamp requires.
        column = std::clamp(column, 0, mWidth - 1);
        row = std::clamp(row, 0, mHeight - 1);
        return mpBits[static_cast<int64_t>(row) * mWidth + column];
    }
    // The width is passed as the pitch, which leads from a pixel to the one below it.
    return Bilinear(mpBits + static_cast<int64_t>(row) * mWidth + column, mWidth, u, v);
}
