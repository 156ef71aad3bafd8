// The title screen: its states with and without skips, the opening's screen
// change, the name's growth and blend, the menu's five actions through the
// makers' seam with their fades and music changes, the End question's answers,
// the opening again after the menu time, and what it lets go when it comes in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "game/CDIBMovieScreen.h"
#include "game/CDIBTitleScreen.h"
#include "graphics/CCpuInfo.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "tests/game/TitleRig.h"
#include "tests/support/SoundPlayers.h"
#include "tools/lib/OggMake.h"

using keva_test::kNameH;
using keva_test::kNameW;
using keva_test::kPictureColor;
using keva_test::NamePixel;
using keva_test::RecordingServices;
using keva_test::StandInMenu;
using keva_test::TitleStandIn;
using keva_test::TitleRig;

namespace {

// The state and step after each frame that changed them: "frame:state/step".
std::vector<std::string> Milestones(TitleRig& rig, const std::vector<int>& clickFrames, int limit = 400)
{
    std::vector<std::string> out;
    int state = rig.title->GetState(), step = rig.title->GetStep();
    for (int f = 1; f <= limit && rig.title->GetState() != TITLE_STATE_MENU; ++f) {
        bool click = false;
        for (int c : clickFrames) click = click || c == f;
        if (click)
            rig.Frame({VK_LBUTTON});
        else
            rig.Frame();
        if (rig.title->GetState() != state || rig.title->GetStep() != step) {
            state = rig.title->GetState();
            step = rig.title->GetStep();
            out.push_back(std::to_string(f) + ":" + std::to_string(state) + "/" + std::to_string(step));
        }
    }
    return out;
}

void ExpectFade(const OVPARAM& p, int32_t ms)
{
    EXPECT_EQ(p.nEffect, OV_FADE);
    EXPECT_EQ(p.time.nTime, ms);
}

void ExpectMusic(const BGMCHANGE& m, const char* name, int32_t flags, int32_t fadeIn, int32_t fadeOut)
{
    EXPECT_STREQ(m.szName, name);
    EXPECT_EQ(m.nFlag, flags);
    EXPECT_EQ(m.nDelay, 0);
    EXPECT_EQ(m.nFadeIn, fadeIn);
    EXPECT_EQ(m.nFadeOut, fadeOut);
}

// The exact pixel path for a scope.
struct ExactPath {
    ExactPath() { SetPixelPath(PixelPath::Exact); }
    ~ExactPath() { SetPixelPath(PixelPath::Auto); }
};

// The colour of `over` blended onto `under` (the alpha byte is left out: the
// blits keep their own rule for it).
uint32_t Blended(uint32_t under, uint32_t over)
{
    CDIBImage::BlendPixel(&under, &over, 0xFFFFFFFFu);
    return under & 0x00FFFFFFu;
}
uint32_t Rgb(uint32_t pixel) { return pixel & 0x00FFFFFFu; }

}  // namespace

// The program's start: the first frame calls the opening over the title with
// 1 ms fades and the music stopped; the title then shows its first picture,
// without the name, for the movie's return. Then, frame by frame (30 ms): the
// first picture changes to the second over 1000 ms, the second to the menu
// picture with the buttons, the name grows for 1000 ms, and the menu is there.
TEST(TitleScreen, StartsWithTheOpeningThenThePicturesTheNameAndTheMenu)
{
    TitleRig rig("title_sequence");
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
    EXPECT_EQ(rig.title->GetState(), TITLE_STATE_OPENING);
    EXPECT_FALSE(rig.title->IsVisible());
    EXPECT_TRUE(rig.title->IsFirstOpening());

    rig.Frame();
    ASSERT_EQ(rig.services.changes.size(), 1u);
    const RecordingServices::Change& c = rig.services.changes[0];
    EXPECT_TRUE(c.keep);
    ASSERT_TRUE(c.hasEffect && c.hasSecond && c.hasMusic);
    ExpectFade(c.effect, 1);
    ExpectFade(c.second, 1);
    ExpectMusic(c.music, "", BGM_STOP, 0, 1);
    auto* movie = dynamic_cast<CDIBMovieScreen*>(c.next);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetParent(), rig.title.get());
    EXPECT_STREQ(movie->GetParam().szFile, "OP.MPG");
    EXPECT_EQ(movie->GetParam().bGrab, 0);
    EXPECT_EQ(movie->GetParam().bSkip, 1);
    EXPECT_STREQ(movie->GetParam().szBGM, "M01");
    EXPECT_EQ(rig.title->GetState(), TITLE_STATE_NAME);
    EXPECT_TRUE(rig.title->IsVisible());
    EXPECT_FALSE(rig.title->IsNameShown());
    EXPECT_FALSE(rig.title->IsFirstOpening());
    EXPECT_EQ(rig.title->GetBaseIndex(), 0);
    EXPECT_EQ(rig.title->mpBackImage->GetBits()[0], kPictureColor[0]);

    // Frames counted from the movie's return.
    const std::vector<std::string> expected = {"1:1/1", "36:1/2", "71:1/10", "72:1/11", "106:2/0"};
    EXPECT_EQ(Milestones(rig, {}), expected);
    EXPECT_EQ(rig.title->GetBaseIndex(), 2);
    EXPECT_TRUE(rig.title->IsNameShown());
    EXPECT_EQ(rig.services.changes.size(), 1u);
}

// A click (or Enter, or Control held, or the "NoneEffect" setting) during a
// picture change brings it to its end at once and ends it on the next frame;
// during the growth it puts the name in place at once.
TEST(TitleScreen, SkipsEndEachPictureChangeAndTheGrowthAtOnce)
{
    {
        TitleRig rig("title_skip_clicks");
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
        rig.Frame();
        // Frames counted from the movie's return: clicks at 9, 13 and 19.
        const std::vector<std::string> expected = {"1:1/1", "11:1/2", "15:1/10", "16:1/11", "20:2/0"};
        EXPECT_EQ(Milestones(rig, {9, 13, 19}), expected);
    }
    {
        TitleRig rig("title_skip_setting");
        rig.services.mbNoneEffect = 1;
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
        rig.Frame();
        const std::vector<std::string> expected = {"1:1/1", "4:1/2", "7:1/10", "8:1/11", "10:2/0"};
        EXPECT_EQ(Milestones(rig, {}), expected);
    }
    {
        TitleRig rig("title_skip_held");
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
        rig.Frame();
        int n = 0;
        while (rig.title->GetState() != TITLE_STATE_MENU && n < 50) {
            rig.Frame({}, {VK_CONTROL});
            ++n;
        }
        EXPECT_EQ(n, 10);
    }
}

// The buttons take no input during the pictures and the name, and take it
// again in the menu.
TEST(TitleScreen, ButtonsWaitForTheMenu)
{
    TitleRig rig("title_buttons_wait");
    StandInMenu menu;
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
    rig.Frame();
    rig.Frame();
    rig.ClickButton(TITLEBTN_START);
    EXPECT_TRUE(menu.made.empty());
    rig.RunToMenu();
    rig.ClickButton(TITLEBTN_START);
    EXPECT_EQ(menu.made, (std::vector<std::string>{"start"}));
}

// The name's rectangle and colour: in place for a still name; while it grows
// (integer steps, each division toward zero) it shrinks from the extra size
// onto its place and fades in.
TEST(TitleScreen, NameQuadFollowsTheGrowthFormula)
{
    const TitleNameLayout name = {14, 9, 100, 100, 1000};
    const TitleNameLayout odd = {14, 9, 101, 37, 1000};
    const struct {
        const TitleNameLayout* layout;
        int32_t e, d;
        int32_t x, y, w, h;
        uint32_t color;
    } cases[] = {
        {&name, 0, 1000, -36, -41, 140, 120, 0x00FFFFFFu},
        {&name, 500, 1000, -11, -16, 90, 70, 0x7FFFFFFFu},
        {&name, 1000, 1000, 14, 9, 40, 20, 0xFFFFFFFFu},
        {&odd, 333, 1000, -20, -4, 108, 45, 0x54FFFFFFu},
        {&name, 700, 0, 14, 9, 40, 20, 0xFFFFFFFFu},   // no growth time: in place
        {&name, 700, -5, 14, 9, 40, 20, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("e " + std::to_string(c.e) + " d " + std::to_string(c.d));
        int32_t x, y, w, h;
        uint32_t color;
        CDIBTitleScreen::NameRect(*c.layout, kNameW, kNameH, c.e, c.d, x, y, w, h, color);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(color, c.color);
    }
}

// The screen's quad at 0, d/2 and d of the growth: the element stretched onto
// the rectangle above, then one to one in place.
TEST(TitleScreen, TheNameGrowsThroughItsQuad)
{
    TitleRig rig("title_name_quad");
    rig.services.mbNoneEffect = 1;
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
    rig.services.mbNoneEffect = 1;
    for (int i = 0; i < 20 && rig.title->GetStep() != 10; ++i) rig.Frame();
    ASSERT_EQ(rig.title->GetStep(), 10);
    rig.services.mbNoneEffect = 0;
    const struct {
        int32_t ms;
        int16_t x0, y0, x1, y1;
        uint32_t color;
    } frames[] = {
        {0, -36, -41, -36 + 139, -41 + 119, 0x00FFFFFFu},
        {500, -11, -16, -11 + 89, -16 + 69, 0x7FFFFFFFu},
        {500, 14, 9, 14 + 39, 9 + 19, 0xFFFFFFFFu},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.ms);
        rig.Frame({}, {}, f.ms);
        const DIBVERTEX& q = rig.title->GetNameVB();
        EXPECT_EQ(q.pos[0].x, f.x0);
        EXPECT_EQ(q.pos[0].y, f.y0);
        EXPECT_EQ(q.pos[2].x, f.x1);
        EXPECT_EQ(q.pos[2].y, f.y1);
        EXPECT_EQ(q.src[0].u, 0);
        EXPECT_EQ(q.src[2].u, kNameW - 1);
        EXPECT_EQ(q.src[2].v, kNameH - 1);
        EXPECT_EQ(q.color, f.color);
    }
    rig.Frame();
    EXPECT_EQ(rig.title->GetState(), TITLE_STATE_MENU);
}

// The name is blended once, onto the menu picture, on both roads into the
// menu (from the game at once, and after the opening), in what the screen
// draws and in the picture it hands to the flow, frame after frame; the back
// and draw images never hold it.
TEST(TitleScreen, TheNameIsBlendedOnceOnBothRoads)
{
    ExactPath exact;
    const uint32_t rim = Blended(kPictureColor[2], NamePixel(0, 0));
    const uint32_t middle = Rgb(NamePixel(kNameW / 2, kNameH / 2));
    ASSERT_NE(rim, Blended(rim | 0xFF000000u, NamePixel(0, 0))) << "a second blend would show";
    for (bool opening : {false, true}) {
        SCOPED_TRACE(opening ? "after the opening" : "back from the game");
        TitleRig rig(opening ? "title_blend_opening" : "title_blend_menu");
        ASSERT_TRUE(rig.Make(opening ? CDIBTitleScreen::kStartOpening : CDIBTitleScreen::kStartMenu));
        if (opening) rig.RunToMenu();
        for (int i = 0; i < 3; ++i) rig.Frame();
        const CDIBImage* shown = rig.dirty.mpImage;
        EXPECT_EQ(Rgb(shown->GetBits()[9 * 800 + 14]), rim);
        EXPECT_EQ(Rgb(shown->GetBits()[19 * 800 + 34]), middle);
        CDIBImage copy;
        ASSERT_TRUE(copy.Create(800, 600));
        rig.title->CopyImage(&copy);
        EXPECT_EQ(Rgb(copy.GetBits()[9 * 800 + 14]), rim);
        EXPECT_EQ(Rgb(copy.GetBits()[19 * 800 + 34]), middle);
        EXPECT_EQ(rig.title->mpBackImage->GetBits()[9 * 800 + 14], kPictureColor[2]);
        EXPECT_EQ(rig.title->mpDrawImage->GetBits()[9 * 800 + 14], kPictureColor[2]);
        // A button's cell is copied onto the picture.
        const CtrlLayout& start = CDIBTitleScreen::sLayout.ctrl[0];
        EXPECT_EQ(copy.GetBits()[(start.nY + 1) * 800 + start.nX + 1], keva_test::TitleCellColor(1));
    }
}

// Back from the game: the menu at once, the name in place, no opening.
TEST(TitleScreen, FromTheGameTheMenuShowsAtOnce)
{
    TitleRig rig("title_from_game");
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
    EXPECT_EQ(rig.title->GetState(), TITLE_STATE_MENU);
    EXPECT_TRUE(rig.title->IsVisible());
    EXPECT_TRUE(rig.title->IsNameShown());
    EXPECT_FALSE(rig.title->IsFirstOpening());
    EXPECT_EQ(rig.title->GetBaseIndex(), 2);
    rig.Frame();
    EXPECT_TRUE(rig.services.changes.empty());
}

// The menu's five buttons through the makers' seam: each maker gets its owner
// and parameter, and the title hands its screen to the flow with the layout's
// fades and music change (Start replaces everything, the others are called).
TEST(TitleScreen, MenuButtonsOpenTheirScreens)
{
    CDIBTitleScreen::ResetStatic();
    const struct {
        int id;
        const char* maker;
        bool keep;
        int32_t effect;
        int32_t second;  // 0: none
        bool music;
    } cases[] = {
        {TITLEBTN_START, "start", false, 700, 1100, true},
        {TITLEBTN_LOAD, "load", true, 310, 0, false},
        {TITLEBTN_OMAKE, "omake", true, 1510, 0, false},
        {TITLEBTN_OPTION, "option", true, 320, 0, false},
        {TITLEBTN_END, "quit", true, 330, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.maker);
        TitleRig rig(std::string("title_menu_") + c.maker);
        TitleLayout& l = CDIBTitleScreen::sLayout;
        l.nStartFade[0] = 700;
        l.nStartFade[1] = 1100;
        l.nLoadFade = 310;
        l.nOmakeFade = 1510;
        l.nOptionFade = 320;
        l.nEndFade[0] = 330;
        StandInMenu menu;
        rig.save.mbSceneReplay = 1;
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
        rig.ClickButton(c.id);
        EXPECT_EQ(menu.made, (std::vector<std::string>{c.maker}));
        ASSERT_EQ(rig.services.changes.size(), 1u);
        const RecordingServices::Change& ch = rig.services.changes[0];
        EXPECT_EQ(ch.keep, c.keep);
        ASSERT_TRUE(ch.hasEffect);
        ExpectFade(ch.effect, c.effect);
        EXPECT_EQ(ch.hasSecond, c.second != 0);
        if (c.second) ExpectFade(ch.second, c.second);
        EXPECT_EQ(ch.hasMusic, c.music);
        if (c.music) ExpectMusic(ch.music, "", BGM_STOP, 1100, 700);
        auto* s = dynamic_cast<TitleStandIn*>(ch.next);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Owner(), c.id == TITLEBTN_START ? nullptr : rig.title.get());
        if (c.id == TITLEBTN_START) {
            EXPECT_EQ(rig.save.mbSceneReplay, 0) << "a new game is no scene replay";
            EXPECT_EQ(s->start.bLoad, 0);
            EXPECT_EQ(s->start.nSlot, 0);
            EXPECT_STREQ(s->start.szScript, "START");
            EXPECT_STREQ(s->start.szBGM, "M01");
        } else {
            EXPECT_EQ(rig.save.mbSceneReplay, 1);
        }
        if (c.id == TITLEBTN_OMAKE) {
            EXPECT_EQ(s->music, "M01");
        }
        if (c.id == TITLEBTN_END) {
            EXPECT_EQ(s->caller, rig.title.get());
            EXPECT_EQ(s->tag, 0);
        }
        EXPECT_EQ(rig.services.mbForceClose, 0);
    }
}

// A screen that cannot be made ends the game; a screen this build lacks
// leaves its button doing nothing.
TEST(TitleScreen, AScreenThatCannotBeMadeEndsTheGameAndAMissingOneDoesNothing)
{
    {
        TitleRig rig("title_menu_fail");
        StandInMenu menu;
        menu.fail = true;
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
        rig.ClickButton(TITLEBTN_OPTION);
        EXPECT_EQ(menu.made, (std::vector<std::string>{"option"}));
        EXPECT_TRUE(rig.services.changes.empty());
        EXPECT_EQ(rig.services.mbForceClose, 1);
    }
    {
        TitleRig rig("title_menu_missing");
        StandInMenu menu;
        GetScreenMakers().saveLoad = nullptr;
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
        rig.ClickButton(TITLEBTN_LOAD);
        EXPECT_TRUE(rig.services.changes.empty());
        EXPECT_EQ(rig.services.mbForceClose, 0);
        rig.ClickButton(TITLEBTN_OPTION);
        EXPECT_EQ(rig.services.changes.size(), 1u);
    }
}

// The End question's answers: yes fades everything out with the music and
// closes the game; no returns to the title; other tags are not the title's.
TEST(TitleScreen, TheEndQuestionsAnswers)
{
    TitleRig rig("title_reaction");
    CDIBTitleScreen::sLayout.nEndFade[1] = 1200;
    CDIBTitleScreen::sLayout.nEndFade[2] = 250;
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
    EXPECT_EQ(rig.title->Reaction(1, 1), 0);
    EXPECT_EQ(rig.title->Reaction(7, 0), 0);
    EXPECT_TRUE(rig.services.changes.empty());
    EXPECT_TRUE(rig.services.returns.empty());

    rig.title->Reaction(0, 0);
    ASSERT_EQ(rig.services.returns.size(), 1u);
    const RecordingServices::Return& r = rig.services.returns[0];
    EXPECT_EQ(r.count, 1);
    ExpectFade(r.effect, 250);
    EXPECT_FALSE(r.hasSecond);
    EXPECT_FALSE(r.hasMusic);

    rig.title->Reaction(0, 1);
    ASSERT_EQ(rig.services.changes.size(), 1u);
    const RecordingServices::Change& c = rig.services.changes[0];
    EXPECT_EQ(c.next, nullptr);
    EXPECT_FALSE(c.keep);
    ExpectFade(c.effect, 1200);
    EXPECT_FALSE(c.hasSecond);
    ASSERT_TRUE(c.hasMusic);
    ExpectMusic(c.music, "", BGM_STOP, 0, 1200);
}

// The menu time counts every frame in the menu whatever the player does
// (here the pointer moves over the buttons and keys are pressed); once above
// the layout's time the opening plays again, now with the layout's fades and
// the music faded out, and the pictures and name follow its return.
TEST(TitleScreen, TheOpeningPlaysAgainAfterTheMenuTimeWhateverThePlayerDoes)
{
    TitleRig rig("title_idle");
    CDIBTitleScreen::sLayout.nMenuTime = 300;
    CDIBTitleScreen::sLayout.nOpeningFade[0] = 800;
    CDIBTitleScreen::sLayout.nOpeningFade[1] = 600;
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
    int frames = 0;
    while (rig.title->GetState() == TITLE_STATE_MENU && frames < 100) {
        const CtrlLayout& b = CDIBTitleScreen::sLayout.ctrl[frames % kTitleButtons];
        if (frames % 2)
            rig.MouseFrame(b.nX + 3 + frames % 5, b.nY + 2);
        else
            rig.Frame({VK_DOWN, VK_SPACE});
        ++frames;
    }
    EXPECT_EQ(frames, 12) << "330 ms > 300 ms after 11 frames, the opening state on the 12th";
    EXPECT_EQ(rig.title->GetState(), TITLE_STATE_OPENING);
    EXPECT_EQ(rig.title->GetMenuTime(), 0);
    EXPECT_TRUE(rig.services.changes.empty()) << "the opening plays on the next frame";
    rig.Frame();
    ASSERT_EQ(rig.services.changes.size(), 1u);
    const RecordingServices::Change& c = rig.services.changes[0];
    EXPECT_TRUE(c.keep);
    ExpectFade(c.effect, 800);
    ExpectFade(c.second, 600);
    ExpectMusic(c.music, "", BGM_STOP, 0, 800);
    EXPECT_NE(dynamic_cast<CDIBMovieScreen*>(c.next), nullptr);
    EXPECT_EQ(rig.title->GetState(), TITLE_STATE_NAME);
    EXPECT_FALSE(rig.title->IsNameShown());
    EXPECT_EQ(rig.title->GetBaseIndex(), 0);
    EXPECT_LT(rig.RunToMenu(), 200);
}

// The first showing: an alpha transition through the entry rule image when
// the layout names one, else the base screen's (none).
TEST(TitleScreen, EntryTransitionFollowsTheEntryRuleImage)
{
    TitleRig rig("title_entry");
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
    OVPARAM p;
    std::memset(&p, 0x5A, sizeof p);
    rig.title->GetCallEffectParam(&p);
    EXPECT_EQ(p.nEffect, OV_NONE);
    std::strcpy(CDIBTitleScreen::sLayout.pic[0].szRule, "RULE_X");
    rig.title->GetCallEffectParam(&p);
    EXPECT_EQ(p.nEffect, OV_ALPHA);
    EXPECT_EQ(p.alpha.nTime, 1000);
    EXPECT_EQ(p.alpha.nType, 0);
    EXPECT_STREQ(p.alpha.szRule, "RULE_X");
}

// Until the opening has started the title draws and hands out nothing.
TEST(TitleScreen, NothingIsDrawnBeforeTheOpening)
{
    TitleRig rig("title_invisible");
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
    CDIBImage target;
    ASSERT_TRUE(target.Create(800, 600));
    target.FillFull(0xFF010203u);
    rig.title->Draw(&target);
    rig.title->CopyImage(&target);
    for (int i : {0, 800 * 300 + 400, 800 * 600 - 1}) EXPECT_EQ(target.GetBits()[i], 0xFF010203u);
}

// ---------------------------------------------------------------------------
// With the sound players on a manual device.

namespace {

// The three players on a manual device over the rig's folder, with a music
// track, an effect and a voice.
class TitleSound {
public:
    explicit TitleSound(TitleRig& rig) : mRig(rig)
    {
        for (const char* folder : {"BGM", "SE", "VOICE"}) platform::MakeDirectory(rig.Root() + "/" + folder);
        const auto tone = [&](const std::string& path, double seconds) {
            const std::vector<uint8_t> b = oggmake::SineOgg(1, 44100, size_t(seconds * 44100), 440.0, 0.5);
            rig.WriteFile(path, std::string(b.begin(), b.end()));
        };
        tone("BGM/M01.OGG", 3.0);
        tone("SE/CHIME.OGG", 2.0);
        tone("VOICE/V01.OGG", 2.0);
        EXPECT_TRUE(players.Start(rig.Root()));
        players.Install(rig.services);
    }
    ~TitleSound()
    {
        mRig.title.reset();
        keva_test::SoundPlayers::Uninstall(mRig.services);
    }
    TitleSound(const TitleSound&) = delete;
    TitleSound& operator=(const TitleSound&) = delete;

    keva_test::SoundPlayers players;
    CBGMBuffer& bgm = players.bgm;
    CSEBuffer& se = players.se;
    CVoiceBuffer& voice = players.voice;

private:
    TitleRig& mRig;
};

}  // namespace

// A later opening reads the title music again to have it ready for the
// movie's return; that read stops the playing title music at once, so the
// change's fade-out of 1000 ms finds nothing left to fade.
TEST(TitleScreen, ALaterOpeningCutsTheTitleMusic)
{
    TitleRig rig("title_music_cut");
    TitleSound sound(rig);
    ASSERT_TRUE(sound.bgm.Read("M01"));
    ASSERT_TRUE(sound.bgm.Play(0, true));
    ASSERT_TRUE(sound.bgm.mbPlay);
    CDIBTitleScreen::sLayout.nMenuTime = 0;
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
    rig.Frame();
    rig.Frame();
    ASSERT_EQ(rig.title->GetState(), TITLE_STATE_OPENING);
    EXPECT_TRUE(sound.bgm.mbPlay);
    rig.Frame();
    ASSERT_EQ(rig.services.changes.size(), 1u);
    EXPECT_EQ(rig.services.changes[0].music.nFadeOut, 1000);
    EXPECT_FALSE(sound.bgm.mbPlay) << "stopped at once, not fading";
    EXPECT_EQ(sound.bgm.mnFadeMode, 0);
    EXPECT_TRUE(sound.bgm.CheckPlaying("M01") || std::string(sound.bgm.mszName) == "M01")
        << "the track stays loaded for the return";
}

// Brought in by a change of screens (not a return) the title lets the game's
// pictures, sound effects and voice go.
TEST(TitleScreen, ComingInLetsTheGamesPicturesSoundsAndVoiceGo)
{
    TitleRig rig("title_first");
    TitleSound sound(rig);
    CDIBSprite* picture = rig.mCache.Read("TITLE01");
    ASSERT_NE(picture, nullptr);
    rig.save.mpImage[3] = picture;
    rig.save.mpImage[200] = rig.mCache.Read("TITLE01");
    const int32_t handle = sound.se.Read("CHIME");
    ASSERT_GT(handle, 0);
    ASSERT_TRUE(sound.se.Play(handle, 0, true));
    rig.save.mnSEHandle[5] = handle;
    ASSERT_TRUE(sound.voice.Read("V01"));
    ASSERT_TRUE(sound.voice.Play(0, false));
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
    const int32_t heldByTitle = rig.mCache.GetReferences(picture) - 2;
    rig.title->OnChangeScreen1st();
    EXPECT_EQ(rig.save.mpImage[3], nullptr);
    EXPECT_EQ(rig.save.mpImage[200], nullptr);
    EXPECT_EQ(rig.mCache.GetReferences(picture), heldByTitle);
    EXPECT_EQ(rig.save.mnSEHandle[5], 0);
    EXPECT_FALSE(sound.se.IsPlay(handle));
    EXPECT_FALSE(sound.voice.mbPlay);
}

// A still name costs nothing a frame: the menu left alone draws nothing
// again. Where something under the name changes (a button the name's rim lies
// over), the name is blended once over just that part.
TEST(TitleScreen, AStillNameIsDrawnAgainOnlyWhereSomethingChanged)
{
    ExactPath exact;
    TitleRig rig("title_name_idle");
    const CtrlLayout& start = CDIBTitleScreen::DefaultLayout().ctrl[TITLEBTN_START];
    // The name's bottom rim (its rows 16-19) over rows 4-7 of the Start cell.
    CDIBTitleScreen::sLayout.name.nX = start.nX - 6;
    CDIBTitleScreen::sLayout.name.nY = start.nY - 12;
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
    for (int i = 0; i < 3; ++i) rig.Frame();
    EXPECT_TRUE(rig.dirty.GetUnion().IsEmpty());
    const uint32_t* shown = rig.dirty.mpImage->GetBits();
    const auto at = [&](int32_t x, int32_t y) { return Rgb(shown[y * 800 + x]); };
    const int32_t ox = start.nX + 1, oy = start.nY + 1;   // name pixel (7, 13): opaque, over the cell
    const int32_t px = start.nX + 1, py = start.nY - 9;   // name pixel (7, 3): rim, over the picture
    const int32_t cx = start.nX + 10, cy = start.nY + 5;  // name pixel (16, 17): rim, over the cell
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step == 0 ? "still" : step == 1 ? "lit" : "left");
        if (step == 1)
            for (int i = 0; i < 3; ++i) rig.MouseFrame(start.nX + 15, start.nY + 8);
        if (step == 2)
            for (int i = 0; i < 3; ++i) rig.MouseFrame(700, 200);
        const uint32_t cell = keva_test::TitleCellColor(step == 1 ? 2 : 1);
        EXPECT_EQ(at(cx, cy), Blended(cell, NamePixel(16, 17)));
        EXPECT_EQ(at(ox, oy), Rgb(NamePixel(7, 13)));
        EXPECT_EQ(at(px, py), Blended(kPictureColor[2], NamePixel(7, 3)));
    }
}
