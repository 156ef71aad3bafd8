#pragma once
// The title screen driven directly: a game folder of generated pictures, the
// buttons' hit map and (when asked) a definition file; services that record
// every screen change whole and own the screens handed over; an input poller
// whose key records each frame sets; the frame as the screen flow runs an idle
// screen (Move, UpdateForcus, Update, then Draw into the present image).
//
// Pictures (MGD encoder):
//   TITLE01, TITLE02, TITLE   800 x 600, flat kPictureColor[0-2]
//   TITLE_P   element 0 the name (kNameW x kNameH: an opaque middle, a rim of
//             alpha 0x80), elements 1-25 the button cells (kCellW x kCellH,
//             each its own opaque colour)
// Hit map TITLE_C.BMP: 255 everywhere, button i's number over its cell at its
// default place.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseScreen.h"
#include "framework/CInput.h"
#include "game/CDIBTitleScreen.h"
#include "game/CDIBConfScreen.h"
#include "game/ScreenOpeners.h"
#include "graphics/CCpuInfo.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "media/BGMCHANGE.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"
#include "tests/support/GameFolder.h"
#include "tests/support/MouseFrame.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/HitMap.h"
#include "tools/lib/Mgd.h"

namespace keva_test {

constexpr uint32_t kPictureColor[kTitlePictures] = {0xFF102030, 0xFF405060, 0xFF708090};
constexpr int kNameW = 40, kNameH = 20, kNameRim = 4;
constexpr int kCellW = 20, kCellH = 10;
constexpr int kTitleCells = 25;

inline uint32_t NamePixel(int x, int y)
{
    const bool rim = x < kNameRim || y < kNameRim || x >= kNameW - kNameRim || y >= kNameH - kNameRim;
    return (rim ? 0x80000000u : 0xFF000000u) | 0x00F0C040u;
}
inline uint32_t TitleCellColor(int e) { return 0xFF000000u | uint32_t(0x20 + e * 8) << 16 | uint32_t(e) << 8 | 0x33u; }

// Writes an MGD file of a picture with its element table (none: one element covering it).
inline void WriteTitleMgd(const std::string& path, int w, int h, const std::vector<uint32_t>& pixels,
                          const std::vector<SprtInfo>& elements = {})
{
    keva_tools::MgdSource s;
    s.width = w;
    s.height = h;
    s.pixels = pixels;
    std::vector<uint8_t> file;
    ASSERT_TRUE(keva_tools::EncodeMgd(s, mgd::kCodecRaw, elements, 6, file));
    WriteFileBytes(path, std::string(file.begin(), file.end()));
}

// Screen changes and returns recorded whole; the screens handed over are
// owned here (deleted with the services).
class RecordingServices : public TestServices {
public:
    struct Change {
        bool hasEffect = false, hasSecond = false, hasMusic = false;
        OVPARAM effect{}, second{};
        BGMCHANGE music{};
        CDIBBaseScreen* next = nullptr;
        bool keep = false;
    };
    struct Return {
        bool hasEffect = false, hasSecond = false, hasMusic = false;
        OVPARAM effect{}, second{};
        BGMCHANGE music{};
        int32_t count = 0;
    };

    ~RecordingServices() override { owned.clear(); }

    void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                      bool keep) override
    {
        Change c;
        Fill(c, effect, second, bgm);
        c.next = next;
        c.keep = keep;
        changes.push_back(c);
        if (next) owned.emplace_back(next);
    }
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count) override
    {
        Return r;
        Fill(r, effect, second, bgm);
        r.count = count;
        returns.push_back(r);
    }

    std::vector<Change> changes;
    std::vector<Return> returns;
    std::vector<std::unique_ptr<CDIBBaseScreen>> owned;

private:
    template <class Record>
    static void Fill(Record& r, const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm)
    {
        if ((r.hasEffect = effect != nullptr)) r.effect = *effect;
        if ((r.hasSecond = second != nullptr)) r.second = *second;
        if ((r.hasMusic = bgm != nullptr)) r.music = *bgm;
    }
};

// A screen standing in for one the menu opens: it remembers how it was made.
class TitleStandIn : public CDIBBaseScreen {
public:
    TitleStandIn(CBaseGame* owner, std::string what) : CDIBBaseScreen(owner), name(std::move(what)) {}
    CBaseGame* Owner() { return GetParent(); }
    std::string name;
    std::string music;       // the extras' music
    CBaseGame* caller = nullptr;
    int32_t tag = -1;
    SnrScreenParam start{};  // the new game's record
};

// The menu's makers as stand-ins for the length of a scope; `fail` makes a
// maker answer null as a screen that cannot be set up does.
class StandInMenu {
public:
    StandInMenu() : mSaved(GetScreenMakers())
    {
        ScreenMakers& m = GetScreenMakers();
        m.start = [this](const SnrScreenParam& p) { return Make(nullptr, "start", [&](TitleStandIn& s) { s.start = p; }); };
        m.saveLoad = [this](CBaseGame* owner, bool save) { return Make(owner, save ? "save" : "load", nullptr); };
        m.omake = [this](CBaseGame* owner, const char* music) {
            return Make(owner, "omake", [&](TitleStandIn& s) { s.music = music ? music : ""; });
        };
        m.option = [this](CBaseGame* owner) { return Make(owner, "option", nullptr); };
        m.conf = [this](CBaseGame* owner, const ConfParam& p) {
            return Make(owner, p.nMode == CONF_MODE_QUIT ? "quit" : "question", [&](TitleStandIn& s) {
                s.caller = p.pCaller;
                s.tag = p.nTag;
            });
        };
    }
    ~StandInMenu() { GetScreenMakers() = mSaved; }
    StandInMenu(const StandInMenu&) = delete;
    StandInMenu& operator=(const StandInMenu&) = delete;

    bool fail = false;
    std::vector<std::string> made;  // the makers called, in order

private:
    CDIBBaseScreen* Make(CBaseGame* owner, const char* what, const std::function<void(TitleStandIn&)>& fill)
    {
        made.push_back(what);
        if (fail) return nullptr;
        auto* s = new TitleStandIn(owner, what);
        if (fill) fill(*s);
        return s;
    }
    ScreenMakers mSaved;
};

class TitleRig {
public:
    struct Options {
        // Sizes of the three pictures (a picture of 0 x 0 is not written).
        int pictureW[kTitlePictures] = {800, 800, 800};
        int pictureH[kTitlePictures] = {600, 600, 600};
        bool parts = true;
        bool hitMap = true;
    };

    explicit TitleRig(const std::string& name) : TitleRig(name, Options{}) {}
    TitleRig(const std::string& name, const Options& options)
    {
        mFakes.Use(boxes);
        mRoot = MakeTempDir(name);
        for (const char* folder : {"MGD", "MSD", "DATA"}) platform::MakeDirectory(mRoot + "/" + folder);
        const char* pictures[kTitlePictures] = {"TITLE01", "TITLE02", "TITLE"};
        for (int i = 0; i < kTitlePictures; ++i)
            if (options.pictureW[i] > 0 && options.pictureH[i] > 0)
                WritePicture(pictures[i], options.pictureW[i], options.pictureH[i], kPictureColor[i]);
        if (options.parts) WriteParts();
        if (options.hitMap) WriteHitMap();
        MountGameFolder(services, mRoot, mMgd, mMsd, mData, mCache);
        services.mpSaveData = &save;
        services.mpInput = &input;
        services.mpDirtyRgn = &dirty;
        EXPECT_TRUE(dirty.Initialize());
        input.mpFileJoin = &mData;
        CDIBTitleScreen::ResetStatic();
    }
    ~TitleRig()
    {
        title.reset();
        services.owned.clear();
        for (CDIBSprite*& image : save.mpImage) {
            if (image) mCache.Free(image);
            image = nullptr;
        }
        mCache.Release();
        CDIBTitleScreen::ResetStatic();
        mFakes.Restore();
    }
    TitleRig(const TitleRig&) = delete;
    TitleRig& operator=(const TitleRig&) = delete;

    // ---- the game folder ----

    void WritePicture(const std::string& name, int w, int h, uint32_t color)
    {
        WriteTitleMgd(mRoot + "/MGD/" + name + ".MGD", w, h, std::vector<uint32_t>(size_t(w) * size_t(h), color));
    }
    void WriteParts()
    {
        const int w = kTitleCells * kCellW + kCellW, h = kNameH + kCellH;
        std::vector<uint32_t> px(size_t(w) * h, 0);
        for (int y = 0; y < kNameH; ++y)
            for (int x = 0; x < kNameW; ++x) px[size_t(y) * w + x] = NamePixel(x, y);
        std::vector<SprtInfo> elements;
        elements.push_back({0, 0, kNameW, kNameH, 0, 0});
        for (int e = 1; e <= kTitleCells; ++e) {
            elements.push_back({int16_t(e * kCellW), kNameH, kCellW, kCellH, 0, 0});
            for (int y = 0; y < kCellH; ++y)
                for (int x = 0; x < kCellW; ++x) px[size_t(kNameH + y) * w + e * kCellW + x] = TitleCellColor(e);
        }
        WriteTitleMgd(mRoot + "/MGD/TITLE_P.MGD", w, h, px, elements);
    }
    void WriteHitMap()
    {
        std::string text = "fill 255\n";
        const TitleLayout& l = CDIBTitleScreen::DefaultLayout();
        for (int i = 0; i < kTitleButtons; ++i)
            text += "rect " + std::to_string(l.ctrl[i].nX) + " " + std::to_string(l.ctrl[i].nY) + " " +
                    std::to_string(kCellW) + " " + std::to_string(kCellH) + " " + std::to_string(i) + "\n";
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(keva_tools::HitMapFromText(text, pixels));
        const std::vector<uint8_t> bmp = keva_tools::MakeHitMapBmp(pixels);
        WriteFileBytes(mRoot + "/DATA/TITLE_C.BMP", std::string(bmp.begin(), bmp.end()));
    }
    // The definition file "TITLE" from assembler source.
    void WriteDefinition(const std::string& source)
    {
        const snrasm::AsmResult r = AssembleSnr(source);
        ASSERT_TRUE(r.ok);
        WriteFileBytes(mRoot + "/MSD/TITLE.MSD", std::string(r.bytes.begin(), r.bytes.end()));
    }
    void WriteFile(const std::string& path, const std::string& bytes) { WriteFileBytes(mRoot + "/" + path, bytes); }
    void RemoveFile(const std::string& path) { platform::RemoveFile(mRoot + "/" + path); }
    std::string Root() const { return mRoot; }

    // ---- the screen ----

    // Makes and initialises the title (true on success).
    bool Make(uint8_t start)
    {
        auto t = std::make_unique<CDIBTitleScreen>(nullptr);
        if (!t->Initialize(&start)) return false;
        title = std::move(t);
        return true;
    }

    // One frame of `ms`: keys pressed and held in this frame (key mode).
    void Frame(std::initializer_list<uint8_t> pressed = {}, std::initializer_list<uint8_t> held = {}, int32_t ms = 30)
    {
        ClearKeys();
        for (uint8_t k : pressed) input.mKey[k].bPush = input.mKey[k].bDown = input.mKey[k].bTrigger = 1;
        for (uint8_t k : held) input.mKey[k].bDown = 1;
        Run(ms);
    }
    // One mouse frame at (x, y): the left button going down, or going up.
    using Left = MouseLeft;
    void MouseFrame(int32_t x, int32_t y, Left left = Left::kNone, int32_t ms = 30)
    {
        SetMouseFrame(input, x, y, left);
        Run(ms);
    }
    // A click on button `id` at its place: hover, press, release, then the
    // frame in which the button reports its decision.
    void ClickButton(int id)
    {
        const CtrlLayout& c = CDIBTitleScreen::sLayout.ctrl[id];
        const int32_t x = c.nX + kCellW / 2, y = c.nY + kCellH / 2;
        MouseFrame(x, y);
        MouseFrame(x, y, Left::kDown);
        MouseFrame(x, y, Left::kUp);
        MouseFrame(x, y);
    }
    // Enter on button `id`: the focus given, Enter down, Enter up, then the
    // frame in which the button reports its decision.
    void EnterButton(int id)
    {
        title->SetForcusReq(id);
        title->UpdateForcus();
        Frame({VK_RETURN});
        ClearKeys();
        input.mKey[VK_RETURN].bRelease = 1;
        Run(30);
        Frame();
    }
    // Frames until the menu (at most `limit`); the frames run.
    int RunToMenu(int limit = 1000)
    {
        int n = 0;
        while (title->GetState() != TITLE_STATE_MENU && n < limit) {
            Frame();
            ++n;
        }
        return n;
    }

    std::string BoxText(size_t i) const { return i < boxes.shown.size() ? boxes.shown[i].text : ""; }

    RecordingServices services;
    CSaveData save;
    CInput input;
    CDIBDirtyRgn dirty;
    CSpriteCache mCache;
    platform::FakeMessageBox boxes;
    std::unique_ptr<CDIBTitleScreen> title;
    int frames = 0;

private:
    void ClearKeys()
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
        input.mnInputMode = 0;
        input.mbMouseActive = 0;
    }
    void Run(int32_t ms)
    {
        dirty.Flip();
        title->Move(ms);
        title->UpdateForcus();
        title->Update();
        dirty.MakeRgnData();
        title->Draw(dirty.mpImage);
        ++frames;
    }

    platform::FakeScope mFakes;
    std::string mRoot;
    CFileJoin mMgd, mMsd, mData;
};

}  // namespace keva_test
