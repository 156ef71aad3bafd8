// Screens, controls and the screen flow against a real display, run by
// scripts/xvfb-screens under Xvfb (skipped in the headless suite).
//
// A test screen (not the product's) holds two captioned buttons, a check box
// and a slider. Real pointer and key events (xdotool through the X server, so
// through the SDL window and the real input poller) click "Apply", tick the
// box, drag the slider and choose "Next" with the arrow keys and Enter; the
// screen then fades to a second screen. The fade is held at a known moment and
// the script takes a screenshot of the whole display.
//
// Handshake with the script (the directory is $KEVA_SHOT_DIR):
//   KEVA-SHOT <name> <check list> <done file>
// The check list file says what the screenshot must show, one line each:
//   frame <left> <top> <expected 800x600 PPM>   (the whole picture, exact)
//   probe <x> <y> <RRGGBB> <tolerance>           (one screen pixel)
// The script writes "ok" or "fail ..." into the done file; the test waits for it
// with the loop running, so the picture stays on the display meanwhile.
//
// Every tolerance is 0: on a 24-bit display both presentation paths show the
// 32-bit picture unscaled and unconverted (the window surface gets the bytes;
// the renderer draws its texture 1:1 without filtering), so each pixel on the
// display is the engine's pixel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/CDIBBaseScreen.h"
#include "framework/CDIBButtonCtrl.h"
#include "framework/CDIBCheckCtrl.h"
#include "framework/CDIBScrollCtrl.h"
#include "framework/CtrlParam.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "core/GameConst.h"

namespace {

constexpr const char* kTitle = "screens check";

// Screen A and screen B pictures.
constexpr uint32_t kBackA = 0xFF305080u;
constexpr uint32_t kMarkA = 0xFF40C060u;  // painted by "Apply"
constexpr uint32_t kBackBTop = 0xFFE09030u;
constexpr uint32_t kBackBLow = 0xFF2A8C8Cu;
constexpr uint32_t kBoxB = 0xFFF0F0F0u;

// Parts cells: buttons 0-4 (normal, focused, pressed, disabled, focused and
// disabled), check box 5-14 (the same five states unticked, then ticked),
// slider track 15-19 and thumb 20-24.
constexpr int32_t kButtonW = 200, kButtonH = 48;
constexpr int32_t kCheckW = 40, kCheckH = 40;
constexpr int32_t kTrackW = 300, kTrackH = 16;
constexpr int32_t kThumbW = 20, kThumbH = 32;
constexpr int32_t kCells = 25;
constexpr uint32_t kCellColor[kCells] = {
    0xFF607090, 0xFFE0C040, 0xFFC06020, 0xFF505050, 0xFF707070,  // button
    0xFFD0D0D0, 0xFFF0E080, 0xFFA0A0A0, 0xFF606060, 0xFF808080,  // unticked
    0xFF20C0E0, 0xFF60E0FF, 0xFF1080A0, 0xFF406060, 0xFF508080,  // ticked
    0xFF202830, 0xFF283848, 0xFF202830, 0xFF404040, 0xFF484848,  // track
    0xFFF04060, 0xFFFF8090, 0xFFC02040, 0xFF806060, 0xFF907070,  // thumb
};

struct Cell {
    int16_t y, w, h;
};
Cell CellAt(int32_t e)
{
    if (e < 5) return {int16_t(e * kButtonH), kButtonW, kButtonH};
    if (e < 15) return {int16_t(5 * kButtonH + (e - 5) * kCheckH), kCheckW, kCheckH};
    if (e < 20) return {int16_t(5 * kButtonH + 10 * kCheckH + (e - 15) * kTrackH), kTrackW, kTrackH};
    return {int16_t(5 * kButtonH + 10 * kCheckH + 5 * kTrackH + (e - 20) * kThumbH), kThumbW, kThumbH};
}
constexpr int32_t kPartsH = 5 * kButtonH + 10 * kCheckH + 5 * kTrackH + 5 * kThumbH;

// Control ids and places.
enum : int32_t { kApply = 0, kTick = 1, kSlider = 2, kNext = 3 };
constexpr int32_t kApplyX = 60, kApplyY = 80;
constexpr int32_t kTickX = 60, kTickY = 170;
constexpr int32_t kSliderX = 60, kSliderY = 260;
constexpr int32_t kNextX = 60, kNextY = 330;
constexpr int32_t kMarkX = 500, kMarkY = 80, kMarkW = 120, kMarkH = 120;
constexpr int32_t kSliderStart = 20, kSliderEnd = 75;  // of 0-100

constexpr int32_t kEntryFadeMs = 300;
constexpr int32_t kFadeMs = 2000;
constexpr int32_t kHoldAtMs = 900;  // the fade is held once it has run this long

class PartsSprite : public CDIBSprite {
public:
    void SetElement(int32_t e, int16_t x, int16_t y, int16_t w, int16_t h)
    {
        if (mpSprtInfo && e >= 0 && e < mnSprtCount) mpSprtInfo[e] = SprtInfo{x, y, w, h, 0, 0};
    }
};

// The flow without the game data check.
class TestFlow : public CRootFlow {
protected:
    bool CheckStartScenario() override { return true; }
};

void FadeRecord(OVPARAM& p, int32_t ms)
{
    p.Clear();
    p.nEffect = OV_FADE;
    p.time.nTime = ms;
}

class ScreenB : public CDIBBaseScreen {
public:
    ScreenB() : CDIBBaseScreen(nullptr) {}
    bool Initialize() override
    {
        if (!CDIBBaseScreen::Initialize()) return false;
        mpBackImage->FillBox(kBackBTop, 0, 0, 800, 300);
        mpBackImage->FillBox(kBackBLow, 0, 300, 800, 300);
        mpBackImage->FillBox(kBoxB, 300, 200, 200, 200);
        mpBackImage->Copy(mpDrawImage, 0, 0, 0, 0, 800, 600);
        return true;
    }
};

class ScreenA : public CDIBBaseScreen {
public:
    ScreenA() : CDIBBaseScreen(nullptr) {}

    bool Build(const char* parts)
    {
        if (!Initialize()) return false;
        mpBackImage->FillFull(kBackA);
        mpBackImage->Copy(mpDrawImage, 0, 0, 0, 0, 800, 600);

        CtrlParam p = Base(parts, kApply, kApplyX, kApplyY, kTick);
        for (int i = 0; i < 5; ++i) p.button.nCell[i] = i;
        apply = static_cast<CDIBButtonCtrl*>(MakeControl(CTRL_BUTTON, &p));

        p = Base(parts, kTick, kTickX, kTickY, kSlider);
        p.nJump[0][JUMP_UP] = kApply;
        for (int i = 0; i < 10; ++i) p.check.nCell[i] = 5 + i;
        tick = static_cast<CDIBCheckCtrl*>(MakeControl(CTRL_CHECK, &p));

        p = Base(parts, kSlider, kSliderX, kSliderY, kNext);
        p.nJump[0][JUMP_UP] = kTick;
        for (int i = 0; i < 10; ++i) p.scroll.nCell[i] = 15 + i;
        p.scroll.nType = 0;
        p.scroll.nMin = 0;
        p.scroll.nMax = 100;
        p.scroll.nPos = kSliderStart;
        slider = static_cast<CDIBScrollCtrl*>(MakeControl(CTRL_SCROLL, &p));

        p = Base(parts, kNext, kNextX, kNextY, -1);
        p.nJump[0][JUMP_UP] = kSlider;
        for (int i = 0; i < 5; ++i) p.button.nCell[i] = i;
        next = static_cast<CDIBButtonCtrl*>(MakeControl(CTRL_BUTTON, &p));
        if (!apply || !tick || !slider || !next) return false;
        return Caption(apply, "Apply") && Caption(next, "Next");
    }

    void Move(int32_t ms) override
    {
        CDIBBaseScreen::Move(ms);
        if (apply->IsDecide()) {
            ++applied;
            // Paint the mark into both pictures and let the frame present it.
            mpBackImage->FillBox(kMarkA, kMarkX, kMarkY, kMarkW, kMarkH);
            mpDrawImage->FillBox(kMarkA, kMarkX, kMarkY, kMarkW, kMarkH);
            DIBINCLRECT r{kMarkX, kMarkY, kMarkX + kMarkW - 1, kMarkY + kMarkH - 1};
            if (gpMainWindow && gpMainWindow->mpDirtyRgn) gpMainWindow->mpDirtyRgn->AddRect(&r);
        }
        if (next->IsDecide() && gpMainWindow && gpMainWindow->mpRootFlow && !gpMainWindow->mpRootFlow->IsChanging()) {
            auto* b = new ScreenB();
            if (!b->Initialize()) {
                delete b;
                return;
            }
            OVPARAM fade;
            FadeRecord(fade, kFadeMs);
            gpMainWindow->mpRootFlow->ChangeScreen(&fade, nullptr, nullptr, b, false);
        }
    }

    CDIBButtonCtrl* apply = nullptr;
    CDIBCheckCtrl* tick = nullptr;
    CDIBScrollCtrl* slider = nullptr;
    CDIBButtonCtrl* next = nullptr;
    int applied = 0;

private:
    static CtrlParam Base(const char* parts, int32_t id, int32_t x, int32_t y, int32_t down)
    {
        CtrlParam p;
        p.Clear();
        std::snprintf(p.szParts, sizeof(p.szParts), "%s", parts);
        p.nID = id;
        p.bShow = 1;
        p.bEnable = 1;
        p.nX = x;
        p.nY = y;
        p.nColor = 0xFFFFFFFF;
        p.nJumpCount = 1;
        p.ClearJump();
        p.nJump[0][JUMP_DOWN] = down;
        return p;
    }
    // Dark text from (70, 12) of every cell, in the system's Japanese gothic face.
    static bool Caption(CDIBButtonCtrl* b, const char* text)
    {
        if (!b->InitCaption()) return false;
        CtrlFontParam font = {};
        std::strncpy(font.szFace, Sj("ＭＳ ゴシック").c_str(), sizeof(font.szFace) - 1);
        font.nHeight = 24;
        font.nWeight = 700;
        for (int32_t s = 0; s < 5; ++s) b->SetCaption(&font, s, 70, 12, 0xFF101010, text, false);
        return true;
    }
};

// Holds the flow still once the long fade has run kHoldAtMs, so the picture
// on the display is that moment's.
class ScreensWindow : public CMainWindow {
public:
    bool HasCurrentScreen() const override { return false; }
    void MoveFlow() override
    {
        if (held) return;
        CMainWindow::MoveFlow();
        CDIBOverlap* o = mpRootFlow ? mpRootFlow->GetOverlap() : nullptr;
        if (holdFade && o && o->mbActive && o->mnMaxTime == kFadeMs && o->mnTime >= kHoldAtMs) {
            held = true;
            heldTime = o->mnTime;
        }
    }
    bool holdFade = true;
    bool held = false;
    int32_t heldTime = 0;
};

// The scripts ask for the X11 video driver on their Xvfb display; every other
// run (the headless suite, a plain run on a desktop) skips these checks.
bool OnDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return std::getenv("DISPLAY") && driver && std::string(driver) == "x11";
}

// The frame loop as the program runs it: one message a pass, then a frame.
void RunLoop(CMainWindow& w, uint32_t ms)
{
    auto& queue = platform::MessageQueue::Instance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        platform::Message m;
        if (queue.PeekOne(m) && m.window && m.message != platform::WM_QUIT) queue.Dispatch(m);
        w.OnIdle();
    }
}

// One xdotool command (real X input events through the server).
bool X(const std::string& args)
{
    const std::string cmd = "timeout 10 xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

// (f * (255 - a) + t * a) >> 8 per channel: what a fade shows a of 255 of the way.
uint32_t Blend(uint32_t f, uint32_t t, uint32_t a)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = (((f >> shift) & 0xFF) * (255 - a) + ((t >> shift) & 0xFF) * a) >> 8;
        out |= c << shift;
    }
    return out;
}

// An opaque cell as the check box and the slider draw it: always through the
// blend path with the white quad colour, whose >> 8 steps darken by a step:
// m = (s * 255) >> 8 per channel (alpha 254), then (d * (255 - 254) + m * 254) >> 8.
uint32_t DrawnBlended(uint32_t cell, uint32_t under)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t m = (((cell >> shift) & 0xFF) * 255) >> 8;
        const uint32_t a = (((cell >> 24) & 0xFF) * 255) >> 8;
        out |= ((((under >> shift) & 0xFF) * (255 - a) + m * a) >> 8) << shift;
    }
    return out;
}

std::string Hex(uint32_t argb)
{
    char s[8];
    std::snprintf(s, sizeof(s), "%06X", argb & 0xFFFFFFu);
    return s;
}

void WritePpm(const std::string& path, const std::vector<uint32_t>& pixels)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n800 600\n255\n";
    for (uint32_t p : pixels) {
        const char rgb[3] = {char((p >> 16) & 0xFF), char((p >> 8) & 0xFF), char(p & 0xFF)};
        out.write(rgb, 3);
    }
}

struct Rig {
    ScreensWindow w;
    CDIBDirtyRgn rgn;
    CInput input;
    CSpriteCache cache;
    TestFlow flow;
    ScreenA* a = nullptr;
    int32_t left = 0, top = 0;  // the picture's corner on the display
    std::string dir;
    int shots = 0;

    ~Rig()
    {
        flow.Release();
        cache.Release();
        w.mpDirtyRgn = nullptr;
        w.mpInput = nullptr;
        w.mpRootFlow = nullptr;
        w.mpSpriteCache = nullptr;
        w.ReleaseFrame();
        gpMainWindow = nullptr;
    }

    bool Start(bool renderer)
    {
        gpMainWindow = &w;
        if (!w.CreateWnd(kTitle, "GAMECLASS", platform::WS_POPUP | platform::WS_CAPTION, 0, 0, 800, 600, nullptr,
                         nullptr, 107, 107))
            return false;
        w.GetHwnd()->Show();
        if (!rgn.Initialize() || !cache.Initialize(nullptr)) return false;
        input.Initialize(w.GetHwnd(), nullptr);
        w.mpDirtyRgn = &rgn;
        w.mpInput = &input;
        w.mpSpriteCache = &cache;
        w.mpRootFlow = &flow;
        w.mbRunning = 1;
        w.mbNonePause = 1;  // a focus change must not stop the frames
        w.mbD3D = renderer ? 1 : 0;
        gbAlphaFlip = false;
        w.mpPresenter = renderer ? platform::Presenter::CreateRendererPresenter(w.GetHwnd())
                                 : platform::Presenter::CreateRectPresenter(w.GetHwnd());
        if (!w.mpPresenter || !flow.Initialize()) return false;

        auto* parts = new PartsSprite();
        if (!parts->Create(kTrackW, kPartsH) || !parts->InitSprtInfo(kCells, 6)) {
            delete parts;
            return false;
        }
        for (int32_t e = 0; e < kCells; ++e) {
            const Cell c = CellAt(e);
            parts->SetElement(e, 0, c.y, c.w, c.h);
            parts->FillBox(kCellColor[e], 0, c.y, c.w, c.h);
        }
        parts->SetUniqueName();
        if (!cache.Add(parts)) return false;
        cache.Free(parts);

        a = new ScreenA();
        if (!a->Build(parts->GetKey())) {
            delete a;
            a = nullptr;
            return false;
        }
        OVPARAM entry;
        FadeRecord(entry, kEntryFadeMs);
        flow.ChangeScreen(&entry, nullptr, nullptr, a, false);
        rgn.AddAll();
        w.mnFrameStart = platform::NowMs();

        // Give the window the keyboard (no window manager does it here) and let
        // the activation's input guard pass.
        X(std::string("search --sync --limit 1 --name '") + kTitle + "' windowfocus --sync");
        RunLoop(w, 1000);
        input.mnEnableTime = platform::NowMs() - 1000;
        const platform::Rect client = w.GetHwnd()->GetClientRect();
        left = client.left;
        top = client.top;
        return flow.GetCurrentScreen() == a;
    }

    // Picture point to display point.
    std::string At(int32_t x, int32_t y) const { return std::to_string(left + x) + " " + std::to_string(top + y); }

    void Click(int32_t x, int32_t y)
    {
        X("mousemove --sync " + At(x, y));
        RunLoop(w, 150);
        X("mousedown 1");
        RunLoop(w, 150);
        X("mouseup 1");
        RunLoop(w, 200);
    }
    void Key(const char* name)
    {
        X(std::string("keydown ") + name);
        RunLoop(w, 150);
        X(std::string("keyup ") + name);
        RunLoop(w, 200);
    }

    // Hands the check list to the script and waits (frames running) for its answer.
    std::string Shot(const std::string& name, const std::string& checks)
    {
        const std::string checksPath = dir + "/" + name + ".checks", done = dir + "/" + name + ".done";
        std::ofstream(checksPath) << checks;
        std::printf("KEVA-SHOT %s %s %s\n", name.c_str(), checksPath.c_str(), done.c_str());
        std::fflush(stdout);
        for (int i = 0; i < 150 && !std::filesystem::exists(done); ++i) RunLoop(w, 100);
        RunLoop(w, 100);  // the script writes the answer before it closes the file
        std::ifstream in(done);
        std::string answer;
        std::getline(in, answer);
        return answer.empty() ? "no answer from the script" : answer;
    }
    std::string Probe(int32_t x, int32_t y, uint32_t argb, int tolerance) const
    {
        return "probe " + At(x, y) + " " + Hex(argb) + " " + std::to_string(tolerance) + "\n";
    }
};

void ScreensAndFade(bool renderer)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/xvfb-screens)";
    const char* shotDir = std::getenv("KEVA_SHOT_DIR");
    if (!shotDir) GTEST_SKIP() << "needs the screenshot script (scripts/xvfb-screens)";
    Rig rig;
    rig.dir = shotDir;
    ASSERT_TRUE(rig.Start(renderer));
    ScreenA& a = *rig.a;
    const std::string tag = renderer ? "renderer" : "rects";

    // Mouse: "Apply", the check box, then the slider's thumb dragged to 75.
    rig.Click(kApplyX + 30, kApplyY + 24);
    EXPECT_EQ(a.applied, 1);
    rig.Click(kTickX + 20, kTickY + 20);
    EXPECT_TRUE(a.tick->GetCheck());
    const int32_t thumbX = kSliderX + kTrackW * kSliderStart / 100;
    X("mousemove --sync " + rig.At(thumbX, kSliderY + 8));
    RunLoop(rig.w, 150);
    X("mousedown 1");
    RunLoop(rig.w, 150);
    for (int32_t x = thumbX + 15; x <= kSliderX + kTrackW * kSliderEnd / 100; x += 15) {
        X("mousemove --sync " + rig.At(x, kSliderY + 8));
        RunLoop(rig.w, 60);
    }
    X("mouseup 1");
    RunLoop(rig.w, 200);
    EXPECT_EQ(a.slider->GetScrollPos(), kSliderEnd);

    // Keys: Down from the slider to "Next" (the pointer rests, so the keys lead).
    rig.Key("Down");
    EXPECT_TRUE(a.next->IsForcus());
    EXPECT_FALSE(a.tick->IsForcus());
    EXPECT_EQ(a.tick->GetState(), 5);    // ticked, at rest
    EXPECT_EQ(a.slider->GetState(), 0);  // at rest

    // Screen A as shown: every control in the state the input left it.
    {
        std::string checks;
        checks += rig.Probe(700, 500, kBackA, 0);
        checks += rig.Probe(kMarkX + 10, kMarkY + 10, kMarkA, 0);
        checks += rig.Probe(kApplyX + 4, kApplyY + 4, kCellColor[0], 0);
        checks += rig.Probe(kTickX + 5, kTickY + 5, DrawnBlended(kCellColor[10], kBackA), 0);
        const int32_t thumb = kSliderX + kTrackW * kSliderEnd / 100 - kThumbW / 2;
        checks += rig.Probe(thumb + 10, kSliderY + (kTrackH - kThumbH) / 2 + 2, DrawnBlended(kCellColor[20], kBackA), 0);
        checks += rig.Probe(kSliderX + 10, kSliderY + 8, DrawnBlended(kCellColor[15], kBackA), 0);
        checks += rig.Probe(kSliderX + kTrackW * kSliderStart / 100, kSliderY - 4, kBackA, 0);  // the thumb left here
        checks += rig.Probe(kNextX + 4, kNextY + 4, kCellColor[1], 0);
        EXPECT_EQ(rig.Shot(tag + "-screen-a", checks), "ok");
    }

    // Enter chooses "Next": the fade to screen B starts and is held at kHoldAtMs.
    rig.Key("Return");
    for (int i = 0; i < 100 && !rig.w.held; ++i) RunLoop(rig.w, 50);
    ASSERT_TRUE(rig.w.held);
    CDIBOverlap* o = rig.flow.GetOverlap();
    ASSERT_TRUE(o && o->mbActive && o->mpFrom && o->mpTo);
    const uint32_t alpha = uint32_t(int64_t(rig.w.heldTime) * 255 / kFadeMs);
    {
        std::vector<uint32_t> expected(800 * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                expected[size_t(y) * 800 + x] = Blend(o->mpFrom->GetRow(y)[x], o->mpTo->GetRow(y)[x], alpha);
        const std::string ppm = rig.dir + "/" + tag + "-midfade-expected.ppm";
        WritePpm(ppm, expected);
        std::string checks = "frame " + std::to_string(rig.left) + " " + std::to_string(rig.top) + " " + ppm + "\n";
        // The same moment from the two screens' known colours alone.
        checks += rig.Probe(700, 100, Blend(kBackA, kBackBTop, alpha), 0);
        checks += rig.Probe(700, 500, Blend(kBackA, kBackBLow, alpha), 0);
        checks += rig.Probe(kMarkX + 10, kMarkY + 10, Blend(kMarkA, kBackBTop, alpha), 0);
        checks += rig.Probe(kTickX + 5, kTickY + 5, Blend(DrawnBlended(kCellColor[10], kBackA), kBackBTop, alpha), 0);
        checks += rig.Probe(kNextX + 4, kNextY + 4, Blend(kCellColor[1], kBackBLow, alpha), 0);
        checks += rig.Probe(400, 350, Blend(kBackA, kBoxB, alpha), 0);
        std::printf("KEVA-FADE %s held at %d of %d ms, alpha %u\n", tag.c_str(), rig.w.heldTime, kFadeMs, alpha);
        EXPECT_EQ(rig.Shot(tag + "-midfade", checks), "ok");
    }

    // Let the fade end: screen B becomes current and is shown whole.
    rig.w.holdFade = false;
    rig.w.held = false;
    RunLoop(rig.w, kFadeMs);
    ASSERT_NE(rig.flow.GetCurrentScreen(), nullptr);
    EXPECT_NE(rig.flow.GetCurrentScreen(), static_cast<CDIBBaseScreen*>(&a));
    EXPECT_FALSE(rig.flow.IsChanging());
    {
        std::string checks;
        checks += rig.Probe(700, 100, kBackBTop, 0);
        checks += rig.Probe(700, 500, kBackBLow, 0);
        checks += rig.Probe(400, 300, kBoxB, 0);
        checks += rig.Probe(kNextX + 4, kNextY + 4, kBackBLow, 0);
        EXPECT_EQ(rig.Shot(tag + "-screen-b", checks), "ok");
    }
}

TEST(ScreensXvfb, ControlsAndFadeOnTheRectanglePath) { ScreensAndFade(false); }
TEST(ScreensXvfb, ControlsAndFadeOnTheRendererPath) { ScreensAndFade(true); }

}  // namespace
