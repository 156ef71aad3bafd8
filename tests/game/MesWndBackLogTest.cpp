// The backlog: the ring of recorded pages, its view with the plate and the
// buttons, and the voice replay.
#include <gtest/gtest.h>

#include <string>

#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "media/CBGMBuffer.h"
#include "media/CVoiceBuffer.h"
#include "tests/game/MesWndRig.h"
#include "tests/media/SoundRig.h"

namespace {

using keva_test::MesWndRig;

// One recorded page: the message "p<n>" with plate `plate` and voice `voice`,
// typed at once and clicked away. The next message's clear stores it.
void RecordedPage(MesWndRig& rig, int n, int32_t plate = -1, const std::string& voice = "")
{
    rig.wnd->SetOutNameNo(plate);
    rig.wnd->SetOutVFName(voice.c_str());
    rig.Message({MESCODE_CLEAR, MESOP_BACKLOG_ON, "p" + std::to_string(n), MESCODE_CLICK});
    rig.Frame();
    rig.Frame({VK_RETURN});
    ASSERT_FALSE(rig.wnd->IsBusy());
}

// The text of a stored page.
std::string PageText(const CDIBMesWnd& wnd, int32_t page)
{
    std::string s;
    for (int32_t i = 0; i < wnd.GetBLPageCount(page); ++i) s += wnd.GetBLPage(page)[i].szText;
    return s;
}

class MesWndBackLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.MakeOpen());
        rig.save.mConfig.nMesSpeed = 255;
    }
    bool Enabled(int32_t id) { return rig.wnd->GetCtrl(id)->IsEnable(); }
    MesWndRig rig{"backlog"};
};

TEST_F(MesWndBackLog, HundredthPageDropsTheOldest)
{
    for (int n = 0; n < 100; ++n) RecordedPage(rig, n);
    rig.Say("now");
    rig.Frame();
    // 100 pages stored into a ring of 100: next caught up with oldest, which moved on.
    EXPECT_EQ(rig.wnd->GetBLNext(), 0);
    EXPECT_EQ(rig.wnd->GetBLOldest(), 1);
    EXPECT_EQ(PageText(*rig.wnd, 99), "p99");
    EXPECT_EQ(PageText(*rig.wnd, 1), "p1");

    rig.Frame({}, {}, 120);  // wheel up: the newest stored page
    ASSERT_TRUE(rig.wnd->IsBackLogView());
    EXPECT_EQ(rig.wnd->GetBLView(), 99);
    int viewed = 1;
    while (Enabled(MESBTN_BLPREV) && viewed < 200) {
        rig.Frame({}, {}, 120);
        ++viewed;
    }
    EXPECT_EQ(viewed, 99);  // at most 99 pages can be viewed
    EXPECT_EQ(rig.wnd->GetBLView(), 1);
    rig.Frame({}, {}, 120);  // at the oldest: stays
    EXPECT_EQ(rig.wnd->GetBLView(), 1);
}

TEST_F(MesWndBackLog, EnteringWithoutAStoredPageDoesNothing)
{
    rig.Say("first");
    rig.Frame();
    EXPECT_FALSE(Enabled(MESBTN_BLPREV));
    EXPECT_FALSE(Enabled(MESBTN_BLNEXT));
    rig.Frame({}, {}, 120);
    EXPECT_FALSE(rig.wnd->IsBackLogView());
    rig.wnd->OnClickBLPREVBTN();
    EXPECT_FALSE(rig.wnd->IsBackLogView());
    EXPECT_TRUE(rig.wnd->IsBusy());
}

// Characters typed while recording is off make no page.
TEST_F(MesWndBackLog, PageTypedWithRecordingOffIsNotStored)
{
    rig.Say("unrecorded");
    rig.Frame();
    rig.Frame({VK_RETURN});
    rig.Say("next");
    rig.Frame();
    EXPECT_EQ(rig.wnd->GetBLNext(), rig.wnd->GetBLOldest());
    // Recording on, then off again inside one message: only what came between.
    rig.Message({MESCODE_CLEAR, MESOP_BACKLOG_ON, "kept", MESOP_BACKLOG_OFF, "lost", MESCODE_CLICK});
    rig.Frame({VK_RETURN});  // ends the wait of "next"
    rig.Frame();
    rig.Frame({VK_RETURN});
    rig.Say("after");
    rig.Frame();
    EXPECT_EQ(rig.wnd->GetBLNext(), 1);
    EXPECT_EQ(PageText(*rig.wnd, 0), "kept");
}

TEST_F(MesWndBackLog, StoredCharactersAreDarkened)
{
    MESTEXTLAYOUT layout = rig.wnd->GetTextBuffer()->GetLayout();
    layout.nColor = 0x80402010;  // 0x40 is not above 64: it goes to 0
    layout.nShadowColor = 0xFF8190C0;
    rig.wnd->GetTextBuffer()->SetLayout(layout);
    RecordedPage(rig, 1);
    rig.Say("x");
    rig.Frame();
    ASSERT_EQ(rig.wnd->GetBLPageCount(0), 2);
    EXPECT_EQ(rig.wnd->GetBLPage(0)[0].nColor, 0x80000000u);
    EXPECT_EQ(rig.wnd->GetBLPage(0)[0].nShadowColor, 0xFF415080u);
}

TEST_F(MesWndBackLog, ViewingMovesBetweenPagesWithTheirPlatesAndButtons)
{
    RecordedPage(rig, 0, 0, "VA");
    RecordedPage(rig, 1, 1, "");
    RecordedPage(rig, 2, 2, "VC");
    ASSERT_TRUE(rig.wnd->SetOutNameNo(1));
    rig.wnd->SetOutVFName("");
    rig.Say("current");
    rig.Frame();
    EXPECT_EQ(rig.wnd->GetBLNext(), 3);
    EXPECT_TRUE(Enabled(MESBTN_BLPREV));
    EXPECT_FALSE(Enabled(MESBTN_BLNEXT));
    EXPECT_FALSE(Enabled(MESBTN_VOICE));  // the current message has no voice
    EXPECT_EQ(rig.wnd->GetNameVertex().color & 0xFFFFFF, 0xFFFFFFu);

    rig.Frame({}, {}, 120);
    ASSERT_TRUE(rig.wnd->IsBackLogView());
    EXPECT_EQ(rig.wnd->GetBLView(), 2);
    EXPECT_EQ(rig.wnd->GetShowName(), 2);
    EXPECT_EQ(rig.wnd->GetCurrentTextImage(), 1);
    EXPECT_EQ(rig.wnd->GetNameVertex().color, 0xFFBFBFBFu);  // grey while viewed
    EXPECT_TRUE(Enabled(MESBTN_VOICE));
    EXPECT_TRUE(Enabled(MESBTN_BLPREV));
    EXPECT_TRUE(Enabled(MESBTN_BLNEXT));

    rig.Frame({}, {}, 120);
    EXPECT_FALSE(rig.wnd->IsWaitShown());  // from the first frame of the backlog's own
    EXPECT_EQ(rig.wnd->GetBLView(), 1);
    EXPECT_EQ(rig.wnd->GetShowName(), 1);
    EXPECT_FALSE(Enabled(MESBTN_VOICE));
    rig.Frame({}, {}, 120);
    EXPECT_EQ(rig.wnd->GetBLView(), 0);
    EXPECT_FALSE(Enabled(MESBTN_BLPREV));

    // Newer: Enter, a click or the wheel turned down; past the newest the view ends.
    rig.Frame({VK_RETURN});
    EXPECT_EQ(rig.wnd->GetBLView(), 1);
    rig.Frame({}, {}, -120);
    EXPECT_EQ(rig.wnd->GetBLView(), 2);
    EXPECT_TRUE(rig.wnd->IsBusy());  // the clicks went to the backlog, not to the wait
    rig.Frame({VK_LBUTTON});
    EXPECT_FALSE(rig.wnd->IsBackLogView());
    EXPECT_EQ(rig.wnd->GetCurrentTextImage(), 0);
    EXPECT_EQ(rig.wnd->GetShowName(), 1);
    EXPECT_EQ(rig.wnd->GetNameVertex().color, 0xFFFFFFFFu);
    EXPECT_FALSE(Enabled(MESBTN_BLNEXT));
    EXPECT_TRUE(rig.wnd->IsBusy());
    rig.Frame({VK_LBUTTON});
    EXPECT_FALSE(rig.wnd->IsBusy());
}

TEST_F(MesWndBackLog, PageIsDrawnIntoTheOtherTextImage)
{
    RecordedPage(rig, 7);
    rig.Say("current");
    rig.Frame();
    const DIBRECT before = rig.wnd->GetTextImage(0)->GetRGN()->GetBox();
    rig.Frame({}, {}, 120);
    // The stored page ("p7", two characters) fills image 1; image 0 keeps the page on show.
    const DIBRECT viewed = rig.wnd->GetTextImage(1)->GetRGN()->GetBox();
    EXPECT_EQ(viewed.right - viewed.left, 13 + 26);
    EXPECT_TRUE(rig.wnd->GetTextImage(0)->GetRGN()->GetBox() == before);
    rig.Frame({VK_ESCAPE});
    EXPECT_FALSE(rig.wnd->IsBackLogView());
}

TEST(MesWndVoice, ReplayPlaysTheShownVoiceAndDucksTheMusic)
{
    MesWndRig rig("voicereplay");
    sound_test::SoundRig sound("mesvoice", "VOICE");
    sound.AddFile("VA.OGG", sound_test::Tone(11025 * 3));
    {
        CVoiceBuffer voice;
        CBGMBuffer bgm;
        ASSERT_TRUE(sound.ok);
        ASSERT_TRUE(voice.Initialize(&sound.ds, sound.Source()));
        rig.services.mpVoiceBuffer = &voice;
        rig.services.mpBGMBuffer = &bgm;
        ASSERT_TRUE(rig.MakeOpen());
        rig.save.mConfig.nMesSpeed = 255;
        rig.wnd->OnClickVOICEBTN();  // no voice yet: nothing
        EXPECT_FALSE(voice.mbPlay);
        rig.wnd->SetOutVFName("VA");
        rig.Say("spoken");
        rig.Frame();
        EXPECT_TRUE(rig.wnd->GetCtrl(MESBTN_VOICE)->IsEnable());
        rig.wnd->OnClickVOICEBTN();
        EXPECT_TRUE(voice.mbPlay);
        EXPECT_EQ(bgm.mbSmallVolume, 1);
        rig.Frame();
        EXPECT_EQ(bgm.mbSmallVolume, 1);  // while it plays
        voice.Stop(0);
        rig.Frame();
        EXPECT_EQ(bgm.mbSmallVolume, 0);
        // A name that cannot be read plays nothing.
        rig.wnd->SetOutVFName("MISSING");
        rig.Frame({VK_RETURN});
        rig.Say("other");
        rig.wnd->OnClickVOICEBTN();
        EXPECT_FALSE(voice.mbPlay);
        EXPECT_EQ(bgm.mbSmallVolume, 0);
        rig.wnd.reset();
        rig.services.mpVoiceBuffer = nullptr;
        rig.services.mpBGMBuffer = nullptr;
        voice.Release();
    }
}

}  // namespace
