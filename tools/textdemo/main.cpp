// textdemo: draws a page of sample text with the engine's glyph drawing and
// writes it as a PNG, for a person to look at.
//
//   textdemo [out.png]        (default: textdemo.png)
//
// Japanese and Latin lines with drop shadows in the Windows faces the game asks
// for (mapped to the IPA fonts), bold, both heights conventions, and the
// whole-string drawing with a line break.
#include <png.h>

#include <cstdio>
#include <string>

#include "graphics/CDIBImage.h"
#include "core/GameConst.h"

namespace {

bool WritePng(CDIBImage& image, const std::string& path)
{
    image.FillAlpha(255);
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = png_uint_32(image.GetWidth());
    out.height = png_uint_32(image.GetHeight());
    out.format = PNG_FORMAT_BGRA;  // the picture's own byte order
    int ok = png_image_write_to_file(&out, path.c_str(), 0, image.GetBits(), image.GetWidth() * 4, nullptr);
    if (!ok) std::fprintf(stderr, "textdemo: %s: %s\n", path.c_str(), out.message);
    return ok != 0;
}

void Background(CDIBImage& image)
{
    // A vertical gradient from dark blue to teal, with a light panel for the last rows.
    for (int y = 0; y < image.GetHeight(); ++y) {
        uint32_t t = uint32_t(y * 255 / (image.GetHeight() - 1));
        uint32_t r = 16 + t / 10, g = 24 + t / 3, b = 64 + t / 4;
        uint32_t* row = image.GetRow(y);
        for (int x = 0; x < image.GetWidth(); ++x) row[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
    image.FillBox(0xFFE8E4D8, 20, 318, 680, 100);
}

struct Line {
    const char* face;
    int height, weight;
    int x, y;
    uint32_t color, shadow;
    const char* text;  // UTF-8
};

}  // namespace

int main(int argc, char** argv)
{
    const std::string path = argc > 1 ? argv[1] : "textdemo.png";
    CDIBImage image;
    if (!image.Create(720, 440)) return 1;
    Background(image);

    const Line lines[] = {
        {"ＭＳ ゴシック", -28, 400, 24, 16, 0xFFFFFF, 0x000000, "ソラメルカへようこそ。日本語のテキスト"},
        {"ＭＳ ゴシック", -20, 400, 24, 60, 0xFFFFFF, 0x202020, "The quick brown fox jumps over the lazy dog. 0123456789"},
        {"ＭＳ 明朝", -26, 400, 24, 96, 0xFFF0A0, 0x301800, "明朝体：春はあけぼの。やうやう白くなりゆく山ぎは"},
        {"ＭＳ Ｐゴシック", -22, 400, 24, 140, 0xA0E0FF, 0x000030, "Ｐゴシック：プロポーショナル Proportional WAVE"},
        {"MS Gothic", -22, 700, 24, 180, 0xFFFFFF, 0x600000, "太字（ウェイト700）Bold text ！？「」…"},
        {"MS PMincho", 30, 400, 24, 218, 0xFFFFFF, 0x000000, "高さ正のセル30px：漢字かなカナ ABC abc"},
        {"ＭＳ ゴシック", -12, 400, 24, 262, 0xFFFFFF, 0x000000, "12px 小さな文字：メッセージウィンドウの名前欄やボタンの説明に使う大きさです。"},
        {"ＭＳ ゴシック", -16, 400, 24, 286, 0xFFFFFF, 0x000000, "16px 半角ｶﾀｶﾅ ｱｲｳｴｵ と全角スペース「　」と半角「 」"},
    };
    for (const Line& l : lines) {
        if (!image.BeginDrawString(Sj(l.face).c_str(), l.height, l.weight, 0, 0, 0, 0)) {
            std::fprintf(stderr, "textdemo: no font could be found\n");
            return 1;
        }
        image.DrawStringS(l.x, l.y, 2, 2, l.color, l.shadow, Sj(l.text).c_str(), 0, 0);
        image.EndDrawString();
    }

    // The whole-string path: line breaks honoured, colour alpha as strength.
    image.BeginDrawString(Sj("ＭＳ ゴシック").c_str(), -20, 400, 0, 0, 0, 0);
    image.DrawString2(36, 326, 0xFF203060, Sj("DrawString2：一行目のテキスト\r\n二行目（改行あり）").c_str());
    image.DrawString2(400, 326, 0x80A02020, Sj("半分の強さ（アルファ128）").c_str());
    image.EndDrawString();
    image.BeginDrawString(Sj("ＭＳ 明朝").c_str(), -20, 400, 0, 1, 0, 0);
    image.DrawString2(400, 360, 0xFF000000, Sj("下線つき Underlined").c_str());
    image.EndDrawString();
    image.BeginDrawString(Sj("ＭＳ ゴシック").c_str(), -20, 400, 0, 0, 0, 0);
    image.DrawString(36, 384, 0x103010, Sj("DrawString（影なし）：glyph by glyph").c_str(), 0, 0);
    image.EndDrawString();

    if (!WritePng(image, path)) return 1;
    std::printf("%s\n", path.c_str());
    return 0;
}
