// Bad input to the message window: over-long texts and names, font sizes out
// of range, unknown codes, missing pictures, a text rectangle that cannot be.
// Each gives a clear result and stays inside its arrays (the sanitizer build
// checks the last part).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "tests/game/MesWndRig.h"

namespace {

using keva_test::MesWndRig;

// Plays until idle, clicking every wait away; false when it does not end.
bool PlayOut(MesWndRig& rig, int limit = 2000)
{
    for (int i = 0; i < limit; ++i) {
        if (!rig.wnd->IsBusy()) return true;
        rig.Frame({VK_RETURN});
    }
    return false;
}

TEST(MesWndBadInput, OverlongTextsAreCutAndTheSlotsNeverOverflow)
{
    MesWndRig rig("longtext");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    // One entry keeps 511 bytes: 511 characters on four pages, more operations
    // than the slots hold. The message is cut, its last slot the end.
    rig.wnd->AddOutFunc(MESCODE_CLEAR);
    ASSERT_TRUE(rig.wnd->AddOutString(std::string(3000, 'x').c_str()));
    rig.wnd->OutStart(-1);
    ASSERT_TRUE(PlayOut(rig));
    EXPECT_EQ(rig.wnd->GetPC(), kMesTextOpSlots - 2);  // the clear was played and dropped
    EXPECT_EQ(rig.wnd->GetOps()[rig.wnd->GetPC()].nType, MESOP_END);
    EXPECT_LT(rig.CharsPlayed(), 511);
    // Messages written without a clear each get the slots whole.
    for (int m = 0; m < 12; ++m) {
        rig.Message({std::string(100, 'y'), MESCODE_CLICK});
        ASSERT_TRUE(PlayOut(rig)) << m;
        EXPECT_EQ(rig.CharsPlayed(), 100) << m;
        EXPECT_EQ(rig.wnd->GetOps()[rig.wnd->GetPC()].nType, MESOP_END);
    }
    rig.Say("fresh");
    ASSERT_TRUE(PlayOut(rig));
    EXPECT_EQ(rig.wnd->GetPC(), 6);
}

TEST(MesWndBadInput, OutputListHoldsItsEntriesAndNoMore)
{
    MesWndRig rig("longlist");
    ASSERT_TRUE(rig.MakeOpen());
    for (int i = 0; i < kMesOutItems; ++i) ASSERT_TRUE(rig.wnd->AddOutFunc(5));
    EXPECT_FALSE(rig.wnd->AddOutFunc(5));
    EXPECT_FALSE(rig.wnd->AddOutString("lost"));
    rig.wnd->OutStart(-1);
    EXPECT_TRUE(rig.wnd->AddOutString("room again"));
}

TEST(MesWndBadInput, OverlongNamesAreCutToTheirFields)
{
    MesWndRig rig("longname");
    ASSERT_TRUE(rig.MakeOpen());
    rig.wnd->SetOutVFName(std::string(1000, 'v').c_str());
    rig.wnd->SetOutVFName(nullptr);
    EXPECT_STREQ(rig.wnd->GetOutVoiceName(), "");
    rig.wnd->SetOutVFName(std::string(1000, 'v').c_str());
    rig.Say("a");
    EXPECT_EQ(std::strlen(rig.wnd->GetVoiceName()), size_t(kMesNameBytes - 1));
    EXPECT_TRUE(rig.wnd->AddOutString(nullptr));
}

TEST(MesWndBadInput, FontSizesOutOfRangeAreHeldWhereTheLayoutProgresses)
{
    for (int32_t size : {100000, 601, -50, 0, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(size);
        MesWndRig rig("fontsize");
        ASSERT_TRUE(rig.MakeOpen());
        rig.save.mConfig.nMesSpeed = 255;
        MESTEXTLAYOUT layout = rig.wnd->GetTextBuffer()->GetLayout();
        layout.nFontSize = size;
        layout.bShadow = 1;
        rig.wnd->GetTextBuffer()->SetLayout(layout);
        const int32_t held = rig.wnd->GetTextBuffer()->GetLayout().nFontSize;
        EXPECT_GE(held, kMesFontSizeMin);
        EXPECT_LE(held, kMesFontSizeMax);
        rig.Message({MESCODE_CLEAR, Sj("大きな字") + "ab" + std::string(12, 'c'), MESCODE_CLICK});
        ASSERT_TRUE(PlayOut(rig));
        // Whatever was drawn lies in the text image.
        const DIBRECT box = rig.wnd->GetTextImage(0)->GetRGN()->GetBox();
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, rig.wnd->GetTextImage(0)->GetWidth());
        EXPECT_LE(box.bottom, rig.wnd->GetTextImage(0)->GetHeight());
    }
}

TEST(MesWndBadInput, UnknownCodesAndTornCharactersEndTheMessage)
{
    MesWndRig rig("codes");
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    rig.wnd->AddOutFunc(MESCODE_CLEAR);
    for (int32_t code : {-5, 50, 99, 354, 355, 100000, INT_MIN, INT_MAX, 12, 4}) rig.wnd->AddOutFunc(code);
    rig.wnd->AddOutString("\x82");          // a lead byte without its trail
    rig.wnd->AddOutString("\x81\x40\x01");  // an ideographic space, a lone icon byte
    rig.wnd->OutStart(7);
    ASSERT_TRUE(PlayOut(rig));
    EXPECT_TRUE(rig.save.CheckKidokuFlag(7));
}

TEST(MesWndBadInput, MissingNamePlateSpriteIsAReadError)
{
    MesWndRig::Options o;
    o.nameSprite = false;
    MesWndRig rig("noplates", o);
    EXPECT_FALSE(rig.Make());
    ASSERT_EQ(rig.mBoxes.shown.size(), 1u);
    EXPECT_EQ(rig.mBoxes.shown[0].text, "読み込みエラー\nOBJECT:CDIBMesWnd\nFILE:NAME_P.MGD");

    // An empty name means no plates at all: no error, and no plate number is valid.
    rig.mBoxes.shown.clear();
    CDIBMesWnd::sLayout.szName[0] = '\0';
    ASSERT_TRUE(rig.Make());
    EXPECT_TRUE(rig.mBoxes.shown.empty());
    EXPECT_FALSE(rig.wnd->SetOutNameNo(0));
    EXPECT_TRUE(rig.wnd->SetOutNameNo(-1));
}

TEST(MesWndBadInput, MissingPartsSpriteFailsTheWindow)
{
    MesWndRig rig("noparts");
    rig.RemoveMgd("GAME_P.MGD");
    EXPECT_FALSE(rig.Make());
    ASSERT_FALSE(rig.mBoxes.shown.empty());
    // The buttons are made from it first.
    EXPECT_EQ(rig.mBoxes.shown.back().text, "エラー\nOBJECT:CDIBMesWnd\nNAME:MakeControl()");
}

TEST(MesWndBadInput, TextRectangleThatCannotBeFailsTheWindow)
{
    MesWndRig rig("badrect");
    CDIBMesWnd::sLayout.nTextRight = CDIBMesWnd::sLayout.nTextLeft - 1;
    EXPECT_FALSE(rig.Make());
    ASSERT_EQ(rig.mBoxes.shown.size(), 1u);
    EXPECT_EQ(rig.mBoxes.shown[0].text, "メモリエラー\nOBJECT:CDIBMesWnd\nNAME:mpTextImage");
}

// A rectangle reaching past the frame on every side: characters there copy
// no frame pixels and stay inside their images.
TEST(MesWndBadInput, TextRectangleBeyondTheFrameStaysInside)
{
    MesWndRig rig("widerect");
    MesWndLayout& l = CDIBMesWnd::sLayout;
    l.nTextLeft = -30;
    l.nTextTop = -20;
    l.nTextRight = 900;
    l.nTextBottom = 300;
    ASSERT_TRUE(rig.MakeOpen());
    rig.save.mConfig.nMesSpeed = 255;
    std::string page;
    for (int i = 0; i < 400; ++i) page += Sj("端");
    rig.Say(page);
    ASSERT_TRUE(PlayOut(rig));
}

}  // namespace
