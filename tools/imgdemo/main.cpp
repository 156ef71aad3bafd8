// imgdemo: draws a generated sprite over a checkerboard with the engine's blits
// (1:1, scaled nearest and bilinear, turned, half alpha, tinted) and writes the
// picture as a PNG for a person to look at.
//
//   imgdemo [out.png]      (default imgdemo.png)
#include <png.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "graphics/CDIBImage.h"

namespace {

// A round figure with a soft rim, a face-like pattern and a transparent outside.
void MakeSprite(CDIBImage& s, int size) {
    s.Create(size, size);
    const double c = (size - 1) / 2.0, radius = size * 0.45, rim = 6.0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double dx = x - c, dy = y - c, d = std::sqrt(dx * dx + dy * dy);
            double a = d <= radius - rim ? 1.0 : d >= radius ? 0.0 : (radius - d) / rim;
            uint32_t r = static_cast<uint32_t>(255 * x / size), g = static_cast<uint32_t>(255 * y / size), b = 200;
            // Two eyes and a mouth, and a white diagonal stripe to show the sampling.
            const bool eye = std::hypot(dx + size * 0.15, dy + size * 0.1) < size * 0.06 ||
                             std::hypot(dx - size * 0.15, dy + size * 0.1) < size * 0.06;
            const bool mouth = dy > size * 0.12 && dy < size * 0.18 && std::fabs(dx) < size * 0.18;
            if (eye || mouth) r = g = b = 20;
            if (std::abs(x - y) < 2) r = g = b = 255;
            const uint32_t alpha = static_cast<uint32_t>(a * 255 + 0.5);
            s.GetRow(y)[x] = (alpha << 24) | (r << 16) | (g << 8) | b;
        }
    }
}

void Checkerboard(CDIBImage& img, int cell) {
    for (int y = 0; y < img.GetHeight(); ++y)
        for (int x = 0; x < img.GetWidth(); ++x)
            img.GetRow(y)[x] = ((x / cell + y / cell) & 1) ? 0xFFB0B0B0u : 0xFF707070u;
}

// The picture turned by `degrees` about (cx, cy) at `scale`.
DIBVERTEX Turned(const CDIBImage& s, double cx, double cy, double degrees, double scale, uint32_t color) {
    DIBVERTEX q{};
    const double a = degrees * M_PI / 180, co = std::cos(a), si = std::sin(a);
    const double hw = s.GetWidth() * scale / 2, hh = s.GetHeight() * scale / 2;
    const double px[4] = {-hw, hw, hw, -hw}, py[4] = {-hh, -hh, hh, hh};
    const int u[4] = {0, s.GetWidth() - 1, s.GetWidth() - 1, 0}, v[4] = {0, 0, s.GetHeight() - 1, s.GetHeight() - 1};
    for (int i = 0; i < 4; ++i) {
        q.pos[i] = {DibCoord(std::lround(cx + px[i] * co - py[i] * si)),
                    DibCoord(std::lround(cy + px[i] * si + py[i] * co)), 0};
        q.src[i] = {static_cast<int16_t>(u[i]), static_cast<int16_t>(v[i])};
    }
    q.color = color;
    return q;
}

bool WritePng(const char* path, const CDIBImage& img) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, img.GetWidth(), img.GetHeight(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<size_t>(img.GetWidth()) * 3);
    for (int y = 0; y < img.GetHeight(); ++y) {
        const uint32_t* p = img.GetRow(y);
        for (int x = 0; x < img.GetWidth(); ++x) {
            row[x * 3 + 0] = static_cast<png_byte>(p[x] >> 16);
            row[x * 3 + 1] = static_cast<png_byte>(p[x] >> 8);
            row[x * 3 + 2] = static_cast<png_byte>(p[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* out = argc > 1 ? argv[1] : "imgdemo.png";
    CDIBImage page, sprite;
    if (!page.Create(800, 600)) return 1;
    Checkerboard(page, 16);
    MakeSprite(sprite, 96);

    DIBVERTEX q;
    // Top row: 1:1, half alpha, tinted.
    sprite.BltBlend(&page, 24, 24, 0, 0, 96, 96, 0xFFFFFFFF);
    sprite.BltBlend(&page, 136, 24, 0, 0, 96, 96, 0x80FFFFFF);
    sprite.BltBlend(&page, 248, 24, 0, 0, 96, 96, 0xFFFF8040);
    // Scaled 2.5x: nearest, then bilinear.
    sprite.SetStretchVertex(&q, 24, 140, 240, 240, 0xFFFFFFFF);
    sprite.StretchBltBlend(&page, &q, false);
    sprite.SetStretchVertex(&q, 280, 140, 240, 240, 0xFFFFFFFF);
    sprite.StretchBltBlend(&page, &q, true);
    // Shrunk to 0.5x, bilinear.
    sprite.SetStretchVertex(&q, 360, 48, 48, 48, 0xFFFFFFFF);
    sprite.StretchBltBlend(&page, &q, true);
    // Turned 30 degrees at 1.5x: nearest, then bilinear; and a turned additive copy.
    q = Turned(sprite, 640, 120, 30, 1.5, 0xFFFFFFFF);
    sprite.StretchBltBlend(&page, &q, false);
    q = Turned(sprite, 640, 300, 30, 1.5, 0xFFFFFFFF);
    sprite.StretchBltBlend(&page, &q, true);
    q = Turned(sprite, 130, 490, -20, 1.2, 0xFFFFFFFF);
    sprite.StretchBltAddBlend(&page, &q);
    q = Turned(sprite, 330, 490, 45, 1.2, 0xFFFFFFFF);
    sprite.StretchBltGrayBlend(&page, &q);
    // Opaque modulated copy, half bright, and a rim of quads clipped at the right and bottom edges.
    q = Turned(sprite, 520, 490, 10, 1.2, 0xFF808080);
    sprite.StretchBltFast(&page, &q, true);
    q = Turned(sprite, 790, 590, 15, 1.5, 0xFFFFFFFF);
    sprite.StretchBltBlend(&page, &q, true);

    if (!WritePng(out, page)) {
        std::fprintf(stderr, "imgdemo: cannot write %s\n", out);
        return 1;
    }
    std::printf("wrote %s\n", out);
    return 0;
}
