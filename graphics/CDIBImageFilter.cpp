/*
 * Replaces colours in the 32-bit picture at mpBits with local averages, taking mWidth pixels to a
 * row. Mozaiku flattens blocks straight in the picture, so a centred block averages some pixels
 * that its upper and left neighbours have already repainted. Befog smooths a private copy and
 * writes it back once all passes are done. Both return without a change when there are no pixels
 * or a dimension is not positive.
 */
#include "graphics/CDIBImage.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "graphics/FastMemCopy.h"
#include "core/Random.h"
#include "core/Trace.h"

// Whole-picture filters for the save thumbnails. Both change B, G and R only.

void CDIBImage::Mozaiku(int32_t size, bool noise, bool centred)
{
    TRACE("CDIBImage::Mozaiku");
    if (size < 1 || !mpBits || mWidth <= 0 || mHeight <= 0) return;
    // 64-bit arithmetic keeps i * a + a from overflowing for a size near the int32_t limit; such a
    // size simply gives one block over the whole picture.
    const int64_t w = mWidth, h = mHeight, a = size;
    const int64_t columns = w / a + (w % a ? 1 : 0);
    const int64_t rows = h / a + (h % a ? 1 : 0);
    // Centred blocks start half the remainder to the left and above, and grow by
    // as much, so they overlap their right and lower neighbours.
    const int64_t cx = centred ? (w % a) / 2 : 0;
    const int64_t cy = centred ? (h % a) / 2 : 0;
    uint32_t* bits = mpBits;
    for (int64_t i = 0; i < rows; ++i) {
        const int64_t top = std::max<int64_t>(0, i * a - cy);
        const int64_t bottom = std::min<int64_t>(h, i * a - cy + a + cy);
        for (int64_t j = 0; j < columns; ++j) {
            // Width 10 and size 4 give three columns and cx = 1, covering x 0-3, 3-7 and 7-9. cx
            // cancels out of the right edge, so only the left edge moves.
            const int64_t left = std::max<int64_t>(0, j * a - cx);
            const int64_t right = std::min<int64_t>(w, j * a - cx + a + cx);
            uint64_t sumB = 0, sumG = 0, sumR = 0, count = 0;
            for (int64_t y = top; y < bottom; ++y) {
                const uint32_t* p = bits + y * w;
                for (int64_t x = left; x < right; ++x) {
                    sumB += p[x] & 0xFF;
                    sumG += (p[x] >> 8) & 0xFF;
                    sumR += (p[x] >> 16) & 0xFF;
                }
                count += uint64_t(right - left);
            }
            if (count == 0) continue;
            int b = int(sumB / count), g = int(sumG / count), r = int(sumR / count);
            // One offset per channel serves the whole block, so it stays flat. A non-negative draw
            // gives -48 to 47, and the clamp keeps a channel from spilling into its neighbour when
            // packed.
            if (noise) {
                // Three draws, red first.
                r = std::clamp(r + keva::Random() % 96 - 48, 0, 255);
                g = std::clamp(g + keva::Random() % 96 - 48, 0, 255);
                b = std::clamp(b + keva::Random() % 96 - 48, 0, 255);
            }
            const uint32_t colour = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            for (int64_t y = top; y < bottom; ++y) {
                uint32_t* p = bits + y * w;
                for (int64_t x = left; x < right; ++x) p[x] = (p[x] & 0xFF000000u) | colour;
            }
        }
    }
}

void CDIBImage::Befog(int32_t passes)
{
    TRACE("CDIBImage::Befog");
    if (!mpBits || mWidth <= 0 || mHeight <= 0) return;
    const int w = mWidth, h = mHeight;
    const size_t count = size_t(w) * size_t(h);
    // If the allocation fails, the picture stays as it was.
    uint32_t* work = new (std::nothrow) uint32_t[count];
    if (!work) return;
    FastMemCopy(work, mpBits, count * 4);
    for (int32_t pass = 0; pass < passes; ++pass) {
        // In place: the window already sees this pass's values above and to the left.
        for (int y = 0; y < h; ++y) {
            const int y0 = std::max(0, y - 3), y1 = std::min(h - 1, y + 3);
            for (int x = 0; x < w; ++x) {
                const int x0 = std::max(0, x - 3), x1 = std::min(w - 1, x + 3);
                uint32_t sumB = 0, sumG = 0, sumR = 0;
                for (int yy = y0; yy <= y1; ++yy) {
                    const uint32_t* p = work + size_t(yy) * size_t(w);
                    for (int xx = x0; xx <= x1; ++xx) {
                        sumB += p[xx] & 0xFF;
                        sumG += (p[xx] >> 8) & 0xFF;
                        sumR += (p[xx] >> 16) & 0xFF;
                    }
                }
                // The clipped window holds 49 pixels well inside the picture but 16 in a corner;
                // dividing by the real count keeps the edges from darkening.
                const uint32_t n = uint32_t((y1 - y0 + 1) * (x1 - x0 + 1));
                uint32_t& px = work[size_t(y) * size_t(w) + size_t(x)];
                // Half window mean, half old value: a lone 255 among 48 zeros gives 255 / 49 = 5,
                // then (5 + 255) / 2 = 130.
                const uint32_t b = (sumB / n + (px & 0xFF)) / 2;
                const uint32_t g = (sumG / n + ((px >> 8) & 0xFF)) / 2;
                const uint32_t r = (sumR / n + ((px >> 16) & 0xFF)) / 2;
                px = (px & 0xFF000000u) | r << 16 | g << 8 | b;
            }
        }
    }
    FastMemCopy(mpBits, work, count * 4);
    delete[] work;
}
