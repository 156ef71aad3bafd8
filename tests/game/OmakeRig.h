#pragma once
// The extras screen driven directly: services with a sprite cache over an MGD
// folder of generated pictures, a hit map made like the game's, the game state,
// lists and definition files assembled in the test, a music player on a
// pull-driven sound device, and a frame as the screen flow runs it.
//
// Pictures (made with the MGD encoder), all at the default layout:
//   MUSIC_P       track titles: element n is 80 - 10 n wide, 16 high, TitleColor(n)
//   CG_B, SCENE_B 800 x 600: the top half opaque (BaseColor(mode)), the rest clear
//   OMAKE_P       85 cells of 20 x 20, PartsColor(e)
//   CGCccPpp_P, SCENECccPpp_P   thumbnail pages: 80 cells of 10 x 10, SumColor(...)
//   PA, PB, PC, PD  the gallery's pictures (16 x 8)
// OMAKE_C.BMP (DATA): background 255; each control of the default layout a
// rectangle of its hit number over its cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CInput.h"
#include "game/CDIBOmakeScreen.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "media/BGMCHANGE.h"
#include "media/CBGMBuffer.h"
#include "media/CDSound.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/SoundDevice.h"
#include "resources/CFileJoin.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "tests/game/MesWndRig.h"
#include "tests/support/GameFolder.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/HitMap.h"
#include "tools/lib/OggMake.h"

namespace keva_test {

constexpr int kOmakeCell = 20;  // parts cells
constexpr int kSumCell = 10;    // thumbnail cells
constexpr uint32_t kOwnerColor = 0xFF102030;

inline uint32_t TitleColor(int n) { return 0xFF600000u | uint32_t(n * 16) << 8 | 0xA0u; }
inline uint32_t BaseColor(int mode) { return mode == 0 ? 0xFF405060u : 0xFF604050u; }
inline uint32_t PartsColor(int e) { return 0xFF000000u | uint32_t(0x10 + e) << 16 | 0x2000u | uint32_t(e); }
inline uint32_t SumColor(int mode, int c, int p, int e)
{
    return 0xFF000000u | uint32_t(mode * 0x80 + c * 8 + p) << 16 | uint32_t(e) << 8 | 0x33u;
}

// Services that keep what each change of screen asked for.
class OmakeServices : public TestServices {
public:
    struct Call {
        OVPARAM effect{};
        bool hasSecond = false;
        OVPARAM second{};
        bool hasBgm = false;
        BGMCHANGE bgm{};
        CDIBBaseScreen* next = nullptr;
        bool keep = false;
        int32_t count = 0;
    };
    void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                      bool keep) override
    {
        calls.push_back(Make(effect, second, bgm));
        calls.back().next = next;
        calls.back().keep = keep;
        TestServices::ChangeScreen(effect, second, bgm, next, keep);
    }
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count) override
    {
        returns.push_back(Make(effect, second, bgm));
        returns.back().count = count;
        TestServices::ReturnScreen(effect, second, bgm, count);
    }
    std::vector<Call> calls;
    std::vector<Call> returns;

private:
    static Call Make(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm)
    {
        Call c;
        if (effect) c.effect = *effect;
        c.hasSecond = second != nullptr;
        if (second) c.second = *second;
        c.hasBgm = bgm != nullptr;
        if (bgm) c.bgm = *bgm;
        return c;
    }
};

// The extras screen with a stand-in for the scenario screen it opens.
class TestOmakeScreen : public CDIBOmakeScreen {
public:
    using CDIBOmakeScreen::CDIBOmakeScreen;
    CDIBSnrBaseScreen* MakeSnrScreen(const SnrScreenParam& param) override
    {
        made.push_back(param);
        if (failMake) return nullptr;
        auto* s = new CDIBSnrBaseScreen(this);
        if (!s->Initialize(&param)) {
            delete s;
            return nullptr;
        }
        return s;
    }
    std::vector<SnrScreenParam> made;
    bool failMake = false;
};

// The title screen under the gallery: a flat picture.
class OmakeOwner : public CDIBBaseScreen {
public:
    using CDIBBaseScreen::CDIBBaseScreen;
    void CopyImage(CDIBImage* target) override
    {
        if (target) target->FillFull(kOwnerColor);
    }
};

class OmakeRig {
public:
    struct Options {
        bool music = false;  // a music player on a manual device, tracks M01-M03 and TITLE
        bool hitMap = true;
        // An install folder to run on instead of the generated pictures.
        std::string gameDir;
    };

    explicit OmakeRig(const std::string& name) : OmakeRig(name, Options{}) {}
    OmakeRig(const std::string& name, const Options& o)
    {
        mFakes.Use(boxes);
        if (!o.gameDir.empty()) {
            mRoot = o.gameDir;
        } else {
            mRoot = MakeTempDir(name);
            for (const char* d : {"/MGD", "/MSD", "/DATA", "/BGM"}) platform::MakeDirectory(mRoot + d);
            WriteTitles(8);
            for (int m = 0; m < 2; ++m) WriteBase(m);
            WriteParts();
            for (int m = 0; m < 2; ++m)
                for (int c = 1; c <= 3; ++c)
                    for (int p = 1; p <= 3; ++p) WriteSum(m, c, p);
            for (const char* n : {"PA", "PB", "PC", "PD"}) WritePicture(n);
            if (o.hitMap) WriteHitMap();
        }
        MountGameFolder(services, mRoot, mMgd, mMsd, mData, mCache);
        dirty.Initialize();
        services.mpSaveData = &save;
        services.mpInput = &input;
        services.mpDirtyRgn = &dirty;
        input.mpFileJoin = &mData;
        if (o.music) StartMusic(o.gameDir.empty());
        CDIBOmakeScreen::ResetStatic();
        Lists("", "");
    }
    ~OmakeRig()
    {
        for (OmakeServices::Call& c : services.calls) delete c.next;
        screen.reset();
        owner.reset();
        for (auto& slot : save.mpImage) {
            if (slot) mCache.Free(slot);
            slot = nullptr;
        }
        if (mpBGM) mpBGM->Release();
        mCache.Release();
        input.Release();
        Lists("", "");
        CDIBOmakeScreen::ResetStatic();
        InstallServices(nullptr);
        mFakes.Restore();
    }

    // ---- fixtures ----

    // "OMAKE" from assembler source, read into the layout.
    bool Definition(const std::string& source)
    {
        snrasm::AsmResult r = AssembleSnr(source);
        if (!r.ok) return false;
        WriteFileBytes(mRoot + "/MSD/OMAKE.MSD", std::string(r.bytes.begin(), r.bytes.end()));
        return CDIBOmakeScreen::SetupStatic();
    }
    // The picture and scene lists from assembler source (CGROW / SCENEROW lines).
    void Lists(const std::string& cg, const std::string& scene)
    {
        CSnrBuffer a, b;
        EXPECT_TRUE(LoadSnr(a, cg + "END\n", "CGLIST"));
        CSaveData::ReadCGList(a);
        EXPECT_TRUE(LoadSnr(b, scene + "END\n", "SCENELIST"));
        CSaveData::ReadSceneList(b);
    }
    // `n` picture entries in group `g` of the picture list, one name each.
    static std::string CGRows(int g, int n, const char* name = "PA")
    {
        std::string s;
        for (int i = 0; i < n; ++i) s += "CGROW " + std::to_string(g) + ", \"" + name + "\"\n";
        return s;
    }

    void WriteMgd(const std::string& name, int w, int h, const std::vector<uint32_t>& px,
                  const std::vector<SprtInfo>& el)
    {
        keva_test::WriteMgd(mRoot + "/MGD/" + name + ".MGD", w, h, px, el);
    }
    // Track titles 0 .. n - 1, each 80 - 10 n wide.
    void WriteTitles(int n)
    {
        std::vector<uint32_t> px(size_t(80) * 16 * n, 0);
        std::vector<SprtInfo> el;
        for (int t = 0; t < n; ++t) {
            const int w = std::max(10, 80 - 10 * t);
            el.push_back({0, int16_t(16 * t), int16_t(w), 16, 0, 0});
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < w; ++x) px[size_t(16 * t + y) * 80 + x] = TitleColor(t);
        }
        WriteMgd("MUSIC_P", 80, 16 * n, px, el);
    }
    void WriteBase(int mode)
    {
        std::vector<uint32_t> px(size_t(800) * 600, 0);
        for (size_t i = 0; i < size_t(800) * 300; ++i) px[i] = BaseColor(mode);
        WriteMgd(mode == 0 ? "CG_B" : "SCENE_B", 800, 600, px, {});
    }
    // `count` cells of `cell` x `cell` pixels, `cols` a row, cell e of colour(e).
    template <class Color>
    void WriteGrid(const std::string& name, int count, int cols, int cell, Color color)
    {
        const int w = cols * cell, h = ((count + cols - 1) / cols) * cell;
        std::vector<uint32_t> px(size_t(w) * h, 0);
        std::vector<SprtInfo> el;
        for (int e = 0; e < count; ++e) {
            const int x0 = (e % cols) * cell, y0 = (e / cols) * cell;
            el.push_back({int16_t(x0), int16_t(y0), int16_t(cell), int16_t(cell), 0, 0});
            for (int y = 0; y < cell; ++y)
                for (int x = 0; x < cell; ++x) px[size_t(y0 + y) * w + x0 + x] = color(e);
        }
        WriteMgd(name, w, h, px, el);
    }
    void WriteParts() { WriteGrid("OMAKE_P", 85, 17, kOmakeCell, PartsColor); }
    static std::string SumName(int mode, int c, int p)
    {
        char name[32];
        std::snprintf(name, sizeof name, "%s%02dP%02d_P", mode == 0 ? "CGC" : "SCENEC", c, p);
        return name;
    }
    // Thumbnail page p (from 1) of character c (from 1).
    void WriteSum(int mode, int c, int p)
    {
        WriteGrid(SumName(mode, c, p), 80, 10, kSumCell, [&](int e) { return SumColor(mode, c, p, e); });
    }
    void WritePicture(const std::string& name)
    {
        std::vector<uint32_t> px(16 * 8, 0xFF000000u | uint32_t(name.back()) << 8);
        WriteMgd(name, 16, 8, px, {});
    }
    void RemoveMgd(const std::string& name) { platform::RemoveFile(mRoot + "/MGD/" + name + ".MGD"); }
    void Damage(const std::string& relPath) { WriteFileBytes(mRoot + "/" + relPath, "MGD garbage"); }

    // Where control `id` of the default layout sits and how large it is.
    static void DefaultBox(int id, int& x, int& y, int& size)
    {
        const CtrlLayout& c = CDIBOmakeScreen::DefaultLayout().mode[0].ctrl[id];
        x = c.nX;
        y = c.nY;
        size = id >= OMAKE_SUM ? kSumCell : kOmakeCell;
    }
    void WriteHitMap(const keva_tools::HitMapHeader& header = {})
    {
        std::string text = "fill 255\n";
        const CtrlLayout* ctrl = CDIBOmakeScreen::DefaultLayout().mode[0].ctrl;
        for (int id = 0; id < kOmakeCtrls; ++id) {
            if (ctrl[id].nX == 0 && ctrl[id].nY == 0) continue;  // not placed
            int x, y, s;
            DefaultBox(id, x, y, s);
            text += "rect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(s) + " " +
                    std::to_string(s) + " " + std::to_string(ctrl[id].nHitNo) + "\n";
        }
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(keva_tools::HitMapFromText(text, pixels));
        const std::vector<uint8_t> bmp = keva_tools::MakeHitMapBmp(pixels, header);
        WriteFileBytes(mRoot + "/DATA/OMAKE_C.BMP", std::string(bmp.begin(), bmp.end()));
    }

    // ---- music ----

    void StartMusic(bool writeTracks)
    {
        ASSERT_TRUE(mDS.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(44100, 2), 44100, 2, 16));
        for (const char* n : {"M01", "M02", "M03", "TITLE"}) {
            if (!writeTracks) break;
            const std::vector<uint8_t> ogg = oggmake::SineOgg(1, 11025, 11025, 440.0 + std::strlen(n));
            WriteFileBytes(mRoot + "/BGM/" + n + ".OGG", std::string(ogg.begin(), ogg.end()));
        }
        ASSERT_TRUE(mBgmSource.Initialize((mRoot + "/").c_str(), "BGM", ".OGG"));
        mpBGM = std::make_unique<CBGMBuffer>();
        ASSERT_TRUE(mpBGM->Initialize(&mDS, &mBgmSource));
        services.mpBGMBuffer = mpBGM.get();
    }
    // Starts `name` as the music that plays when the gallery opens.
    void PlayMusic(const char* name)
    {
        ASSERT_TRUE(mpBGM->Read(name));
        ASSERT_TRUE(mpBGM->Play(0, true));
    }
    CBGMBuffer* Bgm() const { return mpBGM.get(); }

    // ---- the screen ----

    // Opens the gallery over its owner with `music` as the track to bring back.
    bool Open(const char* music = "TITLE")
    {
        owner = std::make_unique<OmakeOwner>(nullptr);
        screen = std::make_unique<TestOmakeScreen>(owner.get());
        if (!screen->Initialize(music)) {
            screen.reset();
            return false;
        }
        return true;
    }

    // One frame as the flow runs it: the keys pressed in it (and held), the
    // mouse state, then the present image drawn where it changed.
    void Frame(std::initializer_list<uint8_t> pressed = {}, uint8_t trigger = 0, uint8_t release = 0)
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) input.mKey[k].bPush = input.mKey[k].bDown = 1;
        if (trigger) input.mKey[trigger].bTrigger = input.mKey[trigger].bDown = 1;
        if (release) input.mKey[release].bRelease = 1;
        dirty.Flip();
        screen->Move(30);
        screen->UpdateForcus();
        screen->Update();
        dirty.MakeRgnData();
        screen->Draw(dirty.mpImage);
        input.mbMouseActive = 0;
    }
    // A click with the mouse on (x, y): move there, press, release, and the
    // frame that reports the choice.
    void ClickAt(int x, int y)
    {
        input.mnInputMode = 1;
        input.mnMouseX = x;
        input.mnMouseY = y;
        input.mbMouseActive = 1;
        Frame();
        Frame({}, VK_LBUTTON);
        Frame({}, 0, VK_LBUTTON);
        Frame();
    }
    // A click on control `id` where the default layout puts it.
    void Click(int id)
    {
        int x, y, s;
        DefaultBox(id, x, y, s);
        ClickAt(x + s / 2, y + s / 2);
    }
    // The choice of control `id` with the keys: focus, Enter down and up, the
    // frame after.
    void Choose(int id)
    {
        input.mnInputMode = 0;
        screen->SetForcusReq(id);
        screen->UpdateForcus();
        Frame({}, VK_RETURN);
        Frame({}, 0, VK_RETURN);
        Frame();
    }

    CDIBBaseCtrl* Ctrl(int id) const { return screen ? screen->GetCtrl(id) : nullptr; }
    bool Shown(int id) const { return Ctrl(id) && Ctrl(id)->IsShow(); }
    bool Enabled(int id) const { return Ctrl(id) && Ctrl(id)->IsEnable(); }
    std::string BoxText(size_t i) const { return i < boxes.shown.size() ? boxes.shown[i].text : ""; }
    std::string Root() const { return mRoot; }
    CSpriteCache& Cache() { return mCache; }

    OmakeServices services;
    CSaveData save;
    CInput input;
    CDIBDirtyRgn dirty;
    platform::FakeMessageBox boxes;
    std::unique_ptr<OmakeOwner> owner;
    std::unique_ptr<TestOmakeScreen> screen;

private:
    platform::FakeScope mFakes;
    std::string mRoot;
    CFileJoin mMgd, mMsd, mData, mBgmSource;
    CSpriteCache mCache;
    CDSound mDS;
    std::unique_ptr<CBGMBuffer> mpBGM;
};

}  // namespace keva_test
