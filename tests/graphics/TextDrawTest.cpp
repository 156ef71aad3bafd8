// Glyph text into memory images, checked pixel by pixel with the fake glyph
// source (platform/Font.h documents its glyphs), plus one real-font check.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "platform/Backends.h"
#include "platform/Font.h"
#include "core/GameConst.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/TestEnv.h"

using keva_test::ImageEquals;
using keva_test::Pixels;
using keva_test::RectIs;

namespace {

constexpr uint32_t kBlack = 0x00000000;
constexpr uint32_t kWhite = 0x00FFFFFF;  // alpha 0: glyph text ignores it

// A 16-pixel fake font: ascent 12; single-byte boxes 6 x 12 at pen + 1, double-byte 14 x 12.
class FakeText : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFakes.UseFakeGlyphs();
        ASSERT_TRUE(image.Create(48, 20));
        image.FillFull(kBlack);
        ASSERT_TRUE(image.BeginDrawString("fake", 16, 400, 0, 0, 0, 0));
    }
    void TearDown() override
    {
        image.EndDrawString();
        mFakes.Restore();
    }
    // The expectation: the picture as it is now, to be edited.
    std::vector<uint32_t> Now() const { return Pixels(image); }
    static void Box(std::vector<uint32_t>& px, int width, int x, int y, int w, int h, uint32_t ring, uint32_t inside)
    {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                px[size_t(y + r) * size_t(width) + size_t(x + c)] =
                    (r == 0 || c == 0 || r == h - 1 || c == w - 1) ? ring : inside;
    }
    static std::string Level(int g)
    {
        uint32_t code = 0xF040u + uint32_t(g);
        return std::string{char(code >> 8), char(code & 0xFF)};
    }
    static uint32_t Grey(uint32_t v) { return 0xFF000000u | v << 16 | v << 8 | v; }

    platform::FakeScope mFakes;
    CDIBImage image;
};

TEST_F(FakeText, GlyphLevelsBlendAtFourTimesPlus63)
{
    // White over black shows the strength itself in every channel.
    struct Case { int level; uint32_t expected; } cases[] = {
        {0, kBlack}, {1, Grey(67)}, {16, Grey(127)}, {47, Grey(251)}, {48, Grey(255)}, {64, Grey(255)},
    };
    for (const auto& c : cases) {
        image.FillFull(kBlack);
        image.DrawString(0, 0, kWhite, Level(c.level).c_str(), 0, 0);
        EXPECT_TRUE(RectIs(image, 1, 0, 14, 12, c.expected)) << "level " << c.level;
        EXPECT_TRUE(RectIs(image, 0, 0, 1, 20, kBlack)) << "level " << c.level;
        EXPECT_TRUE(RectIs(image, 0, 12, 48, 8, kBlack)) << "level " << c.level;
    }
    // Mixed colours: (c * A + d * (255 - A)) / 255 per channel, truncated; alpha 255.
    struct Mix { int level; uint32_t color, background, expected; } mixes[] = {
        {1, 0x001080C8, 0x80402064, 0xFF33397E},   // A = 67: R 51, G 57, B 126
        {47, 0x001080C8, 0x80402064, 0xFF107EC6},  // A = 251: R 16, G 126, B 198
        {48, 0x7F1080C8, 0x80402064, 0xFF1080C8},  // opaque: the colour, whatever its alpha
    };
    for (const auto& m : mixes) {
        image.FillFull(m.background);
        image.DrawString(0, 0, m.color, Level(m.level).c_str(), 0, 0);
        EXPECT_TRUE(RectIs(image, 1, 0, 14, 12, m.expected)) << "level " << m.level;
        EXPECT_TRUE(RectIs(image, 0, 0, 1, 20, m.background));
    }
}

TEST_F(FakeText, GlyphLandsAtOriginBelowTheLineTop)
{
    auto expected = Now();
    // Ring 32 -> 191, inside 64 -> 255; the box starts one column right of the pen.
    Box(expected, 48, 6, 3, 6, 12, Grey(191), Grey(255));
    Box(expected, 48, 14, 3, 6, 12, Grey(191), Grey(255));
    image.DrawString(5, 3, kWhite, "AB", 123, 456);
    EXPECT_TRUE(ImageEquals(image, expected));
}

TEST_F(FakeText, BlanksOnlyAdvance)
{
    auto before = Now();
    image.DrawString(0, 0, kWhite, " \x81\x40 ", 0, 0);
    EXPECT_TRUE(ImageEquals(image, before));
    // Space 8 + ideographic space 16: the box lands at 24 + 1.
    image.DrawString(0, 0, kWhite, " \x81\x40" "A", 0, 0);
    auto expected = before;
    Box(expected, 48, 25, 0, 6, 12, Grey(191), Grey(255));
    EXPECT_TRUE(ImageEquals(image, expected));
}

TEST_F(FakeText, CharacterWithoutBitmapAdvancesByItsCell)
{
    auto expected = Now();
    Box(expected, 48, 9, 0, 6, 12, Grey(191), Grey(255));
    image.DrawString(0, 0, kWhite, "\x7F" "A", 0, 0);
    EXPECT_TRUE(ImageEquals(image, expected));
}

TEST_F(FakeText, TextPastTheRightEdgeIsCutNotWrapped)
{
    auto expected = Now();
    // The first box spans columns 43 ... 48; the picture ends at 47, so its right
    // ring column is cut, and the rest of the text lies beyond.
    for (int r = 5; r < 17; ++r)
        for (int c = 43; c < 48; ++c)
            expected[size_t(r) * 48 + size_t(c)] = (r == 5 || r == 16 || c == 43) ? Grey(191) : Grey(255);
    image.DrawString(42, 5, kWhite, "AAAA", 0, 0);
    EXPECT_TRUE(ImageEquals(image, expected));
    EXPECT_TRUE(RectIs(image, 0, 0, 43, 20, kBlack));
}

TEST_F(FakeText, TextPastTheLeftAndTopEdgesShowsItsVisiblePart)
{
    auto expected = Now();
    // Box columns -3 ... 2 and rows -4 ... 7: the left ring column and top ring row are cut.
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c) expected[size_t(r) * 48 + size_t(c)] = (c == 2 || r == 7) ? Grey(191) : Grey(255);
    image.DrawString(-4, -4, kWhite, "A", 0, 0);
    EXPECT_TRUE(ImageEquals(image, expected));
}

TEST_F(FakeText, ShadowIsDrawnFirstAndTheTextOverIt)
{
    image.FillFull(0xFF808080);
    auto before = Now();
    image.DrawStringS(2, 2, 1, 1, kWhite, kBlack, "A", 0, 0);
    // Shadow box (4..9, 3..14): ring (128 * 64) / 255 = 32, inside 0.
    // Text box (3..8, 2..13): ring over grey (255 * 191 + 128 * 64) / 255 = 223,
    // ring over the shadow's inside 191, inside 255.
    struct Probe { int x, y; uint32_t expected; } probes[] = {
        {9, 3, Grey(32)}, {9, 14, Grey(32)}, {4, 14, Grey(32)}, {5, 10, Grey(255)},
        {3, 2, Grey(223)}, {8, 2, Grey(223)}, {3, 13, Grey(223)}, {8, 13, Grey(191)},
        {8, 4, Grey(191)}, {10, 3, 0xFF808080}, {2, 2, 0xFF808080},
    };
    auto px = Pixels(image);
    for (const auto& p : probes)
        EXPECT_EQ(keva_test::Hex(px[size_t(p.y) * 48 + size_t(p.x)]), keva_test::Hex(p.expected)) << p.x << "," << p.y;
    // Black is left only where the text does not cover.
    for (int y = 2; y < 14; ++y)
        for (int x = 3; x < 9; ++x) EXPECT_NE(px[size_t(y) * 48 + size_t(x)] & 0xFFFFFF, 0u) << x << "," << y;
    // Nothing outside the two boxes changed.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 48; ++x) {
            bool inText = x >= 3 && x <= 8 && y >= 2 && y <= 13;
            bool inShadow = x >= 4 && x <= 9 && y >= 3 && y <= 14;
            if (!inText && !inShadow) {
                EXPECT_EQ(px[size_t(y) * 48 + size_t(x)], before[size_t(y) * 48 + size_t(x)]);
            }
        }
}

TEST_F(FakeText, WholeStringDrawingUsesTheColourAlphaAndFullCoverage)
{
    // (d * (255 - a) + c * a) >> 8 per channel wherever a glyph touched, alpha 255.
    struct Case { uint32_t color, background, expected; } cases[] = {
        {0x000000C8, 0x80000064, 0xFF000063},  // alpha 0: d * 255 >> 8, one less than d
        {0x000000C8, 0x80000000, 0xFF000000},  // ... and 0 stays 0
        {0xFF0000C8, 0x80000064, 0xFF0000C7},  // opaque colour: c * 255 >> 8
        {0x80C864FF, 0x80326400, 0xFF7C637F},  // half: R (50*127+200*128)>>8, G (100*127+100*128)>>8, B (0+255*128)>>8
    };
    for (const auto& c : cases) {
        image.FillFull(c.background);
        auto expected = Now();
        // Every pixel of the box counts, whatever its grey level; two lines 16 apart.
        Box(expected, 48, 3, 2, 6, 12, c.expected, c.expected);
        Box(expected, 48, 3, 18, 6, 2, c.expected, c.expected);  // the second line, cut at the bottom
        image.DrawString2(2, 2, c.color, "A\r\nA");
        EXPECT_TRUE(ImageEquals(image, expected)) << keva_test::Hex(c.color);
    }
    // Level 1 counts as fully as level 64.
    image.FillFull(0x80000064);
    image.DrawString2(0, 0, 0x000000C8, Level(1).c_str());
    EXPECT_TRUE(RectIs(image, 1, 0, 14, 12, 0xFF000063));
    // An empty text draws nothing.
    auto before = Now();
    image.DrawString2(0, 0, kWhite, "");
    EXPECT_TRUE(ImageEquals(image, before));
}

TEST_F(FakeText, NothingIsDrawnWithoutASelectedFont)
{
    image.EndDrawString();
    EXPECT_EQ(image.GetDC()->font, nullptr);
    auto before = Now();
    image.DrawString(0, 0, kWhite, "AB", 0, 0);
    image.DrawStringS(0, 0, 1, 1, kWhite, kWhite, "AB", 0, 0);
    image.DrawString2(0, 0, 0xFFFFFFFF, "AB");
    EXPECT_TRUE(ImageEquals(image, before));
    image.EndDrawString();  // a second end is harmless

    CDIBImage fresh;
    ASSERT_TRUE(fresh.Create(8, 8));
    fresh.DrawString(0, 0, kWhite, "A", 0, 0);
    EXPECT_TRUE(RectIs(fresh, 0, 0, 8, 8, 0));
}

TEST_F(FakeText, SecondBeginDrawStringReplacesTheFirst)
{
    ASSERT_TRUE(image.BeginDrawString("fake", 24, 700, 1, 0, 0, 0));
    EXPECT_EQ(image.GetDC()->font->Metrics().height, 24);
    // A 24-pixel box: 10 x 18.
    auto expected = Now();
    Box(expected, 48, 1, 0, 10, 18, Grey(191), Grey(255));
    image.DrawString(0, 0, kWhite, "A", 0, 0);
    EXPECT_TRUE(ImageEquals(image, expected));
    // Ending it puts back what the picture held before any font: nothing.
    image.EndDrawString();
    EXPECT_EQ(image.GetDC()->font, nullptr);
}

TEST_F(FakeText, LeadByteBeforeTheEndEndsTheText)
{
    auto expected = Now();
    Box(expected, 48, 1, 0, 6, 12, Grey(191), Grey(255));
    // Exactly sized heap copies, so reading past the terminator would be caught.
    for (const std::string& text : {std::string("A\x82", 2), std::string("A\x82\0B", 4), std::string("A\xE0", 2)}) {
        std::unique_ptr<char[]> buf(new char[text.size() + 1]);
        std::memcpy(buf.get(), text.data(), text.size());
        buf[text.size()] = '\0';
        image.FillFull(kBlack);
        image.DrawString(0, 0, kWhite, buf.get(), 0, 0);
        EXPECT_TRUE(ImageEquals(image, expected));
        image.FillFull(kBlack);
        image.DrawString2(0, 0, 0xFFFFFFFF, buf.get());
        EXPECT_TRUE(RectIs(image, 7, 0, 41, 20, kBlack));
    }
    // A lead byte takes the next byte as its trail even when that is no valid
    // trail: "\x82 " is one double-byte box, 16 wide.
    image.FillFull(kBlack);
    auto wide = Now();
    Box(wide, 48, 1, 0, 14, 12, Grey(191), Grey(255));
    Box(wide, 48, 17, 0, 6, 12, Grey(191), Grey(255));
    image.DrawString(0, 0, kWhite, "\x82 A", 0, 0);
    EXPECT_TRUE(ImageEquals(image, wide));
}

TEST_F(FakeText, TextFarOutsideThePictureWritesNothing)
{
    image.FillFull(0x80123456);
    auto before = Now();
    struct Place { int x, y; } places[] = {
        {INT_MIN, INT_MIN}, {INT_MAX, 0}, {0, INT_MAX}, {INT_MAX - 3, INT_MAX - 3}, {-1000000, 2},
        {2, -1000000}, {48, 0}, {0, 20}, {-31, 0}, {0, -40},
    };
    const std::string longText(2000, 'A');
    for (const auto& p : places) {
        image.DrawString(p.x, p.y, kWhite, "AB\x88\xA0", 0, 0);
        image.DrawStringS(p.x, p.y, INT_MAX, INT_MIN, kWhite, kWhite, "AB", 0, 0);
        image.DrawString2(p.x, p.y, 0xFFFFFFFF, "AB\r\nCD");
        EXPECT_TRUE(ImageEquals(image, before)) << p.x << "," << p.y;
    }
    // A long text from far left reaches the picture only where its pen does.
    image.DrawString(INT_MIN, 0, kWhite, longText.c_str(), 0, 0);
    image.DrawString2(INT_MIN, 0, 0xFFFFFFFF, longText.c_str());
    EXPECT_TRUE(ImageEquals(image, before));
}

TEST_F(FakeText, EachCharacterIsRenderedOncePerFont)
{
    ASSERT_TRUE(image.BeginDrawString("fake", 19, 400, 0, 0, 0, 0));
    platform::Font* font = image.GetDC()->font.get();
    const int before = font->RenderedGlyphCount();
    image.DrawString(0, 0, kWhite, "ABAB", 0, 0);
    image.DrawStringS(0, 0, 1, 1, kWhite, kBlack, "BABA", 0, 0);
    image.DrawString2(0, 0, kWhite, "AB");
    EXPECT_EQ(font->RenderedGlyphCount(), before + 2);
}

TEST(SystemText, NoFontAtAllMakesBeginFailAndDrawNothing)
{
    std::string dir = keva_test::MakeTempDir("nofonts");
    keva_test::WriteFileBytes(dir + "/fonts.conf",
                              "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir + "/none</dir></fontconfig>\n");
    platform::FakeScope fakes;
    fakes.UseFontConfigFile(dir + "/fonts.conf");
    CDIBImage image;
    ASSERT_TRUE(image.Create(32, 32));
    EXPECT_FALSE(image.BeginDrawString(Sj("ＭＳ ゴシック").c_str(), -24, 400, 0, 0, 0, 0));
    image.DrawString(0, 0, kWhite, "AB", 0, 0);
    image.DrawStringS(0, 0, 1, 1, kWhite, kWhite, "AB", 0, 0);
    image.DrawString2(0, 0, 0xFFFFFFFF, "AB");
    EXPECT_TRUE(RectIs(image, 0, 0, 32, 32, 0));
    image.EndDrawString();
    fakes.Restore();
}

// A line of Japanese at 24 pixels (em) with IPA Gothic.
TEST(SystemText, JapaneseLineDrawsBoundedGlyphsWithFullWidthAdvance)
{
    const std::string line = Sj("日本語のテキスト");  // 8 full-width characters
    CDIBImage image;
    ASSERT_TRUE(image.Create(220, 40));
    image.FillFull(0xFF000000);
    ASSERT_TRUE(image.BeginDrawString(Sj("ＭＳ ゴシック").c_str(), -24, 400, 0, 0, 0, 0));
    EXPECT_EQ(image.GetDC()->font->FamilyName(), "IPAGothic");
    image.DrawString(10, 5, 0xFFFFFF, line.c_str(), 0, 0);
    auto px = Pixels(image);
    // Every touched pixel lies in the line box (8 x 24 wide, 26 high); every cell holds ink.
    std::vector<int> ink(8, 0);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 220; ++x) {
            if (px[size_t(y) * 220 + size_t(x)] == 0xFF000000) continue;
            ASSERT_GE(x, 10);
            ASSERT_LT(x, 10 + 8 * 24);
            ASSERT_GE(y, 5);
            ASSERT_LT(y, 5 + 26);
            ink[size_t((x - 10) / 24)]++;
        }
    for (int k = 0; k < 8; ++k) EXPECT_GT(ink[size_t(k)], 20) << "cell " << k;

    // The pen advances 24 per character: the second character drawn alone one
    // cell to the right gives the same pixels.
    CDIBImage alone;
    ASSERT_TRUE(alone.Create(220, 40));
    alone.FillFull(0xFF000000);
    ASSERT_TRUE(alone.BeginDrawString(Sj("ＭＳ ゴシック").c_str(), -24, 400, 0, 0, 0, 0));
    alone.DrawString(10 + 24, 5, 0xFFFFFF, line.substr(2).c_str(), 0, 0);
    auto px2 = Pixels(alone);
    for (int y = 0; y < 40; ++y)
        for (int x = 34; x < 220; ++x)
            ASSERT_EQ(px[size_t(y) * 220 + size_t(x)], px2[size_t(y) * 220 + size_t(x)]) << x << "," << y;

    // Latin letters advance half a cell: "A" then the same line at 12 further.
    CDIBImage mixed;
    ASSERT_TRUE(mixed.Create(220, 40));
    mixed.FillFull(0xFF000000);
    ASSERT_TRUE(mixed.BeginDrawString(Sj("ＭＳ ゴシック").c_str(), -24, 400, 0, 0, 0, 0));
    mixed.DrawString(10 - 12, 5, 0xFFFFFF, (" " + line).c_str(), 0, 0);
    EXPECT_TRUE(ImageEquals(mixed, px));
    image.EndDrawString();
    alone.EndDrawString();
    mixed.EndDrawString();
}

}  // namespace
