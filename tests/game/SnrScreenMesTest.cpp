// The scenario screen's message commands, frame by frame: messages and their
// read flags, opening and closing, free-form output and the backlog, both
// kinds of choice, voices and skip, text settings, the movie hand-over, the
// end of the scenario, and the checks of their parameters.
#include <gtest/gtest.h>

#include <string>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBButtonCtrl.h"
#include "game/CDIBSelectScreen.h"
#include "media/CBGMBuffer.h"
#include "scenario/CMesTextBuffer.h"
#include "tests/game/SnrScreenRig.h"

namespace {

using keva_test::ScreenChange;
using keva_test::SnrScreenRig;
using keva_test::StandInScreen;

// A rig whose messages show at once (message speed 255).
struct FastRig : SnrScreenRig {
    explicit FastRig(const std::string& name) : SnrScreenRig(name) { save.mConfig.nMesSpeed = 255; }
};

CDIBButtonCtrl* Button(CDIBMesWnd* wnd, int32_t id) { return dynamic_cast<CDIBButtonCtrl*>(wnd->GetCtrl(id)); }

TEST(SnrScreenMes, MsgShowsTheTextAndSetsItsReadFlagOnceShown)
{
    FastRig rig("msg");
    ASSERT_TRUE(rig.Start("MWO\nMSG 5, -1, \"\", \"あいう\"\nMOV 10, 1\nEND\n"));
    rig.OpenWindow();
    CDIBMesWnd* wnd = rig.Wnd();

    rig.Step();  // MSG: the window clears, shows the text and waits
    EXPECT_TRUE(wnd->IsBusy());
    EXPECT_TRUE(wnd->IsWaitShown());
    EXPECT_EQ(rig.CharsPlayed(), 3);
    EXPECT_FALSE(wnd->GetCtrl(MESBTN_VOICE)->IsEnable());  // no voice
    for (int i = 0; i < 3; ++i) rig.Step();
    EXPECT_FALSE(rig.save.CheckKidokuFlag(5));
    EXPECT_EQ(rig.Var(10), 0);

    rig.Step({VK_LBUTTON});  // the wait ends: the message is over and read
    EXPECT_FALSE(wnd->IsBusy());
    EXPECT_TRUE(rig.save.CheckKidokuFlag(5));
    EXPECT_EQ(rig.Var(10), 0);
    rig.Step();  // MSG completes, the script goes on to END in the same frame
    EXPECT_EQ(rig.Var(10), 1);
    EXPECT_TRUE(rig.Snr()->HasLeft());
}

TEST(SnrScreenMes, MwoAndMwcOnAWindowAlreadySoCompleteAtOnce)
{
    SnrScreenRig rig("mwomwc");
    ASSERT_TRUE(rig.Start("MWC\nMOV 10, 1\nMWO\nMOV 11, 1\nMWO\nMOV 12, 1\nMWC\nMOV 13, 1\nMWC\nMOV 14, 1\nEND\n"));
    CDIBMesWnd* wnd = rig.Wnd();
    rig.Step();  // the closed window: MWC goes on at once; MWO starts opening
    EXPECT_EQ(rig.Var(10), 1);
    EXPECT_TRUE(wnd->IsOpening());
    EXPECT_TRUE(wnd->IsAnimating());

    const int opened = rig.StepUntil([&] { return rig.Var(11) == 1; });
    ASSERT_GT(opened, 1);
    // The frame after the opening: the open window's MWO goes on at once too.
    EXPECT_EQ(rig.Var(12), 1);
    EXPECT_FALSE(wnd->IsOpening());
    EXPECT_TRUE(wnd->IsAnimating());

    ASSERT_GT(rig.StepUntil([&] { return rig.Var(13) == 1; }), 1);
    EXPECT_EQ(rig.Var(14), 1);
    EXPECT_TRUE(rig.Snr()->HasLeft());
}

TEST(SnrScreenMes, MesRunRecordsBothTextsInTheBacklog)
{
    FastRig rig("mesrun");
    ASSERT_TRUE(rig.Start("MWO\nMESRUN 7, 10, \"あ\", 3, \"い\", 11\nMSG 8, -1, \"\", \"う\"\nEND\n"));
    rig.OpenWindow();
    CDIBMesWnd* wnd = rig.Wnd();
    const int32_t losses = rig.services.mnLossResets;

    rig.Step();  // the first text, then the click wait between the two
    EXPECT_TRUE(wnd->IsWaitShown());
    EXPECT_EQ(rig.CharsPlayed(), 1);
    EXPECT_GT(rig.services.mnLossResets, losses);
    rig.Step({VK_RETURN});  // the second text and the end
    EXPECT_FALSE(wnd->IsBusy());
    EXPECT_TRUE(rig.save.CheckKidokuFlag(7));
    EXPECT_EQ(wnd->GetBLNext(), 0);

    rig.Step();  // MESRUN completes; MSG's clear stores the page
    ASSERT_EQ(wnd->GetBLNext(), 1);
    ASSERT_EQ(wnd->GetBLPageCount(0), 2);
    EXPECT_EQ(std::string(wnd->GetBLPage(0)[0].szText), Sj("あ"));
    EXPECT_EQ(std::string(wnd->GetBLPage(0)[1].szText), Sj("い"));
}

TEST(SnrScreenMes, SelectGivesThePickedIdAndEscapeTheCancelValue)
{
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "escape" : "pick");
        FastRig rig("select");
        ASSERT_TRUE(rig.Start("SELITEM 0, \"GAME_P.MGD\", 1, 2, 3, 4, 5, \"\", 0, 100, 100, 1, -1, 1, -1, -1, 1\n"
                              "SELITEM 1, \"GAME_P.MGD\", 6, 7, 8, 9, 10, \"\", 1, 100, 200, 1, 0, -1, -1, -1, 0\n"
                              "MOV 20, 5\n"
                              "SELECT 20, \"\", 2, 0, 1\n"
                              "MOV 21, v[20]\nEND\n"));
        CDIBSnrScreen* snr = rig.screen.get();
        rig.UseFlow();
        ASSERT_GT(rig.StepUntil([&] { return !rig.Flow()->IsChanging() && rig.Current() != snr; }), 0);
        auto* choice = dynamic_cast<CDIBSelectScreen*>(rig.Current());
        ASSERT_NE(choice, nullptr);
        ASSERT_FALSE(rig.services.calls.empty());
        const ScreenChange opened = rig.services.calls.back();
        EXPECT_TRUE(opened.keep);
        EXPECT_EQ(opened.effect.nEffect, OV_FADE);
        EXPECT_EQ(opened.effect.time.nTime, 300);
        EXPECT_FALSE(opened.hasSecond);
        EXPECT_FALSE(opened.hasBgm);
        EXPECT_EQ(choice->GetParam().nCount, 2);

        if (cancel)
            rig.Step({VK_ESCAPE});
        else
            rig.ClickAt(105, 205);  // item 1's button
        EXPECT_EQ(rig.Var(20), cancel ? -1 : 1);
        EXPECT_EQ(rig.Var(21), 0);  // the scenario waits for the return
        const ScreenChange back = rig.services.calls.back();
        EXPECT_TRUE(back.isReturn);
        EXPECT_EQ(back.count, 1);
        EXPECT_EQ(back.effect.time.nTime, 300);
        ASSERT_GT(rig.StepUntil([&] { return rig.Var(21) != 0; }), 0);
        EXPECT_EQ(rig.Current(), snr);
        EXPECT_EQ(rig.Var(21), cancel ? -1 : 1);
    }
}

TEST(SnrScreenMes, WindowChoicesSlideOutOfTheFirstAndStoreThePick)
{
    SnrScreenRig rig("selrun");
    rig.services.mbNoneEffect = 1;  // the window opens at once
    ASSERT_TRUE(rig.Start("MWO\n"
                          "SELMAKE 0, 1, 100, 300, 1, 2, 3, 4, 5\n"
                          "SELMAKE 1, 1, 100, 400, 6, 7, 8, 9, 10\n"
                          "SELMAKE 2, 0, 300, 500, 11, 12, 13, 14, 15\n"
                          "SELRUN 50, 3, \"GAME_P.MGD\", \"\"\n"
                          "MOV 51, (v[50] + 100)\nEND\n"));
    rig.OpenWindow();
    CDIBMesWnd* wnd = rig.Wnd();

    struct Place {
        int ms;
        int32_t x1, y1, x2, y2;
        uint32_t color;
    };
    // Elapsed 0, 250 and 500 ms: choices 1 and 2 on their way from choice 0's place.
    for (const Place p : {Place{0, 100, 300, 100, 300, 0x00FFFFFFu}, Place{250, 100, 350, 200, 400, 0x7FFFFFFFu},
                          Place{250, 100, 400, 300, 500, 0xFFFFFFFFu}}) {
        SCOPED_TRACE(p.ms);
        rig.Step({}, {}, p.ms);
        ASSERT_NE(Button(wnd, 14), nullptr);
        EXPECT_EQ(Button(wnd, 12)->GetPos()->x, 100);
        EXPECT_EQ(Button(wnd, 12)->GetPos()->y, 300);
        EXPECT_EQ(Button(wnd, 12)->GetVertex().color, 0xFFFFFFFFu);
        EXPECT_EQ(Button(wnd, 13)->GetPos()->x, p.x1);
        EXPECT_EQ(Button(wnd, 13)->GetPos()->y, p.y1);
        EXPECT_EQ(Button(wnd, 14)->GetPos()->x, p.x2);
        EXPECT_EQ(Button(wnd, 14)->GetPos()->y, p.y2);
        EXPECT_EQ(Button(wnd, 13)->GetVertex().color, p.color);
        EXPECT_EQ(wnd->GetSelSlide(), p.ms == 0 ? 0 : (p.y1 == 350 ? 250 : 500));
    }
    EXPECT_FALSE(wnd->GetCtrl(14)->IsEnable());
    rig.ClickAt(305, 505);  // the disabled choice
    EXPECT_TRUE(wnd->IsBusy());
    rig.ClickAt(105, 405);
    EXPECT_EQ(rig.Var(50), 1);
    EXPECT_FALSE(wnd->IsBusy());
    EXPECT_EQ(wnd->GetCtrl(12), nullptr);
    EXPECT_EQ(wnd->GetCtrl(13), nullptr);
    EXPECT_EQ(wnd->GetCtrl(14), nullptr);
    rig.Step();
    EXPECT_EQ(rig.Var(51), 101);
}

TEST(SnrScreenMes, ControlHeldShowsTheChoicesAtOnce)
{
    SnrScreenRig rig("selrunctrl");
    rig.services.mbNoneEffect = 1;
    ASSERT_TRUE(rig.Start("MWO\nSELMAKE 0, 1, 100, 300, 1, 2, 3, 4, 5\nSELMAKE 1, 1, 100, 400, 6, 7, 8, 9, 10\n"
                          "SELRUN 50, 2, \"GAME_P.MGD\", \"\"\nEND\n"));
    rig.OpenWindow();
    rig.Step({}, {VK_CONTROL});
    EXPECT_EQ(rig.Wnd()->GetSelSlide(), kMesSelectSlideMs);
    EXPECT_EQ(Button(rig.Wnd(), 13)->GetPos()->y, 400);
    EXPECT_TRUE(rig.Wnd()->IsBusy());  // CONTROL does not pick
}

// SelectStart cannot make the buttons: the result is the cancel value and the
// script goes on.
TEST(SnrScreenMes, FailedWindowChoiceStoresTheCancelValue)
{
    SnrScreenRig rig("selrunfail");
    rig.services.mbNoneEffect = 1;
    ASSERT_TRUE(rig.Start("MWO\nMOV 50, 9\nSELMAKE 0, 1, 100, 300, 1, 2, 3, 4, 5\n"
                          "SELRUN 50, 1, \"NOPE.MGD\", \"\"\nMOV 51, 1\nEND\n"));
    rig.OpenWindow();
    rig.Step();
    EXPECT_EQ(rig.Var(50), -1);
    EXPECT_EQ(rig.Var(51), 1);
    EXPECT_FALSE(rig.Wnd()->IsBusy());
    EXPECT_EQ(rig.services.mbForceClose, 0);
}

// With skip on for read text only: a voiced line waits for its click the first
// time (the voice does not mark it read), and passes by itself the second time.
TEST(SnrScreenMes, SkipReadTextSkipsAVoicedLineOnlyTheSecondTime)
{
    FastRig rig("skipvoice");
    rig.services.mbNoneEffect = 1;
    rig.AddVoice("V0001");
    ASSERT_EQ(rig.save.mConfig.nSkipMode, 1);
    ASSERT_TRUE(rig.Start("MWO\nSETMESSKIP 1\n"
                          ".label TOP\n"
                          "MESVPLAY 3, \"V0001\"\n"
                          "MSG 3, 0, \"V0001\", \"こえ\"\n"
                          "MOV 20, (v[20] + 1)\n"
                          "IF v[20], \"<\", 2, @TOP\n"
                          "END\n"));
    rig.OpenWindow();
    for (int i = 0; i < 20; ++i) rig.Step();
    EXPECT_TRUE(rig.Wnd()->IsSkip());
    EXPECT_TRUE(rig.Wnd()->IsWaitShown());
    EXPECT_FALSE(rig.save.CheckKidokuFlag(3));
    EXPECT_EQ(rig.Var(20), 0);
    EXPECT_STREQ(rig.Wnd()->GetVoiceName(), "V0001");
    EXPECT_TRUE(rig.Wnd()->GetCtrl(MESBTN_VOICE)->IsEnable());

    rig.Step({VK_LBUTTON});
    EXPECT_TRUE(rig.save.CheckKidokuFlag(3));
    // The second time through nothing waits for a click.
    EXPECT_GT(rig.StepUntil([&] { return rig.Snr()->HasLeft(); }, 20), 0);
    EXPECT_EQ(rig.Var(20), 2);
    EXPECT_TRUE(rig.Boxes().empty());  // no sound device: the voice is not heard, silently
}

// Without a sound device voices are not heard, silently, but a voice file that
// is not there is still reported and the script goes on. A voice never marks
// its line read; MESVSTOP forgets the pending voice.
TEST(SnrScreenMes, VoicesWithoutASoundDevice)
{
    FastRig rig("voicenodevice");
    rig.AddVoice("V0001");
    ASSERT_TRUE(rig.Start("MESVPLAY 2, \"NOPE\"\nMESVPLAY 3, \"\"\nMESVPLAY -1, \"V0001\"\nMESVPLAY 4, \"V0001\"\n"
                          "MESTXAREA\nMESVSTOP\nMOV 10, 1\nEND\n"));
    rig.Step();
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "【MESVPLAY】読み込みエラー(ファイル名：NOPE)");
    EXPECT_EQ(rig.services.mbForceClose, 0);
    EXPECT_FALSE(rig.save.CheckKidokuFlag(4));
    EXPECT_STREQ(rig.Wnd()->GetOutVoiceName(), "V0001");
    rig.Step();
    EXPECT_EQ(rig.Var(10), 1);
    EXPECT_STREQ(rig.Wnd()->GetOutVoiceName(), "");
    EXPECT_EQ(rig.Boxes().size(), 1u);
}

TEST(SnrScreenMes, TextSettingsChangeTheLayoutWithinTheWindowsRange)
{
    FastRig rig("textset");
    // MESTXAREA does nothing but end the frame's run: one step per frame.
    ASSERT_TRUE(rig.Start("MESFTSIZE 30\nMESTXAREA 1, 2\n"
                          "MESFTSIZE 5000\nMESTXAREA\n"
                          "MESFTSIZE -3\nMESTXAREA\n"
                          "MESFTCOLOR 0, 257, 2, 3\nMESFTCOLOR 1, 4, 5, 6\nMESFTCOLOR 7, 9, 9, 9\n"
                          "MESFTBLOD 1\nMESFTSHADOW 2\nMESTXKINSOKU 1\nMESTXDOWN 1\nEND\n"));
    const CMesTextBuffer* text = rig.Wnd()->GetTextBuffer();
    // The text images are 109 rows high: no larger font can be shown.
    ASSERT_EQ(rig.Wnd()->GetTextImage(0)->GetHeight(), 109);
    for (const int32_t size : {30, 109, 1}) {
        rig.Step();
        EXPECT_EQ(text->GetLayout().nFontSize, size);
    }
    rig.Step();
    const MESTEXTLAYOUT& l = text->GetLayout();
    EXPECT_EQ(l.nColor, 0xFF010203u);  // each value taken as its low byte
    EXPECT_EQ(l.nShadowColor, 0xFF040506u);
    EXPECT_EQ(l.bBold, 1);
    EXPECT_EQ(l.bShadow, 1);
    EXPECT_EQ(l.bKinsoku, 1);
    EXPECT_EQ(l.bTextDown, 1);
    EXPECT_TRUE(rig.Snr()->HasLeft());
}

TEST(SnrScreenMes, UnknownPlateIsReportedAndTheScriptGoesOn)
{
    FastRig rig("plate");
    ASSERT_TRUE(rig.Start("MESNAME 1\nMESNAME 3\nMOV 10, 1\nMSG 1, 7, \"\", \"あ\"\nEND\n"));
    rig.Step();
    EXPECT_EQ(rig.Var(10), 1);
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "【MESNAME】不正な名札Ｎｏです。");
    EXPECT_EQ(rig.services.mbForceClose, 0);
    // MSG's plate 7 does not exist either: it keeps plate 1, silently.
    EXPECT_EQ(rig.Wnd()->GetShowName(), 1);
}

// A wrong count, kind or index stops the script with the interpreter's message
// and ends the program; so does a free-form message or a choice in a closed window.
TEST(SnrScreenMes, BadParametersEndTheProgramWithTheirMessage)
{
    struct Case {
        const char* script;
        const char* box;
    };
    const Case cases[] = {
        {"MSG 1, 0, \"\"", "【MSG】パラメータ数が不正エラー(パラメータ数：3個)"},
        {"MSG \"x\", 0, \"\", \"t\"", "【MSG】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"MESVPLAY \"x\", \"v\"", "【MESVPLAY】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"MESRUN \"x\"", "【MESRUN】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"MESRUN 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1",
         "【MESRUN】パラメータ数が不正エラー(パラメータ数：26個)"},
        {"MESRUN 1, \"t\"", "【MESRUN】メッセージウィンドウが開いている時のみ有効です。"},
        {"SELRUN 1, 1, \"P\", \"\"", "【SELRUN】メッセージウィンドウが開いている時のみ有効です。"},
        {"SELECT 2000, \"\", 1, 0", "【SELECT】パラメータが不正エラー(パラメータ：1番)"},
        {"SELECT 1, \"\", 2, 0", "【SELECT】パラメータが不正エラー(パラメータ：3番)"},
        {"SELECT 1, \"\", 0, 0", "【SELECT】パラメータが不正エラー(パラメータ：3番)"},
        {"SELECT 1, \"\", 2, 0, 256", "【SELECT】パラメータが不正エラー(パラメータ：5番)"},
        {"SELECT 1, \"\", 1", "【SELECT】パラメータ数が不正エラー(パラメータ数：3個)"},
        {"SELMAKE 10, 1, 0, 0, 1, 2, 3, 4, 5", "【SELMAKE】パラメータが不正エラー(パラメータ：1番)"},
        {"SELMAKE -1, 1, 0, 0, 1, 2, 3, 4, 5", "【SELMAKE】パラメータが不正エラー(パラメータ：1番)"},
        {"SELMAKE 0, 1, 0, 0, 1, 2, 3, 4", "【SELMAKE】パラメータ数が不正エラー(パラメータ数：8個)"},
        {"MWO\nSELRUN 2000, 1, \"P\", \"\"", "【SELRUN】パラメータが不正エラー(パラメータ：1番)"},
        {"MWO\nSELRUN 1, 11, \"P\", \"\"", "【SELRUN】パラメータが不正エラー(パラメータ：2番)"},
        {"MWO\nSELRUN 1, 0, \"P\", \"\"", "【SELRUN】パラメータが不正エラー(パラメータ：2番)"},
        {"MOVIE \"A.MPG\", \"\"", "【MOVIE】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"MESFTSIZE \"x\"", "【MESFTSIZE】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"MWO 1", "【MWO】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"LPT", "【LPT】パラメータ数が不正エラー(パラメータ数：0個)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        FastRig rig("badparam");
        rig.services.mbNoneEffect = 1;
        ASSERT_TRUE(rig.Start(std::string(c.script) + "\nMOV 10, 1\nEND\n"));
        rig.StepUntil([&] { return rig.services.mbForceClose != 0; }, 10);
        EXPECT_EQ(rig.services.mbForceClose, 1);
        ASSERT_EQ(rig.Boxes().size(), 1u);
        EXPECT_EQ(rig.Boxes()[0], c.box);
        EXPECT_EQ(rig.Var(10), 0);
        EXPECT_TRUE(rig.Snr()->IsHalted());
    }
}

TEST(SnrScreenMes, MovieIsHandedToTheMovieScreenAndTheScriptGoesOnAfterIt)
{
    FastRig rig("movie");
    rig.UseStandIns();
    const std::string longName(100, 'm');
    ASSERT_TRUE(rig.Start("MOVIE \"OP.MPG\", \"" + longName + "\", 1\nMOV 10, 1\nEND\n"));
    rig.Step();
    ASSERT_EQ(rig.made.size(), 1u);
    StandInScreen* movie = rig.made[0];
    EXPECT_EQ(movie->kind, "movie");
    EXPECT_EQ(movie->Owner(), rig.Snr());
    EXPECT_STREQ(movie->movie.szFile, "OP.MPG");
    EXPECT_EQ(std::string(movie->movie.szBGM), std::string(63, 'm'));  // cut to its field
    EXPECT_EQ(movie->movie.bGrab, 0);
    EXPECT_EQ(movie->movie.bSkip, 1);
    ASSERT_EQ(rig.services.calls.size(), 1u);
    const ScreenChange& c = rig.services.calls[0];
    EXPECT_EQ(c.next, movie);
    EXPECT_TRUE(c.keep);
    EXPECT_EQ(c.effect.time.nTime, 1000);
    EXPECT_EQ(c.second.time.nTime, 100);
    ASSERT_TRUE(c.hasBgm);
    EXPECT_EQ(c.bgm.nFlag, BGM_STOP);
    EXPECT_EQ(c.bgm.nFadeIn, 0);
    EXPECT_EQ(c.bgm.nFadeOut, 1000);
    EXPECT_EQ(rig.Var(10), 0);
    rig.Step();  // back from the movie
    EXPECT_EQ(rig.Var(10), 1);
}

TEST(SnrScreenMes, MovieWithoutAMovieScreenGoesOn)
{
    FastRig rig("nomovie");
    GetScreenMakers().movie = nullptr;
    ASSERT_TRUE(rig.Start("MOVIE \"OP.MPG\", \"\", 0\nMOV 10, 1\nEND\n"));
    rig.Step();
    EXPECT_EQ(rig.Var(10), 1);
    // The one change is END's.
    ASSERT_EQ(rig.services.calls.size(), 1u);
    EXPECT_EQ(rig.services.calls[0].next, nullptr);
}

TEST(SnrScreenMes, CursorFollowsTheWindow)
{
    FastRig rig("cursor");
    rig.services.mbNoneEffect = 1;
    ASSERT_TRUE(rig.Start("MWO\nMSG 1, -1, \"\", \"あ\"\nEND\n"));
    rig.OpenWindow();
    rig.Step();
    rig.Step();
    EXPECT_EQ(rig.services.mnCursorIndex, 2);  // the wait mark
    rig.Step({VK_RBUTTON});                    // hides the window
    rig.Step();
    EXPECT_EQ(rig.services.mnCursorIndex, 1);
    rig.Step({VK_RBUTTON});
    rig.Step({VK_LBUTTON});
    rig.Step();
    EXPECT_EQ(rig.services.mnCursorIndex, 0);
}

// END outside a replay leaves for the title with the scenario's music; with no
// title screen, for no screen at all (the program ends once the change has run).
TEST(SnrScreenMes, EndLeavesForTheTitleWithTheScenariosMusic)
{
    for (const int variant : {0, 1, 2}) {
        SCOPED_TRACE(variant);
        FastRig rig("end");
        if (variant > 0) rig.UseStandIns(/*titleFails=*/variant == 2);
        ASSERT_TRUE(rig.Start("END\n", nullptr, "M01"));
        rig.Step();
        EXPECT_TRUE(rig.Snr()->HasLeft());
        EXPECT_TRUE(rig.Snr()->IsHalted());
        if (variant == 2) {
            EXPECT_TRUE(rig.services.calls.empty());
            EXPECT_EQ(rig.services.mbForceClose, 1);
            continue;
        }
        ASSERT_EQ(rig.services.calls.size(), 1u);
        const ScreenChange& c = rig.services.calls[0];
        EXPECT_FALSE(c.isReturn);
        EXPECT_FALSE(c.keep);
        EXPECT_EQ(c.effect.nEffect, OV_FADE);
        EXPECT_EQ(c.effect.time.nTime, 1000);
        EXPECT_EQ(c.second.time.nTime, 1000);
        EXPECT_STREQ(c.bgm.szName, "M01");
        EXPECT_EQ(c.bgm.nFlag, BGM_STOP | BGM_PLAY);
        EXPECT_EQ(c.bgm.nFadeIn, 1000);
        EXPECT_EQ(c.bgm.nFadeOut, 1000);
        if (variant == 0) {
            EXPECT_EQ(c.next, nullptr);
        } else {
            ASSERT_EQ(rig.made.size(), 1u);
            EXPECT_EQ(c.next, rig.made[0]);
            EXPECT_EQ(rig.made[0]->kind, "title");
            EXPECT_EQ(rig.made[0]->arg, 1);
        }
        // Nothing more runs.
        rig.Step();
        EXPECT_EQ(rig.services.calls.size(), 1u);
    }
}

// END during a scene replay returns to the screen that started it: its music
// goes on when it still plays, starts when another plays, stops when none.
TEST(SnrScreenMes, EndOfAReplayReturnsWithTheMusicKept)
{
    struct Case {
        const char* music;
        int32_t flags;
    };
    for (const Case c : {Case{"M02", 0}, Case{"M03", BGM_STOP | BGM_PLAY}, Case{"", BGM_STOP}}) {
        SCOPED_TRACE(c.music);
        CBGMBuffer bgm;
        CopyFixed(bgm.mszName, sizeof bgm.mszName, "M02");
        bgm.mbPlay = 1;
        FastRig rig("endreplay");
        rig.services.mpBGMBuffer = &bgm;
        rig.save.mbSceneReplay = 1;
        StandInScreen owner(nullptr, "extras");
        ASSERT_TRUE(rig.Start("END\n", &owner, c.music));
        rig.Step();
        ASSERT_EQ(rig.services.calls.size(), 1u);
        const ScreenChange& call = rig.services.calls[0];
        EXPECT_TRUE(call.isReturn);
        EXPECT_EQ(call.count, 1);
        EXPECT_EQ(call.effect.time.nTime, 1000);
        EXPECT_EQ(call.second.time.nTime, 1000);
        EXPECT_STREQ(call.bgm.szName, c.music);
        EXPECT_EQ(call.bgm.nFlag, c.flags);
        EXPECT_EQ(call.bgm.nFadeIn, 1000);
        EXPECT_EQ(call.bgm.nFadeOut, 1000);
        rig.screen.reset();
    }
}

}  // namespace
