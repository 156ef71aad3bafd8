// What the message window draws: a character's box in the text image (frame
// pixels, shadowed glyph or icon, then the transparency rule), the window
// image, one real-font frame of Japanese text with a name plate, and the fonts
// kept selected while a page is typed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "tests/game/MesWndRig.h"
#include "tests/support/ExpectedPicture.h"

namespace {

using keva_test::ExactPixels;
using keva_test::MesWndRig;

// A small frame of vertical stripes, so that "the frame pixel under it" matters.
constexpr int kSmallW = 48, kSmallH = 24;
constexpr uint32_t kStripeA = 0xFF204060, kStripeB = 0xFF604020;
uint32_t Stripe(int x) { return (x % 2) ? kStripeB : kStripeA; }

MesWndRig::Options SmallFrame()
{
    MesWndRig::Options o;
    o.frameW = kSmallW;
    o.frameH = kSmallH;
    o.frame.resize(size_t(kSmallW) * kSmallH);
    for (int y = 0; y < kSmallH; ++y)
        for (int x = 0; x < kSmallW; ++x) o.frame[size_t(y) * kSmallW + x] = Stripe(x);
    return o;
}

// Text rectangle (2, 2) - (41, 21) of the small frame, characters 8 high.
void UseSmallLayout()
{
    MesWndLayout& l = CDIBMesWnd::sLayout;
    l.nTextLeft = 2;
    l.nTextTop = 2;
    l.nTextRight = 41;
    l.nTextBottom = 21;
    l.nTextSize = 8;
    l.nLineGap = 1;
    l.nCharGap = 1;
}

uint32_t Blend(uint32_t c, uint32_t d, uint32_t a)
{
    uint32_t out = 0xFF000000u;
    for (int s = 0; s <= 16; s += 8) out |= ((((c >> s) & 255) * a + ((d >> s) & 255) * (255 - a)) / 255) << s;
    return out;
}

// The fake glyph source's two-byte character of height 8: a 6 x 6 box one pixel
// right of the pen, ring at level 32 (strength 191), inside 64 (opaque).
int FakeGlyphAlpha(int64_t x, int64_t y)
{
    if (x < 1 || x > 6 || y < 0 || y > 5) return 0;
    return (x == 1 || x == 6 || y == 0 || y == 5) ? 191 : 255;
}

// Expected text-image pixel at (x, y) of a two-byte character drawn at the
// text image's (tx, ty) over the stripes, with or without its shadow (2, 2).
uint32_t ExpectedChar(int x, int y, int tx, int ty, uint32_t color, uint32_t shadow, bool withShadow)
{
    if (x < tx || y < ty || x >= tx + 10 || y >= ty + 10) return 0;  // the 10 x 10 box
    const uint32_t frame = Stripe(x + 2);                            // text rectangle left = 2
    uint32_t p = frame;
    if (withShadow)
        if (int a = FakeGlyphAlpha(x - tx - 2, y - ty - 2)) p = Blend(shadow, p, uint32_t(a));
    if (int a = FakeGlyphAlpha(x - tx, y - ty)) p = Blend(color, p, uint32_t(a));
    return ((p ^ frame) & 0xFFFFFF) == 0 ? 0 : (p | 0xFF000000u);
}

void SetTextColors(MesWndRig& rig, uint32_t color, uint32_t shadowColor, bool shadow)
{
    MESTEXTLAYOUT layout = rig.wnd->GetTextBuffer()->GetLayout();
    layout.nColor = color;
    layout.nShadowColor = shadowColor;
    layout.bShadow = shadow ? 1 : 0;
    rig.wnd->GetTextBuffer()->SetLayout(layout);
}

void Type(MesWndRig& rig, const std::string& text, uint32_t color, uint32_t shadowColor, bool shadow)
{
    SetTextColors(rig, color, shadowColor, shadow);
    rig.save.mConfig.nMesSpeed = 255;
    rig.Say(text);
    rig.Frame();
}

TEST(MesWndPixels, CharacterBoxKeepsOnlyTheTextOverTheFrame)
{
    ExactPixels exact;
    MesWndRig rig("charbox", SmallFrame());
    UseSmallLayout();
    ASSERT_TRUE(rig.MakeOpen());
    Type(rig, Sj("あ"), 0xFFFFFFFF, 0xFF010101, true);
    const CDIBImage* text = rig.wnd->GetTextImage(0);
    ASSERT_EQ(text->GetWidth(), 40);
    ASSERT_EQ(text->GetHeight(), 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(text->GetRow(y)[x], ExpectedChar(x, y, 0, 0, 0xFFFFFFFF, 0xFF010101, true)) << x << "," << y;
    // By hand: the glyph's ring over stripe A; the inside; a shadow pixel; the box
    // corner the glyph does not reach.
    EXPECT_EQ(text->GetRow(0)[2], 0xFFC7CFD7u);
    EXPECT_EQ(text->GetRow(2)[2], 0xFFFFFFFFu);
    EXPECT_EQ(text->GetRow(6)[6], 0xFF010101u);
    EXPECT_EQ(text->GetRow(9)[0], 0u);

    // The window image: the frame, and the text blended over it at the rectangle.
    const CDIBImage* wnd = rig.wnd->GetWndImage();
    for (int y = 0; y < kSmallH; ++y)
        for (int x = 0; x < kSmallW; ++x) {
            const bool inText = x >= 2 && x < 42 && y >= 2 && y < 22;
            const uint32_t t = inText ? text->GetRow(y - 2)[x - 2] : 0;
            ASSERT_EQ(wnd->GetRow(y)[x], t ? t : Stripe(x)) << x << "," << y;
        }
}

// The rule compares colours only: a glyph pixel of the frame's own colour turns
// transparent although it was drawn.
TEST(MesWndPixels, TextOfTheFrameColourVanishesWhereItMatches)
{
    ExactPixels exact;
    MesWndRig rig("framecolor", SmallFrame());
    UseSmallLayout();
    ASSERT_TRUE(rig.MakeOpen());
    Type(rig, Sj("あい"), kStripeA, 0, false);
    const CDIBImage* text = rig.wnd->GetTextImage(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 19; ++x) {
            // The second character's box (from x = 9) covers the first one's last column.
            const uint32_t want = x < 9 ? ExpectedChar(x, y, 0, 0, kStripeA, 0, false)
                                        : ExpectedChar(x, y, 9, 0, kStripeA, 0, false);
            ASSERT_EQ(text->GetRow(y)[x], want) << x << "," << y;
        }
    EXPECT_EQ(text->GetRow(2)[2], 0u);           // inside over stripe A: same colour
    EXPECT_EQ(text->GetRow(2)[3], kStripeA);     // inside over stripe B: opaque
}

// A character's box takes back the frame over the edge of the one before it
// (here its shadow, the characters drawn close): the window shows the text
// image as it is, whether the characters came in one frame or one by one.
TEST(MesWndPixels, TypedTextLooksTheSameWhicheverFramesItCameIn)
{
    ExactPixels exact;
    std::vector<std::vector<uint32_t>> windows;
    for (const int32_t speed : {255, 128, 0}) {
        SCOPED_TRACE(speed);
        MesWndRig rig("typedlook", SmallFrame());
        UseSmallLayout();
        CDIBMesWnd::sLayout.nCharGap = -3;
        ASSERT_TRUE(rig.MakeOpen());
        SetTextColors(rig, 0xFFFFFFFF, 0xFF010101, true);
        rig.save.mConfig.nMesSpeed = speed;
        rig.Say(Sj("あいう"));
        for (int i = 0; i < 20; ++i) rig.Frame();
        ASSERT_EQ(rig.wnd->GetDrawCount(), 3);
        const CDIBImage* text = rig.wnd->GetTextImage(0);
        const CDIBImage* wnd = rig.wnd->GetWndImage();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < kSmallH; ++y)
            for (int x = 0; x < kSmallW; ++x) {
                const bool inText = x >= 2 && x < 42 && y >= 2 && y < 22;
                const uint32_t t = inText ? text->GetRow(y - 2)[x - 2] : 0;
                ASSERT_EQ(wnd->GetRow(y)[x], t ? t : Stripe(x)) << x << "," << y;
                pixels.push_back(wnd->GetRow(y)[x]);
            }
        windows.push_back(pixels);
    }
    EXPECT_EQ(windows[1], windows[0]);
    EXPECT_EQ(windows[2], windows[0]);
}

TEST(MesWndPixels, IconsComeFromTheIconSpriteWithTheirShadow)
{
    ExactPixels exact;
    MesWndRig rig("icons", SmallFrame());
    UseSmallLayout();
    ASSERT_TRUE(rig.MakeOpen());
    MESTEXTLAYOUT layout = rig.wnd->GetTextBuffer()->GetLayout();
    layout.bShadow = 0;
    rig.wnd->GetTextBuffer()->SetLayout(layout);
    rig.save.mConfig.nMesSpeed = 255;
    // Icon 2 (element 1), then an icon past the sprite's three: drawn as nothing.
    rig.Message({MESCODE_CLEAR, 101, 105, MESCODE_CLICK});
    rig.Frame();
    const CDIBImage* text = rig.wnd->GetTextImage(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool icon = x >= 1 && x <= 8 && y >= 1 && y <= 8;  // 8 x 8 at (1, 1)
            ASSERT_EQ(text->GetRow(y)[x], icon ? keva_test::IconColor(1) : 0u) << x << "," << y;
        }
    // With the shadow: a copy 2 right and 2 down under it, in the shadow colour.
    layout.bShadow = 1;
    layout.nShadowColor = 0xFF000000;
    rig.wnd->GetTextBuffer()->SetLayout(layout);
    rig.Frame({VK_RETURN});
    rig.Message({MESCODE_CLEAR, 100});
    rig.Frame();
    EXPECT_EQ(text->GetRow(1)[1], keva_test::IconColor(0));
    EXPECT_EQ(text->GetRow(10)[10], 0xFF000000u);
    EXPECT_EQ(text->GetRow(1)[9], 0u);
}

TEST(MesWndPixels, WithoutTheIconSpriteIconsAreNotDrawn)
{
    MesWndRig::Options o = SmallFrame();
    o.iconSprite = false;
    MesWndRig rig("noicons", o);
    UseSmallLayout();
    ASSERT_TRUE(rig.MakeOpen());
    EXPECT_TRUE(rig.mBoxes.shown.empty());  // not an error
    rig.save.mConfig.nMesSpeed = 255;
    rig.wnd->AddOutFunc(MESCODE_CLEAR);
    rig.wnd->AddOutFunc(100);
    rig.wnd->AddOutString("\x01");  // a lone icon byte: icon 0, no icon
    rig.wnd->OutStart(-1);
    rig.Frame();
    EXPECT_FALSE(rig.wnd->IsBusy());
    const CDIBImage* text = rig.wnd->GetTextImage(0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(text->GetRow(y)[x], 0u) << x << "," << y;
}

// A frame of the open window over a page, with the real font: looked at once
// and kept as the expected picture.
TEST(MesWndPixels, JapaneseTextWithANamePlate)
{
    ExactPixels exact;
    MesWndRig::Options o;
    o.fakeGlyphs = false;
    o.frame.resize(size_t(keva_test::kFrameW) * keva_test::kFrameH);
    for (int y = 0; y < keva_test::kFrameH; ++y)
        for (int x = 0; x < keva_test::kFrameW; ++x) {
            const bool rim = x < 3 || y < 3 || x >= keva_test::kFrameW - 3 || y >= keva_test::kFrameH - 3;
            const uint32_t shade = uint32_t(0x30 + y / 4);
            o.frame[size_t(y) * keva_test::kFrameW + x] = rim ? 0xFFC0C8E0 : (0xE0000000u | shade << 16 | shade << 8 | 0x60);
        }
    MesWndRig rig("japanese", o);
    ASSERT_TRUE(rig.MakeOpen());
    MESTEXTLAYOUT layout = rig.wnd->GetTextBuffer()->GetLayout();
    layout.bShadow = 1;
    layout.bKinsoku = 1;
    layout.bTextDown = 1;
    rig.wnd->GetTextBuffer()->SetLayout(layout);
    ASSERT_TRUE(rig.wnd->SetOutNameNo(1));
    Type(rig, Sj("「ねえ、見て。窓の外に雪が降っているよ。今年はじめての雪だね。"
                 "明日の朝には、きっと街じゅうが真っ白になっているはずだよ」"),
         0xFFFFFFFF, 0xFF010101, true);
    ASSERT_TRUE(rig.wnd->IsWaitShown());
    CDIBImage screen;
    ASSERT_TRUE(screen.Create(800, 600));
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) screen.GetRow(y)[x] = 0xFF000000u | uint32_t(x * 255 / 800) << 8 | uint32_t(y * 255 / 600);
    rig.wnd->Draw(&screen);
    CDIBImage crop;
    ASSERT_TRUE(crop.Create(800, 200));
    screen.Copy(&crop, 0, 0, 0, 400, 800, 200);
    EXPECT_TRUE(keva_test::MatchesExpectedPicture(crop, "tests/game/mes_png/japanese_name_plate.png"));
}

// A text image that counts the fonts selected into it.
class CountingImage : public CDIBImage {
public:
    bool BeginDrawString(const char* face, int32_t height, int32_t weight, int32_t italic, int32_t underline,
                         int32_t strikeOut, int32_t escapement) override
    {
        ++begins;
        return CDIBImage::BeginDrawString(face, height, weight, italic, underline, strikeOut, escapement);
    }
    int begins = 0;
};

class CountingMesWnd : public CDIBMesWnd {
public:
    using CDIBMesWnd::CDIBMesWnd;
    CountingImage* Image(int i) const { return static_cast<CountingImage*>(GetTextImage(i)); }

protected:
    CDIBImage* NewTextImage() override { return new CountingImage(); }
};

TEST(MesWndPixels, TypingAPageSelectsItsFontOnce)
{
    MesWndRig rig("fontcount");
    ASSERT_TRUE(rig.MakeOpen<CountingMesWnd>());
    auto* wnd = static_cast<CountingMesWnd*>(rig.wnd.get());
    rig.save.mConfig.nMesSpeed = 128;
    std::string page;
    for (int i = 0; i < 75; ++i) page += Sj("字");  // three full lines of 25
    rig.Say(page);
    rig.RunUntilIdle(400, {});
    ASSERT_EQ(rig.CharsPlayed(), 75);
    EXPECT_EQ(wnd->Image(0)->begins, 1);
    // A new size or weight selects once more; the same again nothing.
    MESTEXTLAYOUT layout = wnd->GetTextBuffer()->GetLayout();
    layout.nFontSize = 20;
    layout.bBold = 1;
    wnd->GetTextBuffer()->SetLayout(layout);
    rig.Frame({VK_RETURN});
    rig.Say(page.substr(0, 40));
    rig.RunUntilIdle(400, {});
    rig.Frame({VK_RETURN});
    rig.Say(page.substr(0, 40));
    rig.RunUntilIdle(400, {});
    EXPECT_EQ(wnd->Image(0)->begins, 2);
    EXPECT_EQ(wnd->Image(1)->begins, 0);
}

}  // namespace
