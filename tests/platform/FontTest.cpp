/*
 * Checks font metrics, glyph bitmaps, text layout and face lookup against two glyph sources. The
 * FakeSource tests draw plain boxes of known size and grey, so single bytes and pixel positions
 * can be compared exactly. The SystemFont tests go through fontconfig and need the IPA fonts
 * installed; they check families, sizes and bounds rather than whole bitmaps. In both, Request
 * describes the font, Font::Create returns a shared object or null, and the test reads the results
 * from it. The source has to be chosen before Create is called.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Backends.h"
#include "platform/Font.h"
#include "core/GameConst.h"
#include "tests/support/TestEnv.h"

namespace {

using platform::Font;
using platform::FontRequest;
using platform::GlyphOutline;

// A positive height asks for the whole cell, ascent plus descent, and a negative one for the em
// height. Weight 400 is regular and 700 is bold.
FontRequest Request(const char* faceUtf8, int height, int weight = 400)
{
    FontRequest r;
    r.face = Sj(faceUtf8);
    r.height = height;
    r.weight = weight;
    return r;
}

// Switches to the fake glyphs before the test body runs and back afterwards. gtest calls TearDown
// even when an ASSERT leaves the body early, so later tests get the real fonts again.
struct FakeSource : ::testing::Test {
    void SetUp() override { mFakes.UseFakeGlyphs(); }
    void TearDown() override { mFakes.Restore(); }
    platform::FakeScope mFakes;
};

TEST_F(FakeSource, MetricsFollowTheCellHeight)
{
    // A quarter of the height, rounded down, goes to the descent and the rest to the ascent: 7
    // gives 1 and 6. The fake ignores the sign, and height 0 counts as 16.
    struct Case { int height, ascent, descent, cell; } cases[] = {
        {16, 12, 4, 16}, {-16, 12, 4, 16}, {0, 12, 4, 16}, {24, 18, 6, 24}, {-7, 6, 1, 7},
    };
    for (const auto& c : cases) {
        auto font = Font::Create(Request("ＭＳ ゴシック", c.height));
        ASSERT_TRUE(font);
        EXPECT_TRUE(font->IsFake());
        EXPECT_EQ(font->Metrics().ascent, c.ascent) << c.height;
        EXPECT_EQ(font->Metrics().descent, c.descent) << c.height;
        EXPECT_EQ(font->Metrics().height, c.cell) << c.height;
    }
}

TEST_F(FakeSource, GlyphsHaveTheDocumentedShapes)
{
    auto font = Font::Create(Request("x", 16));
    ASSERT_TRUE(font);
    // A single-byte box: 6 x 12, ring 32, inside 64, rows padded to 8 bytes.
    const GlyphOutline& a = font->Glyph('A');
    // The box leaves one free column on each side of the cell, 1 + 6 + 1 = 8, and is as tall as
    // the ascent.
    EXPECT_EQ(a.cellIncX, 8);
    EXPECT_EQ(a.blackBoxX, 6);
    EXPECT_EQ(a.blackBoxY, 12);
    EXPECT_EQ(a.pitch, 8);
    EXPECT_EQ(a.originX, 1);
    EXPECT_EQ(a.originY, 12);
    ASSERT_EQ(a.bits.size(), 8u * 12u);
    EXPECT_EQ(a.bits[0], 32);
    EXPECT_EQ(a.bits[5], 32);
    EXPECT_EQ(a.bits[6], 0);  // padding
    EXPECT_EQ(a.bits[8 + 1], 64);
    EXPECT_EQ(a.bits[11 * 8 + 3], 32);
    // A double-byte box is a full cell wide.
    const GlyphOutline& kanji = font->Glyph(0x88A0);
    EXPECT_EQ(kanji.cellIncX, 16);
    EXPECT_EQ(kanji.blackBoxX, 14);
    EXPECT_EQ(kanji.pitch, 16);
    // Level glyphs carry one grey level throughout.
    const GlyphOutline& level = font->Glyph(0xF040 + 47);
    // The level is the distance of the code from 0xF040, here 47. A corner and an inner pixel both
    // show it, so this glyph has no ring.
    EXPECT_EQ(level.cellIncX, 16);
    EXPECT_EQ(level.bits[0], 47);
    EXPECT_EQ(level.bits[size_t(level.pitch) * 5 + 7], 47);
    // Blanks and DEL have no bitmap but advance.
    for (uint32_t code : {0x20u, 0x8140u, 0x7Fu}) {
        const GlyphOutline& g = font->Glyph(code);
        EXPECT_FALSE(g.HasBitmap()) << code;
        EXPECT_EQ(g.cellIncX, code < 0x100 ? 8 : 16) << code;
    }
}

TEST_F(FakeSource, EachCharacterIsRenderedOnce)
{
    auto font = Font::Create(Request("cache", 20));
    ASSERT_TRUE(font);
    // Equal requests share a font, which may already hold glyphs, so the test counts from here.
    // The four calls below use two distinct codes and add 2.
    int before = font->RenderedGlyphCount();
    font->Glyph('Q');
    font->Glyph('Q');
    font->Glyph(0x82A0);
    font->Glyph('Q');
    EXPECT_EQ(font->RenderedGlyphCount(), before + 2);
    // The same request shares the font and with it the cache.
    EXPECT_EQ(Font::Create(Request("cache", 20)).get(), font.get());
}

TEST_F(FakeSource, MeasureAndRenderLikeATextBox)
{
    auto font = Font::Create(Request("box", 16));
    ASSERT_TRUE(font);
    struct Case { std::string text; int width, height; } cases[] = {
        {"", 0, 0},
        {"AB", 16, 16},
        {"AB\r\nC", 16, 32},
        {"A\rB\nC", 8, 48},
        {"A\n", 8, 16},
        {"\x82\xA0" "A", 24, 16},
        {std::string("A\x82", 2), 8, 16},          // lead byte at the end
        {std::string("A\x82\0B", 4), 8, 16},       // lead byte before NUL
        {"&A", 8, 16},                               // mnemonic prefix: not drawn
        {"&&A", 16, 16},                             // "&&" draws one '&'
        {"A&", 8, 16},
        {"&\nA", 8, 32},
    };
    for (const auto& c : cases) {
        // Both start at -1, so an output left unwritten fails even for the empty text, where the
        // right answer is 0.
        int w = -1, h = -1;
        font->MeasureText(c.text, w, h);
        EXPECT_EQ(w, c.width) << c.text;
        EXPECT_EQ(h, c.height) << c.text;
    }
    // "A\nB" renders B's box on the second line, at its top-left + (1, 0).
    std::vector<uint8_t> pix(10 * 40, 0);
    font->RenderText("A\nB", pix.data(), 10, 40, 10);
    EXPECT_EQ(pix[0 * 10 + 0], 0);
    EXPECT_EQ(pix[0 * 10 + 1], 32);
    EXPECT_EQ(pix[1 * 10 + 2], 64);
    EXPECT_EQ(pix[16 * 10 + 1], 32);
    EXPECT_EQ(pix[12 * 10 + 1], 0);  // descent rows stay empty
    // "&B": B with an underline along its cell at the baseline row (12).
    std::vector<uint8_t> mn(10 * 16, 0);
    font->RenderText("&B", mn.data(), 10, 16, 10);
    // The underline covers the whole 8-pixel cell, including the free columns beside the box. Row
    // 12 is the first one below the box, which ends at row 11.
    for (int x = 0; x < 10; ++x) EXPECT_EQ(mn[12 * 10 + size_t(x)], x < 8 ? 64 : 0) << x;
    EXPECT_EQ(mn[0 * 10 + 1], 32);
    // A window of the text box: pixel (0, 0) is the box's (3, 16).
    std::vector<uint8_t> win(4 * 2, 0);
    font->RenderText("A\nB", win.data(), 4, 2, 4, 3, 16);
    EXPECT_EQ(win[0], 32);
    EXPECT_EQ(win[4 + 0], 64);
    // Rendering into a small picture writes nothing outside it.
    std::vector<uint8_t> small(3 * 3 + 3, 0xEE);
    // Three guard bytes follow the 3 x 3 picture. The text measures 32 x 32 pixels, so a missing
    // clip would overwrite their 0xEE.
    font->RenderText("AAAA\nAAAA", small.data(), 3, 3, 3);
    for (size_t k = 9; k < small.size(); ++k) EXPECT_EQ(small[k], 0xEE);
}

// ---------------------------------------------------------------------------
// The system source (IPA fonts from fonts-ipafont-gothic / -mincho)

TEST(SystemFont, WindowsJapaneseFacesMapToIpaFonts)
{
    ASSERT_FALSE(platform::FontAliasFile().empty());
    // Full-width and ASCII spellings lead to the same family; an unknown face and an empty name
    // both fall back to IPAGothic.
    struct Case { const char* face; const char* family; } cases[] = {
        {"ＭＳ ゴシック", "IPAGothic"},  {"MS Gothic", "IPAGothic"},   {"ＭＳ 明朝", "IPAMincho"},
        {"MS Mincho", "IPAMincho"},       {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"MS PGothic", "IPAPGothic"},
        {"ＭＳ Ｐ明朝", "IPAPMincho"},   {"MS PMincho", "IPAPMincho"},
        {"No Such Face 123", "IPAGothic"}, {"", "IPAGothic"},
    };
    for (const auto& c : cases) {
        auto font = Font::Create(Request(c.face, -24));
        ASSERT_TRUE(font) << c.face;
        EXPECT_FALSE(font->IsFake());
        EXPECT_EQ(font->FamilyName(), c.family) << c.face;
    }
}

TEST(SystemFont, HeightsFollowCellAndEmRules)
{
    // Negative: em height 24; IPA Gothic's ascent and descent scale from it.
    auto em = Font::Create(Request("ＭＳ ゴシック", -24));
    ASSERT_TRUE(em);
    EXPECT_EQ(em->Metrics().ascent, 21);
    EXPECT_EQ(em->Metrics().descent, 5);
    EXPECT_EQ(em->Metrics().height, 26);
    // Positive: the cell is exactly the request.
    for (int h : {12, 16, 24, 33}) {
        auto cell = Font::Create(Request("ＭＳ ゴシック", h));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->Metrics().height, h);
        EXPECT_EQ(cell->Metrics().ascent + cell->Metrics().descent, h);
    }
}

TEST(SystemFont, JapaneseGlyphAt24PixelsIsBoundedGrey)
{
    auto font = Font::Create(Request("ＭＳ ゴシック", -24));
    ASSERT_TRUE(font);
    const std::string text = Sj("あ漢");
    for (size_t i = 0; i < text.size(); i += 2) {
        // The casts to uint8_t matter, since bytes above 0x7F are negative where char is signed.
        // The first character is 0x82, 0xA0 and gives 0x82A0.
        uint32_t code = uint32_t(uint8_t(text[i])) * 256u + uint8_t(text[i + 1]);
        const GlyphOutline& g = font->Glyph(code);
        ASSERT_TRUE(g.HasBitmap());
        EXPECT_EQ(g.cellIncX, 24);
        EXPECT_EQ(g.pitch % 4, 0);
        EXPECT_GE(g.pitch, g.blackBoxX);
        EXPECT_GT(g.blackBoxX, 10);
        EXPECT_LE(g.blackBoxX, 24);
        EXPECT_GT(g.blackBoxY, 10);
        EXPECT_LE(g.originY, font->Metrics().ascent);
        EXPECT_LE(g.blackBoxY - g.originY, font->Metrics().descent);
        EXPECT_GE(g.originX, 0);
        EXPECT_LE(g.originX + g.blackBoxX, 24);
        int top = 0;
        for (uint8_t v : g.bits) {
            EXPECT_LE(v, 64);
            top = std::max<int>(top, v);
        }
        // Coverage runs from 0 to 64, not to 255. Requiring the maximum to be reached catches a
        // bitmap that is scaled too low or left empty.
        EXPECT_EQ(top, 64);
    }
    // Latin letters are half width in the fixed-pitch face; the space has no bitmap.
    EXPECT_EQ(font->Glyph('A').cellIncX, 12);
    EXPECT_FALSE(font->Glyph(' ').HasBitmap());
    EXPECT_EQ(font->Glyph(' ').cellIncX, 12);
    EXPECT_FALSE(font->Glyph(0x8140).HasBitmap());
    EXPECT_EQ(font->Glyph(0x8140).cellIncX, 24);
}

TEST(SystemFont, BoldWidensByOnePixel)
{
    auto regular = Font::Create(Request("ＭＳ ゴシック", -24, 400));
    auto bold = Font::Create(Request("ＭＳ ゴシック", -24, 700));
    ASSERT_TRUE(regular && bold);
    EXPECT_NE(regular.get(), bold.get());
    EXPECT_EQ(bold->Glyph('A').cellIncX, regular->Glyph('A').cellIncX + 1);
    EXPECT_GE(bold->Glyph('A').blackBoxX, regular->Glyph('A').blackBoxX);
}

TEST(SystemFont, CharacterWithoutGlyphOnlyAdvances)
{
    auto font = Font::Create(Request("ＭＳ ゴシック", -24));
    ASSERT_TRUE(font);
    // 0xF040 is in the user-defined area: no glyph in the font.
    const GlyphOutline& g = font->Glyph(0xF040);
    EXPECT_FALSE(g.HasBitmap());
    EXPECT_EQ(g.cellIncX, 24);
}

TEST(SystemFont, NoFontsAtAllGivesNoFont)
{
    std::string dir = keva_test::MakeTempDir("nofonts");
    // The configuration names a folder that the test does not create, so fontconfig finds no fonts
    // at all.
    keva_test::WriteFileBytes(dir + "/fonts.conf",
                              "<?xml version=\"1.0\"?>\n<fontconfig><dir>" + dir + "/none</dir></fontconfig>\n");
    platform::FakeScope fakes;
    fakes.UseFontConfigFile(dir + "/fonts.conf");
    EXPECT_FALSE(Font::Create(Request("ＭＳ ゴシック", -24)));
    EXPECT_FALSE(Font::Create(Request("", 16)));
    fakes.Restore();
    // The same request failed above, so this also shows that a failure is not remembered once the
    // real configuration is back.
    EXPECT_TRUE(Font::Create(Request("ＭＳ ゴシック", -24)));
}

}  // namespace
