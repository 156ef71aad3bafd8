// The sample game's whole road as a player takes it, in keva10 itself
// (headless, the real frame loop on a fake clock that every frame wait moves
// by the rest of the frame): the opening skipped, Start, the dialogue with
// its plate, voice and choice, a save in slot 1, back to the title, the save
// loaded, the extras (a seen picture in the viewer, the scene replay, the
// music room), the options cancelled and then kept, and End. Every input is
// the pointer moved to the middle of a control, then a click (down for one
// frame, up the next). The run writes what it saw into a report that the
// test compares; the saves and settings files are checked afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/CDIBButtonCtrl.h"
#include "framework/CInput.h"
#include "framework/CDIBCheckCtrl.h"
#include "framework/CDIBScrollCtrl.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBMesWnd.h"
#include "game/CDIBMovieScreen.h"
#include "game/CDIBOmakeScreen.h"
#include "game/CDIBOptionScreen.h"
#include "game/CDIBSaveLoadScreen.h"
#include "game/CDIBSelectScreen.h"
#include "game/CDIBSnrScreen.h"
#include "game/CDIBTitleScreen.h"
#include "core/InstallPath.h"
#include "media/CBGMBuffer.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "shell/AppMain.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "tests/support/ShellProcess.h"
#include "tests/sample/SampleCopy.h"
#include "tests/support/TestEnv.h"

namespace {

const std::string& kGame = keva_test::kSampleGame;

bool Built()
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(kGame + "/MGD/TITLE.MGD", bytes) &&
           platform::ReadWholeFile(kGame + "/MSD/START.MSD", bytes) &&
           platform::ReadWholeFile(kGame + "/MSD/OMAKE.MSD", bytes);
}

// Frames a step may wait for its screen before the run gives up.
constexpr int kStepFrames = 3000;
// Frames a screen stays settled before a step acts on it.
constexpr int kSettleFrames = 4;

std::string ScreenName(CDIBBaseScreen* s)
{
    if (!s) return "none";
    if (dynamic_cast<CDIBTitleScreen*>(s)) return "title";
    if (dynamic_cast<CDIBMovieScreen*>(s)) return "movie";
    if (dynamic_cast<CDIBConfScreen*>(s)) return "conf";
    if (auto* sl = dynamic_cast<CDIBSaveLoadScreen*>(s)) return sl->IsSave() ? "save" : "load";
    if (dynamic_cast<CDIBOptionScreen*>(s)) return "option";
    if (dynamic_cast<CDIBOmakeScreen*>(s)) return "omake";
    if (dynamic_cast<CDIBSelectScreen*>(s)) return "select";
    if (auto* snr = dynamic_cast<CDIBSnrBaseScreen*>(s)) {
        const CSnrBuffer* b = snr->GetBuffer();
        return std::string("snr:") + (b ? b->GetFileName() : "");
    }
    return "other";
}

// The middle of a control's picture on the screen (its quad; a slider's track).
bool CtrlMiddle(CBaseGame* owner, int32_t id, int32_t& x, int32_t& y)
{
    if (!owner) return false;
    CDIBBaseCtrl* c = owner->GetCtrl(id);
    if (!c) return false;
    const DIBVERTEX* q = nullptr;
    if (auto* b = dynamic_cast<CDIBButtonCtrl*>(c)) q = &b->GetVertex();
    else if (auto* k = dynamic_cast<CDIBCheckCtrl*>(c)) q = &k->GetVertex();
    else if (auto* s = dynamic_cast<CDIBScrollCtrl*>(c)) q = &s->GetTrackVertex();
    if (!q) return false;
    x = (q->pos[DIBVERTEX::TL].x + q->pos[DIBVERTEX::BR].x) / 2;
    y = (q->pos[DIBVERTEX::TL].y + q->pos[DIBVERTEX::BR].y) / 2;
    return true;
}

struct Road;

struct Step {
    Step(std::string n, std::function<bool(Road&)> r, std::function<void(Road&)> a,
         std::function<bool(Road&)> u = {})
        : name(std::move(n)), ready(std::move(r)), act(std::move(a)), until(std::move(u))
    {
    }
    std::string name;
    // The step acts once this has held for a few frames.
    std::function<bool(Road&)> ready;
    // What it does: usually queues a click.
    std::function<void(Road&)> act;
    // Set: the step acts again and again (once ready) until this holds after
    // its first act.
    std::function<bool(Road&)> until;
};

struct Road {
    platform::FakeInputState* keys = nullptr;
    CMainWindow* w = nullptr;
    std::vector<Step> steps;
    size_t step = 0;
    int frame = 0;
    int readyFrames = 0;
    int stepFrames = 0;
    std::string screens;  // each change of the current screen
    std::string notes;    // what the steps saw, one line each
    // The click in progress: 0 none; else the phases left (pointer, down, up).
    int inputPhase = 0;
    int32_t cx = 0, cy = 0;
    int lastRefresh = -1;

    CDIBBaseScreen* Current() const { return w && w->mpRootFlow ? w->mpRootFlow->GetCurrentScreen() : nullptr; }
    bool Settled() const { return w && w->mpRootFlow && !w->mpRootFlow->IsChanging(); }
    template <class T>
    T* On() const
    {
        return Settled() ? dynamic_cast<T*>(Current()) : nullptr;
    }
    CDIBSnrScreen* Snr(const char* file) const
    {
        auto* s = On<CDIBSnrScreen>();
        if (!s || !s->GetBuffer()) return nullptr;
        return std::strcmp(s->GetBuffer()->GetFileName(), file) == 0 ? s : nullptr;
    }
    CDIBMesWnd* MesWnd(const char* file) const
    {
        CDIBSnrScreen* s = Snr(file);
        return s ? s->GetMesWnd() : nullptr;
    }
    // Whether a control stands where it stood a frame ago (it has stopped moving).
    bool Still(CBaseGame* owner, int32_t id)
    {
        int32_t x = 0, y = 0;
        if (!CtrlMiddle(owner, id, x, y)) return false;
        const bool still = x == stillX && y == stillY;
        stillX = x;
        stillY = y;
        return still;
    }
    int32_t stillX = -1, stillY = -1;
    void Note(const std::string& key, const std::string& value) { notes += key + ": " + value + "\n"; }
    bool Noted(const std::string& key) const { return notes.find(key + ": ") != std::string::npos; }
    void ClickAt(int32_t x, int32_t y)
    {
        cx = x;
        cy = y;
        inputPhase = 3;
    }
    void Click(CBaseGame* owner, int32_t id)
    {
        int32_t x = 0, y = 0;
        if (!CtrlMiddle(owner, id, x, y)) {
            Note("fault", "no control " + std::to_string(id) + " at step " + steps[step].name);
            return;
        }
        ClickAt(x, y);
    }
    // One pass of the frame loop (a frame each on the fake clock).
    void Frame()
    {
        ++frame;
        const std::string name = ScreenName(Current());
        if (screens.empty() || screens.substr(screens.rfind(' ') + 1) != name) screens += " " + name;
        if (inputPhase > 0) {
            // A phase lasts one poll of the input.
            if (keys->refreshCount == lastRefresh) return;
            lastRefresh = keys->refreshCount;
            if (inputPhase == 3) keys->MoveTo(cx, cy);
            else if (inputPhase == 2) keys->Press(VK_LBUTTON);
            else keys->Lift(VK_LBUTTON);
            --inputPhase;
            return;
        }
        if (step >= steps.size()) return;
        Step& s = steps[step];
        if (++stepFrames > kStepFrames) {
            Note("fault", "stuck at " + s.name + " on" + screens.substr(screens.rfind(' ')));
            step = steps.size();
            w->PostQuit();
            return;
        }
        if (s.until && acted && s.until(*this)) {
            Next();
            return;
        }
        if (!s.ready(*this)) {
            readyFrames = 0;
            return;
        }
        if (++readyFrames < kSettleFrames) return;
        readyFrames = 0;
        s.act(*this);
        acted = true;
        if (!s.until) Next();
    }
    void Next()
    {
        ++step;
        stepFrames = 0;
        readyFrames = 0;
        acted = false;
    }
    bool acted = false;  // the step has acted at least once
};

std::string ConfigText(const ConfigRecord& c)
{
    std::ostringstream o;
    o << "mode " << c.nScreenMode << " skip " << c.nSkipMode << " speeds " << c.nMesSpeed << "," << c.nAutoSpeed
      << " on " << int(c.bBGM) << int(c.bSE) << int(c.bVoice) << " volumes " << c.nBGMVolume << "," << c.nSEVolume
      << "," << c.nVoiceVolume;
    return o.str();
}

// The road, step by step. Clicks on the dialogue and the viewer go to a spot
// no control covers.
std::vector<Step> RoadSteps()
{
    auto clickFree = [](Road& r) { r.ClickAt(400, 200); };
    auto titleMenu = [](Road& r) {
        auto* t = r.On<CDIBTitleScreen>();
        return t && t->GetState() == TITLE_STATE_MENU;
    };
    auto clickTitle = [](int32_t id) { return [id](Road& r) { r.Click(r.On<CDIBTitleScreen>(), id); }; };
    auto clickMes = [](int32_t id) { return [id](Road& r) { r.Click(r.MesWnd("START"), id); }; };
    auto inStart = [](Road& r) { return r.Snr("START") != nullptr; };
    // The window is open and waits for a click: its buttons act.
    auto waits = [](Road& r) {
        CDIBMesWnd* m = r.MesWnd("START");
        return m && m->IsOpening() && !m->IsAnimating() && m->IsWaitShown();
    };
    auto noteMessage = [](const std::string& what) {
        return [what](Road& r) {
            const CSaveData* d = r.w->mpSaveData;
            r.Note(what, "message " + std::to_string(r.MesWnd("START")->GetMesID()) + " v100 " +
                             std::to_string(d->mnValue[100]) + " sub-title " + platform::SjisToUtf8(d->mSubTitle));
        };
    };
    auto onConf = [](Road& r) { return r.On<CDIBConfScreen>() != nullptr; };
    auto yes = [](Road& r) { r.Click(r.On<CDIBConfScreen>(), CONFBTN_YES); };
    auto onSlots = [](Road& r) { return r.On<CDIBSaveLoadScreen>() != nullptr; };
    // The first slot button, captioned "No.1" (its file is GAME00.SAV).
    auto slot1 = [](Road& r) { r.Click(r.On<CDIBSaveLoadScreen>(), SLBTN_SLOT); };
    auto onOmake = [](Road& r) { return r.On<CDIBOmakeScreen>() != nullptr; };
    auto clickOmake = [](int32_t id) { return [id](Road& r) { r.Click(r.On<CDIBOmakeScreen>(), id); }; };
    auto onOption = [](Road& r) { return r.On<CDIBOptionScreen>() != nullptr; };
    auto clickOption = [](int32_t id) { return [id](Road& r) { r.Click(r.On<CDIBOptionScreen>(), id); }; };
    // The music volume: a click right of the middle of its track.
    auto louder = [](Road& r) {
        int32_t x = 0, y = 0;
        if (CtrlMiddle(r.On<CDIBOptionScreen>(), OPTSLD_BGMVOL, x, y)) r.ClickAt(x + 40, y);
    };
    auto noteConfig = [](const std::string& what) {
        return [what](Road& r) {
            r.Note(what, ConfigText(r.w->mpSaveData->mConfig) + (r.w->IsFullScreen() ? " full screen" : " window"));
        };
    };
    auto noteMusic = [](const std::string& what) {
        return [what](Road& r) {
            CBGMBuffer* bgm = r.w->mpBGMBuffer;
            r.Note(what, std::string(bgm->mszName) + (bgm->CheckPlaying(bgm->mszName) ? " playing" : " silent"));
        };
    };

    std::vector<Step> s;
    // The opening: clicks skip the movie and the title's pictures.
    s.push_back({"opening",
                 [](Road& r) {
                     auto* t = r.On<CDIBTitleScreen>();
                     return r.On<CDIBMovieScreen>() || (t && t->GetState() != TITLE_STATE_MENU);
                 },
                 clickFree, titleMenu});
    s.push_back({"start", titleMenu, clickTitle(TITLEBTN_START)});
    // The dialogue up to the choice in the window; her line shows her plate
    // and names her voice on the way.
    s.push_back({"dialogue", inStart,
                 [=](Road& r) {
                     CDIBMesWnd* m = r.MesWnd("START");
                     if (m->GetShowName() >= 0 && !r.Noted("her line"))
                         r.Note("her line", "plate " + std::to_string(m->GetShowName()) + " voice " +
                                                m->GetVoiceName());
                     clickFree(r);
                 },
                 [](Road& r) {
                     CDIBMesWnd* m = r.MesWnd("START");
                     CDIBBaseCtrl* c = m ? m->GetCtrl(MESBTN_SELECT + 1) : nullptr;
                     return c && c->IsShow();
                 }});
    // The second answer, once it has slid out of the first one's place.
    s.push_back({"choice", [](Road& r) { return r.Still(r.MesWnd("START"), MESBTN_SELECT + 1); },
                 clickMes(MESBTN_SELECT + 1)});
    s.push_back({"answered", waits, noteMessage("answered")});
    // Save in slot 1 through the window's button and the question; the save
    // screen stays open after a save, its Cancel goes back.
    s.push_back({"save button", waits, clickMes(MESBTN_SAVE)});
    s.push_back({"slot 1", onSlots, slot1});
    s.push_back({"overwrite yes", onConf, yes});
    s.push_back({"saved", onSlots, [](Road& r) {
                     char sub[kSaveNameSize] = {};
                     const bool ok = CSaveData::GetSubTitle(0, sub, nullptr, nullptr);
                     r.Note("slot 1", ok ? platform::SjisToUtf8(sub) : "missing");
                 }});
    s.push_back({"save cancel", onSlots, [](Road& r) { r.Click(r.On<CDIBSaveLoadScreen>(), SLBTN_CANCEL); }});
    // Back to the title through the window's button and the question.
    s.push_back({"title button", waits, clickMes(MESBTN_TOTITLE)});
    s.push_back({"title yes", onConf, yes});
    // Load slot 1 from the title's menu (the answer forgotten first: the
    // save must bring it back).
    s.push_back({"load", titleMenu, [](Road& r) {
                     r.w->mpSaveData->mnValue[100] = 0;
                     r.Click(r.On<CDIBTitleScreen>(), TITLEBTN_LOAD);
                 }});
    s.push_back({"load slot 1", onSlots, slot1});
    s.push_back({"load yes", onConf, yes});
    // Back at the save point after the answer: the kept answer picks the line.
    s.push_back({"resumed", waits, noteMessage("resumed")});
    // On to the choice screen, the way home (its second item), and the room,
    // where the room and the scene of tea are seen.
    s.push_back({"to the question", inStart, clickFree, [](Road& r) { return r.On<CDIBSelectScreen>() != nullptr; }});
    s.push_back({"way home", [](Road& r) { return r.Still(r.On<CDIBSelectScreen>(), 1); },
                 [](Road& r) { r.Click(r.On<CDIBSelectScreen>(), 1); }});
    s.push_back({"room", inStart, clickFree, [=](Road& r) { return waits(r) && r.MesWnd("START")->GetMesID() == 6; }});
    s.push_back({"in the room", waits, [](Road& r) {
                     r.Note("room", "v101 " + std::to_string(r.w->mpSaveData->mnValue[101]) + " v910 " +
                                        std::to_string(r.w->mpSaveData->mnValue[910]));
                 }});
    s.push_back({"title again", waits, clickMes(MESBTN_TOTITLE)});
    s.push_back({"title again yes", onConf, yes});
    // The extras: an unseen picture (the night) does not open; the first
    // entry opens in the viewer with its two seen pictures, and back.
    s.push_back({"extras", titleMenu, clickTitle(TITLEBTN_OMAKE)});
    s.push_back({"unseen picture", onOmake, clickOmake(OMAKE_SUM + 1)});
    s.push_back({"seen picture", onOmake, clickOmake(OMAKE_SUM)});
    s.push_back({"viewer", [](Road& r) { return r.Snr("CGVIEW") != nullptr; },
                 [=](Road& r) {
                     const CSaveData* d = r.w->mpSaveData;
                     if (!r.Noted("viewer"))
                         r.Note("viewer", "pictures " + std::to_string(d->mnValue[0]) + " character " +
                                              std::to_string(d->mnValue[1]) + " entry " +
                                              std::to_string(d->mnValue[2]));
                     clickFree(r);
                 },
                 onOmake});
    // The scene replay and back.
    s.push_back({"scene mode", onOmake, clickOmake(OMAKE_MODE)});
    s.push_back({"scene",
                 [](Road& r) {
                     auto* o = r.On<CDIBOmakeScreen>();
                     return o && o->GetMode() == OMAKE_MODE_SCENE;
                 },
                 clickOmake(OMAKE_SUM)});
    s.push_back({"replay", [](Road& r) { return r.Snr("REPLAY01") != nullptr; }, clickFree, onOmake});
    // The music room: play, next, next.
    s.push_back({"play", onOmake, clickOmake(OMAKE_BGMPLAY)});
    s.push_back({"track 1", onOmake, noteMusic("track 1")});
    s.push_back({"next", onOmake, clickOmake(OMAKE_BGMNEXT)});
    s.push_back({"track 2", onOmake, noteMusic("track 2")});
    s.push_back({"next again", onOmake, clickOmake(OMAKE_BGMNEXT)});
    s.push_back({"track 3", onOmake, noteMusic("track 3")});
    s.push_back({"extras return", onOmake, clickOmake(OMAKE_RETURN)});
    // The options: the music volume and the display mode changed, the test
    // sounds, Cancel; again, and OK.
    s.push_back({"options", titleMenu, clickTitle(TITLEBTN_OPTION)});
    s.push_back({"before", onOption, noteConfig("before")});
    s.push_back({"volume", onOption, louder});
    s.push_back({"full screen", onOption, clickOption(OPTBTN_FULL)});
    s.push_back({"changed", onOption, noteConfig("changed")});
    // The test sounds play without a message.
    s.push_back({"effect test", onOption, clickOption(OPTBTN_SETEST)});
    s.push_back({"voice test", onOption, clickOption(OPTBTN_VOICETEST)});
    s.push_back({"cancel", onOption, clickOption(OPTBTN_CANCEL)});
    s.push_back({"cancelled", titleMenu, noteConfig("cancelled")});
    s.push_back({"options again", titleMenu, clickTitle(TITLEBTN_OPTION)});
    s.push_back({"volume again", onOption, louder});
    s.push_back({"full screen again", onOption, clickOption(OPTBTN_FULL)});
    s.push_back({"ok", onOption, clickOption(OPTBTN_OK)});
    s.push_back({"kept", titleMenu, noteConfig("kept")});
    // End, and yes.
    s.push_back({"end", titleMenu, clickTitle(TITLEBTN_END)});
    s.push_back({"end yes", onConf, yes});
    return s;
}

// The report's "key: value" lines.
std::map<std::string, std::string> ReadReport(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        std::string& value = out[line.substr(0, colon)];
        value += (value.empty() ? "" : " | ") + line.substr(colon + 2);
    }
    return out;
}

}  // namespace

TEST(SampleRoad, Keva10PlaysTheWholeRoad)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    const keva_test::SampleCopy copy = keva_test::CopySampleGame("sample_road");
    const std::string& game = copy.game;
    const std::string report = copy.root + "/report.txt";
    auto r = keva_test::RunInChild(
        [&] {
            platform::FakeClock clock(1000);
            platform::FakeMessageBox boxes;
            platform::FakeInputState keys;
            platform::FakeScope fakes;
            fakes.Use(clock).Use(boxes).Use(keys);
            Road road;
            road.keys = &keys;
            road.steps = RoadSteps();
            AppOptions o;
            o.lockFolder = copy.LockFolder();
            o.installCrashHandler = false;
            o.frameHook = [&] {
                road.w = gpMainWindow;
                if (road.w && road.w->mpRootFlow) road.Frame();
            };
            const int rc = AppMain(o);
            std::string text = "exit: " + std::to_string(rc) + "\nscreens:" + road.screens + "\n" + road.notes;
            for (const auto& b : boxes.shown) text += "box: " + platform::SjisToUtf8(b.text) + "\n";
            keva_test::WriteFileBytes(report, text);
            return rc;
        },
        game, copy.env, 60000);
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 0);
    const std::string text = keva_test::ReadFileBytes(report);
    SCOPED_TRACE(text);
    std::map<std::string, std::string> seen = ReadReport(text);

    // Each screen change: the opening movie and the title, the game and its
    // save screen and question, the title again, the load, the game resumed and
    // its choice screen, the extras with the viewer and the replay, the options
    // twice and the last question.
    EXPECT_EQ(seen["screens"],
              "none title movie title snr:START save conf save snr:START conf title load conf snr:START select "
              "snr:START conf title omake snr:CGVIEW omake snr:REPLAY01 omake title option title option title conf");
    const std::string hill = "丘の上の朝";
    const struct {
        const char* key;
        std::string value;
    } kSteps[] = {
        {"exit", "0"},
        {"her line", "plate 0 voice A0001"},
        // The second answer (1) chose "stay" (message 4).
        {"answered", "message 4 v100 1 sub-title " + hill},
        {"slot 1", hill},
        // Loaded: the answer came back from the save and picks the same line.
        {"resumed", "message 4 v100 1 sub-title " + hill},
        {"room", "v101 1 v910 1"},
        // The first entry of the first character: both pictures seen.
        {"viewer", "pictures 2 character 0 entry 0"},
        {"track 1", "M01 playing"},
        {"track 2", "M02 playing"},
        {"track 3", "M03 playing"},
        {"before", "mode 0 skip 1 speeds 128,128 on 111 volumes 128,128,128 window"},
        {"cancelled", "mode 0 skip 1 speeds 128,128 on 111 volumes 128,128,128 window"},
        {"fault", ""},
        {"box", ""},
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.key);
        EXPECT_EQ(seen[step.key], step.value);
    }
    // The changes: louder music in full screen, the same after OK.
    const std::string changed = seen["changed"];
    EXPECT_NE(changed.find("mode 1 "), std::string::npos);
    EXPECT_NE(changed.find(" full screen"), std::string::npos);
    EXPECT_EQ(changed.find("volumes 128,"), std::string::npos);
    EXPECT_EQ(seen["kept"], changed);

    // The files the game left: the save of slot 1 with its sub-title, the
    // settings save with the kept settings and the seen flags, Novel.ini.
    SetInstallPath(platform::Utf8ToSjis(game) + "\\");
    char sub[kSaveNameSize] = {};
    EXPECT_TRUE(CSaveData::GetSubTitle(0, sub, nullptr, nullptr));
    EXPECT_EQ(platform::SjisToUtf8(sub), hill);
    EXPECT_FALSE(CSaveData::GetSubTitle(1, sub, nullptr, nullptr));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(game + "/SAVE/CONFIG.SAV", bytes));
    auto config = std::make_unique<CSaveData>();
    ASSERT_TRUE(config->ReadConfigSave(bytes.data(), bytes.size()));
    EXPECT_EQ(ConfigText(config->mConfig) + " full screen", changed);
    // BG_SKY and BG_ROOM (entry 0 of character 0), CHARA_A (character 1), not
    // the night (entry 1); the scene of tea.
    EXPECT_EQ(config->mCGFlag[0][0][0], 1);
    EXPECT_EQ(config->mCGFlag[0][0][1], 1);
    EXPECT_EQ(config->mCGFlag[0][1][0], 0);
    EXPECT_EQ(config->mCGFlag[1][0][0], 1);
    EXPECT_EQ(config->mSceneFlag[0][0], 1);
    const std::string ini = keva_test::ReadFileBytes(game + "/Novel.ini");
    EXPECT_NE(ini.find("Pos="), std::string::npos) << ini;
    EXPECT_NE(ini.find("AltAndEnter=1"), std::string::npos) << ini;
    EXPECT_NE(ini.find("d3d=0"), std::string::npos) << ini;
    SetInstallPath("");
}
