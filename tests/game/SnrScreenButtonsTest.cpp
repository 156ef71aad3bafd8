// The message window's buttons on the scenario screen: quick save and load and
// their button's state, the screens the other buttons open (stand-ins here),
// and the answers of the two questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "game/CDIBConfScreen.h"
#include "graphics/CDIBImage.h"
#include "media/CBGMBuffer.h"
#include "tests/game/SnrScreenRig.h"

namespace {

using keva_test::ScreenChange;
using keva_test::SnrScreenRig;
using keva_test::StandInScreen;

constexpr const char* kLoadFailed = "セーブデータの読み込みに失敗しました。";

// A scenario screen with its window open (the script then waits on a message).
struct ButtonRig : SnrScreenRig {
    explicit ButtonRig(const std::string& name, bool replay = false) : SnrScreenRig(name)
    {
        save.mbSceneReplay = replay ? 1 : 0;
        save.mConfig.nMesSpeed = 255;
        services.mbNoneEffect = 1;
        // The fades of row 97 told apart: first, second, back on a no.
        CDIBMesWnd::sLayout.nTitleFade[0] = 1000;
        CDIBMesWnd::sLayout.nTitleFade[1] = 700;
        CDIBMesWnd::sLayout.nTitleFade[2] = 300;
        CDIBMesWnd::sLayout.nExitFade[0] = 900;
        CDIBMesWnd::sLayout.nExitFade[1] = 200;
        CDIBMesWnd::sLayout.nSaveFade = 310;
        CDIBMesWnd::sLayout.nLoadFade = 320;
        CDIBMesWnd::sLayout.nOptionFade = 330;
        CDIBMesWnd::sLayout.nConfFade = 340;
        EXPECT_TRUE(Start(".loadpoint 0\nLPT 0\nMWO\nMSG 1, -1, \"\", \"あ\"\nEND\n", nullptr, "M02"));
        OpenWindow();
        Step();
        services.calls.clear();
    }
    bool Enabled(int32_t id) { return Wnd()->GetCtrl(id)->IsEnable(); }
};

TEST(SnrScreenButtons, QuickSaveWritesSlot999AndEnablesQuickLoad)
{
    ButtonRig rig("qsave");
    CDIBMesWnd* wnd = rig.Wnd();
    EXPECT_FALSE(rig.Enabled(MESBTN_QLOAD));
    rig.save.mpSaveSum->FillFull(0xFF123456);
    wnd->OnClickQSAVEBTN();
    EXPECT_EQ(rig.slots.saves, std::vector<int32_t>{999});
    EXPECT_TRUE(rig.Enabled(MESBTN_QLOAD));
    // The thumbnail was made again, from the pages.
    EXPECT_NE(rig.save.mpSaveSum->GetRow(0)[0], 0xFF123456u);
    // The save holds the last save point's blob.
    EXPECT_EQ(rig.slots.Blob(999).size(), size_t(rig.save.mnStateSize));
    EXPECT_TRUE(rig.Boxes().empty());

    // A write that fails is told; the quick save from before is still there.
    rig.slots.failWrites = true;
    wnd->OnClickQSAVEBTN();
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "書き込みエラー\nOBJECT:CDIBMesWnd\nFILE:GAME999.SAV");
    EXPECT_TRUE(rig.Enabled(MESBTN_QLOAD));
}

TEST(SnrScreenButtons, QuickLoadFollowsSlot999AndIsOffDuringAReplay)
{
    for (const bool replay : {false, true}) {
        SCOPED_TRACE(replay);
        ButtonRig rig("qloadstate", replay);
        rig.slots.Save(999);
        rig.Wnd()->UpdateEnableQLoadBtn();
        EXPECT_EQ(rig.Enabled(MESBTN_QLOAD), !replay);
        for (int32_t id : {MESBTN_QSAVE, MESBTN_SAVE, MESBTN_LOAD}) EXPECT_EQ(rig.Enabled(id), !replay);
        rig.slots.readable = false;
        rig.Wnd()->UpdateEnableQLoadBtn();
        EXPECT_FALSE(rig.Enabled(MESBTN_QLOAD));
    }
}

// The quick save went away after its button was enabled: the read error, and
// the game goes on.
TEST(SnrScreenButtons, VanishedQuickSaveIsReportedAndTheGameGoesOn)
{
    ButtonRig rig("qloadgone");
    rig.slots.Save(999);
    rig.Wnd()->UpdateEnableQLoadBtn();
    rig.slots.readable = false;
    rig.Wnd()->OnClickQLOADBTN();
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], kLoadFailed);
    EXPECT_TRUE(rig.services.calls.empty());
    EXPECT_EQ(rig.services.mbForceClose, 0);
    EXPECT_FALSE(rig.Enabled(MESBTN_QLOAD));
}

// Quick load replaces every screen with a scenario screen loading slot 999.
// Its music fades in by row 97's first time and out by its second: the other
// way round from the title answer below (both kept as they are).
TEST(SnrScreenButtons, QuickLoadReplacesEverythingWithTheLoadedGame)
{
    ButtonRig rig("qload");
    rig.UseStandIns();
    rig.slots.Save(999);
    rig.Wnd()->OnClickQLOADBTN();
    ASSERT_EQ(rig.services.calls.size(), 1u);
    const ScreenChange& c = rig.services.calls[0];
    EXPECT_FALSE(c.keep);
    EXPECT_EQ(c.effect.time.nTime, 1000);
    EXPECT_EQ(c.second.time.nTime, 700);
    EXPECT_STREQ(c.bgm.szName, "");
    EXPECT_EQ(c.bgm.nFlag, BGM_STOP);
    EXPECT_EQ(c.bgm.nFadeIn, 1000);
    EXPECT_EQ(c.bgm.nFadeOut, 700);
    auto* next = dynamic_cast<CDIBSnrScreen*>(c.next);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetLoadSlot(), 999);
    EXPECT_EQ(next->GetParent(), nullptr);
    EXPECT_STREQ(next->mParam.szBGM, "TITLE_M");

    rig.services.calls.clear();
    EXPECT_EQ(rig.Wnd()->Reaction(0, 1), 0);
    ASSERT_EQ(rig.services.calls.size(), 1u);
    EXPECT_EQ(rig.services.calls[0].bgm.nFadeIn, 700);
    EXPECT_EQ(rig.services.calls[0].bgm.nFadeOut, 1000);
}

// The save and load screens are owned by the window itself, whose picture is
// empty: they show their base image over an empty back image (kept). The
// options are owned by the scenario screen and see its picture.
TEST(SnrScreenButtons, SaveLoadAndOptionsOpenTheirScreensOverTheGame)
{
    keva_test::ExactPixels exact;
    ButtonRig rig("screens");
    rig.UseStandIns();
    CDIBMesWnd* wnd = rig.Wnd();
    struct Case {
        void (CDIBMesWnd::*click)();
        const char* kind;
        int32_t fade;
        bool ownerIsWindow;
    };
    const Case cases[] = {
        {&CDIBMesWnd::OnClickSAVEBTN, "save", 310, true},
        {&CDIBMesWnd::OnClickLOADBTN, "load", 320, true},
        {&CDIBMesWnd::OnClickSYSTEMBTN, "option", 330, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        rig.services.calls.clear();
        rig.made.clear();
        (wnd->*k.click)();
        ASSERT_EQ(rig.made.size(), 1u);
        StandInScreen* s = rig.made[0];
        EXPECT_EQ(s->kind, k.kind);
        EXPECT_EQ(s->Owner(), k.ownerIsWindow ? static_cast<CBaseGame*>(wnd) : rig.Snr());
        // The window's frame at (15, 469) is in the scenario screen's picture only.
        EXPECT_EQ(s->mpBackImage->GetRow(480)[20], k.ownerIsWindow ? 0u : keva_test::kFrameColor);
        ASSERT_EQ(rig.services.calls.size(), 1u);
        const ScreenChange& c = rig.services.calls[0];
        EXPECT_EQ(c.next, s);
        EXPECT_TRUE(c.keep);
        EXPECT_EQ(c.effect.time.nTime, k.fade);
        EXPECT_FALSE(c.hasSecond);
        EXPECT_FALSE(c.hasBgm);
    }
    EXPECT_EQ(rig.services.mbForceClose, 0);
}

// Back from the save screen, the quick-load button follows slot 999 again.
TEST(SnrScreenButtons, QuickLoadIsLookedAtAgainAfterTheSaveScreen)
{
    ButtonRig rig("qloadrefresh");
    rig.UseStandIns();
    rig.slots.Save(999);
    rig.Step();
    EXPECT_FALSE(rig.Enabled(MESBTN_QLOAD));  // nothing looked at slot 999 since it was written
    rig.Wnd()->OnClickSAVEBTN();
    rig.Step();
    EXPECT_TRUE(rig.Enabled(MESBTN_QLOAD));
}

TEST(SnrScreenButtons, TitleAndQuitAskTheirQuestionsOverTheGame)
{
    struct Case {
        bool replay;
        void (CDIBMesWnd::*click)();
        int32_t mode, tag;
    };
    for (const Case k : {Case{false, &CDIBMesWnd::OnClickTOTITLEBTN, CONF_MODE_TITLE, 0},
                         Case{true, &CDIBMesWnd::OnClickTOTITLEBTN, CONF_MODE_REPLAY_TITLE, 0},
                         Case{false, &CDIBMesWnd::OnClickEXITBTN, CONF_MODE_QUIT, 1}}) {
        SCOPED_TRACE(k.mode);
        ButtonRig rig("conf", k.replay);
        rig.UseStandIns();
        (rig.Wnd()->*k.click)();
        ASSERT_EQ(rig.made.size(), 1u);
        StandInScreen* s = rig.made[0];
        EXPECT_EQ(s->kind, "conf");
        EXPECT_EQ(s->Owner(), rig.Snr());
        EXPECT_EQ(s->conf.nMode, k.mode);
        EXPECT_EQ(s->conf.pCaller, rig.Wnd());
        EXPECT_EQ(s->conf.nTag, k.tag);
        ASSERT_EQ(rig.services.calls.size(), 1u);
        EXPECT_TRUE(rig.services.calls[0].keep);
        EXPECT_EQ(rig.services.calls[0].effect.time.nTime, 340);
    }
}

// A screen not there does nothing for its button; a screen that cannot be
// made ends the program.
TEST(SnrScreenButtons, MissingOrFailingScreensDoNothingOrEndTheProgram)
{
    {
        ButtonRig rig("nomakers");
        GetScreenMakers() = ScreenMakers{};
        CDIBMesWnd* wnd = rig.Wnd();
        for (auto click : {&CDIBMesWnd::OnClickSAVEBTN, &CDIBMesWnd::OnClickLOADBTN, &CDIBMesWnd::OnClickSYSTEMBTN,
                           &CDIBMesWnd::OnClickTOTITLEBTN, &CDIBMesWnd::OnClickEXITBTN})
            (wnd->*click)();
        EXPECT_TRUE(rig.services.calls.empty());
        EXPECT_EQ(rig.services.mbForceClose, 0);
    }
    {
        ButtonRig rig("failmaker");
        GetScreenMakers().conf = [](CBaseGame*, const ConfParam&) -> CDIBBaseScreen* { return nullptr; };
        rig.Wnd()->OnClickEXITBTN();
        EXPECT_TRUE(rig.services.calls.empty());
        EXPECT_EQ(rig.services.mbForceClose, 1);
    }
}

TEST(SnrScreenButtons, AClickOnAButtonReachesItsAction)
{
    ButtonRig rig("click");
    rig.UseStandIns();
    const CtrlPos pos = *rig.Wnd()->GetCtrl(MESBTN_SYSTEM)->GetPos();
    rig.ClickAt(pos.x + 5, pos.y + 5, 3);
    ASSERT_EQ(rig.made.size(), 1u);
    EXPECT_EQ(rig.made[0]->kind, "option");
}

TEST(SnrScreenButtons, AnswersOfTheQuestions)
{
    struct Case {
        int32_t tag, result;
        bool replay;
        bool isReturn;
        int32_t count;
        int32_t effect, second;  // 0: none
        const char* music;
        int32_t flags, fadeIn, fadeOut;  // flags -1: no music change
        const char* next;                // "": none
    };
    const Case cases[] = {
        // Quit: yes closes the program after the fade (no screen follows); no goes back.
        {1, 1, false, false, 0, 900, 0, "", BGM_STOP, 0, 900, ""},
        {1, 0, false, true, 1, 200, 0, "", -1, 0, 0, ""},
        // Title: no goes back; yes changes to the title with its music.
        {0, 0, false, true, 1, 300, 0, "", -1, 0, 0, ""},
        {0, 1, false, false, 0, 1000, 700, "TITLE_M", BGM_STOP | BGM_PLAY, 700, 1000, "title"},
        // During a replay, yes returns past the scenario screen with the replay's music.
        {0, 1, true, true, 2, 1000, 700, "M02", 0, 700, 1000, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.tag << "/" << k.result << (k.replay ? " replay" : ""));
        CBGMBuffer bgm;
        CopyFixed(bgm.mszName, sizeof bgm.mszName, "M02");
        bgm.mbPlay = 1;
        ButtonRig rig("reaction", k.replay);
        rig.services.mpBGMBuffer = &bgm;
        rig.UseStandIns();
        EXPECT_EQ(rig.Wnd()->Reaction(k.tag, k.result), 0);
        ASSERT_EQ(rig.services.calls.size(), 1u);
        const ScreenChange& c = rig.services.calls[0];
        EXPECT_EQ(c.isReturn, k.isReturn);
        if (k.isReturn) {
            EXPECT_EQ(c.count, k.count);
        } else {
            EXPECT_FALSE(c.keep);
        }
        EXPECT_EQ(c.effect.time.nTime, k.effect);
        EXPECT_EQ(c.hasSecond, k.second != 0);
        if (k.second) {
            EXPECT_EQ(c.second.time.nTime, k.second);
        }
        EXPECT_EQ(c.hasBgm, k.flags >= 0);
        if (k.flags >= 0) {
            EXPECT_STREQ(c.bgm.szName, k.music);
            EXPECT_EQ(c.bgm.nFlag, k.flags);
            EXPECT_EQ(c.bgm.nFadeIn, k.fadeIn);
            EXPECT_EQ(c.bgm.nFadeOut, k.fadeOut);
        }
        if (std::string(k.next).empty()) {
            if (!k.isReturn) {
                EXPECT_EQ(c.next, nullptr);
            }
        } else {
            ASSERT_EQ(rig.made.size(), 1u);
            EXPECT_EQ(c.next, rig.made[0]);
            EXPECT_EQ(rig.made[0]->kind, k.next);
            EXPECT_EQ(rig.made[0]->arg, kTitleOnMenu);
        }
        rig.screen.reset();
    }
}

// The game's own confirmation dialog over the scenario screen: Escape on the
// quit question plays system sound 0 and the window's answer goes back to the
// scenario with row 98's second fade; yes on it closes the program.
TEST(SnrScreenButtons, TheQuitQuestionAnswersTheWindow)
{
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "yes" : "escape");
        SnrScreenRig rig("quitdialog");
        rig.save.mConfig.nMesSpeed = 255;
        rig.services.mbNoneEffect = 1;
        // The dialog's pictures: the five questions and its two buttons' cells.
        for (const char* base : {"CONF01_B", "CONF02_B", "CONF03_B", "CONF04_B", "CONF05_B"})
            keva_test::WriteMgd(rig.Root() + "/MGD/" + base + ".MGD", 800, 600,
                                std::vector<uint32_t>(800 * 600, 0x80102030u), {});
        std::vector<SprtInfo> cells = {{0, 0, 10, 10, 0, 0}};
        for (int16_t e = 0; e < 10; ++e) cells.push_back({int16_t(e * 10), 0, 10, 10, 0, 0});
        keva_test::WriteMgd(rig.Root() + "/MGD/CONF_P.MGD", 100, 10, std::vector<uint32_t>(100 * 10, 0xFFFFFFFFu), cells);
        ASSERT_TRUE(rig.Start("MWO\nMSG 1, -1, \"\", \"あ\"\nEND\n"));
        CDIBSnrScreen* snr = rig.screen.get();
        rig.UseFlow();
        rig.OpenWindow();
        rig.Step();
        ASSERT_TRUE(rig.Wnd()->IsWaitShown());
        rig.Wnd()->OnClickEXITBTN();
        ASSERT_GT(rig.StepUntil([&] { return !rig.Flow()->IsChanging(); }), 0);
        auto* dialog = dynamic_cast<CDIBConfScreen*>(rig.Current());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetParam().nMode, CONF_MODE_QUIT);
        EXPECT_EQ(dialog->GetParam().pCaller, snr->GetMesWnd());
        rig.services.calls.clear();
        if (yes) {
            // Enter on the first button (yes, focused first): down, up, then its decision.
            dialog->SetForcusReq(CONFBTN_YES);
            rig.Step();
            rig.Step({VK_RETURN});
            rig.SetInput();
            rig.input.mKey[VK_RETURN].bRelease = 1;
            rig.Flow()->Move(30);
            rig.Step();
            rig.Step();
        } else {
            rig.Step({VK_ESCAPE});
        }
        ASSERT_EQ(rig.services.calls.size(), 1u);
        const ScreenChange& c = rig.services.calls[0];
        EXPECT_EQ(c.isReturn, !yes);
        EXPECT_EQ(c.effect.time.nTime, yes ? 1000 : 300);
        if (yes) {
            EXPECT_EQ(c.next, nullptr);
            EXPECT_EQ(c.bgm.nFlag, BGM_STOP);
        } else {
            EXPECT_EQ(rig.services.mSysSE, std::vector<int>{0});
            EXPECT_GT(rig.StepUntil([&] { return !rig.Flow()->IsChanging(); }), 0);
            EXPECT_EQ(rig.Current(), snr);
        }
    }
}

TEST(SnrScreenButtons, TitleThatCannotBeMadeEndsTheProgram)
{
    ButtonRig rig("notitle");
    rig.UseStandIns(/*titleFails=*/true);
    EXPECT_EQ(rig.Wnd()->Reaction(0, 1), -1);
    EXPECT_TRUE(rig.services.calls.empty());
    EXPECT_EQ(rig.services.mbForceClose, 1);
}

}  // namespace
