#pragma once
// The message window driven directly: services with a sprite cache over an MGD
// folder of generated pictures, the game state, an input poller whose key
// records each frame sets, message boxes recorded, fake glyphs by default.
// The services also keep every change of screen with its effects and music
// change, and hand them to a real screen flow when a test installs one.
//
// Pictures (made with the MGD encoder):
//   GAME_P.MGD  element 0 the window frame (kFrameW x kFrameH, a flat colour
//               with a lighter band), elements 1-67 cells of 10 x 10 in a row
//               below it, each of its own colour
//   NAME_P.MGD  three plates of 120 x 30
//   FONT.MGD    three icons of 16 x 16
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "framework/CInput.h"
#include "game/CDIBMesWnd.h"
#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSaveData.h"
#include "shell/CRootFlow.h"
#include "tests/support/GameFolder.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/Mgd.h"

namespace keva_test {

constexpr int kFrameW = 660, kFrameH = 130;
constexpr uint32_t kFrameColor = 0xFF203040;
constexpr int kCellCount = 68;

// The exact pixel path for the length of a scope (blends divide by 255, so an
// opaque source lands unchanged).
class ExactPixels {
public:
    ExactPixels() { SetPixelPath(PixelPath::Exact); }
    ~ExactPixels() { SetPixelPath(PixelPath::Auto); }
    ExactPixels(const ExactPixels&) = delete;
    ExactPixels& operator=(const ExactPixels&) = delete;
};

inline uint32_t CellColor(int e) { return 0xFF000000u | uint32_t(0x80 + e) << 16 | uint32_t(e) << 8 | 0x11u; }
inline uint32_t PlateColor(int n) { return 0xFF000000u | (0x400000u * uint32_t(n + 1)) | 0x8080u; }
inline uint32_t IconColor(int n) { return 0xFF000000u | (0x000040u * uint32_t(n + 1)) | 0x606000u; }

// Writes an MGD of a picture with its element table.
inline void WriteMgd(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels,
                     const std::vector<SprtInfo>& elements)
{
    keva_tools::MgdSource s;
    s.width = w;
    s.height = h;
    s.pixels = pixels;
    std::vector<uint8_t> file;
    ASSERT_TRUE(keva_tools::EncodeMgd(s, mgd::kCodecRaw, elements, 6, file));
    WriteFileBytes(path, std::string(file.begin(), file.end()));
}

// What a change of screen was handed.
struct ScreenChange {
    bool isReturn = false;
    bool hasEffect = false, hasSecond = false, hasBgm = false;
    OVPARAM effect = {}, second = {};
    BGMCHANGE bgm = {};
    CDIBBaseScreen* next = nullptr;  // ChangeScreen
    bool keep = false;
    int32_t count = 0;  // ReturnScreen
};

class GameServices : public TestServices {
public:
    void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                      bool keep) override
    {
        ScreenChange c = Record(false, effect, second, bgm);
        c.next = next;
        c.keep = keep;
        calls.push_back(c);
        if (flow)
            flow->ChangeScreen(effect, second, bgm, next, keep);
        else
            TestServices::ChangeScreen(effect, second, bgm, next, keep);
    }
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count) override
    {
        ScreenChange c = Record(true, effect, second, bgm);
        c.count = count;
        calls.push_back(c);
        if (flow)
            flow->ReturnScreen(effect, second, bgm, count);
        else
            TestServices::ReturnScreen(effect, second, bgm, count);
    }
    bool IsScreenChanging() const override { return flow && flow->IsChanging(); }

    std::vector<ScreenChange> calls;
    CRootFlow* flow = nullptr;

private:
    static ScreenChange Record(bool isReturn, const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm)
    {
        ScreenChange c;
        c.isReturn = isReturn;
        if ((c.hasEffect = effect != nullptr)) c.effect = *effect;
        if ((c.hasSecond = second != nullptr)) c.second = *second;
        if ((c.hasBgm = bgm != nullptr)) c.bgm = *bgm;
        return c;
    }
};

class MesWndRig {
public:
    struct Options {
        bool nameSprite = true;
        bool iconSprite = true;
        bool fakeGlyphs = true;
        // The frame picture: a flat colour unless given.
        std::vector<uint32_t> frame;
        int frameW = kFrameW, frameH = kFrameH;
    };

    explicit MesWndRig(const std::string& name) : MesWndRig(name, Options{}) {}
    MesWndRig(const std::string& name, const Options& options)
    {
        mFakes.Use(mBoxes);
        if (options.fakeGlyphs) mFakes.UseFakeGlyphs();
        mRoot = MakeTempDir(name);
        platform::MakeDirectory(mRoot + "/MGD");
        platform::MakeDirectory(mRoot + "/MSD");
        platform::MakeDirectory(mRoot + "/DATA");
        WriteParts(options);
        if (options.nameSprite) WritePlates();
        if (options.iconSprite) WriteIcons();
        MountGameFolder(services, mRoot, mMgd, mMsd, mData, mCache);
        services.mpSaveData = &save;
        services.mpInput = &input;
        save.SetSnrFileName("TEST");
        CDIBMesWnd::ResetStatic();
        // The buttons' hit map is not there: the tests reach the buttons through
        // their quads (no hit map name).
        CDIBMesWnd::sLayout.szHitMap[0] = '\0';
    }
    ~MesWndRig()
    {
        wnd.reset();
        mCache.Release();
        CDIBMesWnd::ResetStatic();
        InstallServices(nullptr);
        mFakes.Restore();
    }

    // Makes and initialises the window (true on success).
    template <class Wnd = CDIBMesWnd>
    bool Make()
    {
        auto w = std::make_unique<Wnd>(nullptr);
        if (!w->Initialize()) return false;
        wnd = std::move(w);
        return true;
    }
    // Made and opened at once (a frame of skip keys), buttons live.
    template <class Wnd = CDIBMesWnd>
    bool MakeOpen()
    {
        if (!Make<Wnd>()) return false;
        wnd->Close(false);
        wnd->SetButtonsLive(true);
        wnd->Open(true);
        Frame({}, {VK_CONTROL});  // ends the opening at once
        Frame();                  // the frame after: controls take input
        return !wnd->IsAnimating();
    }

    // The input of a frame: the keys pressed (and held) in it, the wheel.
    void SetInput(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {},
                  int16_t wheel = 0)
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) {
            input.mKey[k].bPush = 1;
            input.mKey[k].bDown = 1;
        }
        for (uint8_t k : held) input.mKey[k].bDown = 1;
        input.mWheel = {};
        input.mWheel.delta = wheel;
    }
    // One frame of `ms`: the keys pressed (and held) in this frame, the wheel.
    void Frame(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {},
               int16_t wheel = 0, int32_t ms = 30)
    {
        SetInput(pressed, held, wheel);
        wnd->Move(ms);
        ++frames;
    }
    // Frames until the window is no longer busy (at most `limit`); the frames run.
    int RunUntilIdle(int limit = 1000, std::initializer_list<uint8_t> held = {})
    {
        int n = 0;
        while (wnd->IsBusy() && n < limit) {
            Frame({}, held);
            ++n;
        }
        return n;
    }

    // One output entry: a code or a Shift-JIS text.
    struct Out {
        Out(int32_t c) : code(c) {}
        Out(std::string t) : isText(true), text(std::move(t)) {}
        Out(const char* t) : isText(true), text(t) {}
        bool isText = false;
        std::string text;
        int32_t code = 0;
    };
    // Hands the entries over and starts the message.
    void Message(std::initializer_list<Out> items, int32_t id = -1)
    {
        for (const Out& o : items) {
            if (o.isText)
                wnd->AddOutString(o.text.c_str());
            else
                wnd->AddOutFunc(o.code);
        }
        wnd->OutStart(id);
    }
    // A message as the scenario's MSG gives it: clear, the text, click wait.
    void Say(const std::string& sjis, int32_t id = -1) { Message({MESCODE_CLEAR, sjis, MESCODE_CLICK}, id); }
    // Character operations drawn so far on the page (the text image's region).
    int32_t CharsPlayed() const
    {
        int32_t n = 0;
        for (int32_t i = 0; i < wnd->GetPC(); ++i) n += wnd->GetOps()[i].nType == MESOP_CHAR ? 1 : 0;
        return n;
    }

    std::string Root() const { return mRoot; }
    void RemoveMgd(const std::string& file) { platform::RemoveFile(mRoot + "/MGD/" + file); }

    GameServices services;
    CSaveData save;
    CInput input;
    platform::FakeMessageBox mBoxes;
    std::unique_ptr<CDIBMesWnd> wnd;
    int frames = 0;

private:
    void WriteParts(const Options& o)
    {
        const int w = std::max(o.frameW, kCellCount * 10), h = o.frameH + 10;
        std::vector<uint32_t> px(size_t(w) * h, 0);
        for (int y = 0; y < o.frameH; ++y)
            for (int x = 0; x < o.frameW; ++x)
                px[size_t(y) * w + x] = o.frame.empty() ? kFrameColor : o.frame[size_t(y) * o.frameW + x];
        std::vector<SprtInfo> el;
        el.push_back({0, 0, int16_t(o.frameW), int16_t(o.frameH), 0, 0});
        for (int e = 1; e < kCellCount; ++e) {
            el.push_back({int16_t(e * 10), int16_t(o.frameH), 10, 10, 0, 0});
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) px[size_t(o.frameH + y) * w + e * 10 + x] = CellColor(e);
        }
        WriteMgd(mRoot + "/MGD/GAME_P.MGD", w, h, px, el);
    }
    void WritePlates()
    {
        std::vector<uint32_t> px(120 * 90);
        std::vector<SprtInfo> el;
        for (int n = 0; n < 3; ++n) {
            el.push_back({0, int16_t(n * 30), 120, 30, 0, 0});
            for (int i = 0; i < 120 * 30; ++i) px[size_t(n) * 3600 + i] = PlateColor(n);
        }
        WriteMgd(mRoot + "/MGD/NAME_P.MGD", 120, 90, px, el);
    }
    void WriteIcons()
    {
        std::vector<uint32_t> px(48 * 16);
        std::vector<SprtInfo> el;
        for (int n = 0; n < 3; ++n) {
            el.push_back({int16_t(n * 16), 0, 16, 16, 0, 0});
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) px[size_t(y) * 48 + n * 16 + x] = IconColor(n);
        }
        WriteMgd(mRoot + "/MGD/FONT.MGD", 48, 16, px, el);
    }

    platform::FakeScope mFakes;
    std::string mRoot;
    CFileJoin mMgd, mMsd, mData;
    CSpriteCache mCache;
};

}  // namespace keva_test
