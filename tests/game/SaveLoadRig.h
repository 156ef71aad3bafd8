#pragma once
// The save and load screen driven directly: services that record the flow's
// changes with their fades and music, a sprite cache over generated pictures,
// a hit map, the game state writing real save files into the test's own SAVE
// folder, an input poller whose keys each frame sets, message boxes recorded,
// fake glyphs, and stand-ins for the question and the scenario screen.
//
// Pictures (made with the MGD encoder):
//   SL_B.MGD  800 x 600: an opaque band over rows 0-39 (kBaseColor), the rest
//             transparent
//   SL_P.MGD  elements 0-39 small cells of 10 x 20 in a row (SmallCellColor),
//             elements 40-44 the slot cells, kSlotCellW x kSlotCellH each
//             (SlotCellColor of the state), stacked below
//   CONF03_B.MGD, CONF04_B.MGD, CONF_P.MGD  the confirmation dialog's overwrite
//             and load questions (transparent) and its buttons (11 cells), for
//             the tests that ask the real dialog
// Hit map SL_C.BMP (DATA): background 255, each control's default rectangle
// carrying its hit number.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "core/KeyCodes.h"
#include "framework/CDIBButtonCtrl.h"
#include "framework/CInput.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBSaveLoadScreen.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "media/BGMCHANGE.h"
#include "platform/Backends.h"
#include "platform/ByteStream.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "tests/game/MesWndRig.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/HitMap.h"

namespace keva_test {

constexpr int kSlotCellW = 380, kSlotCellH = 46;
constexpr int kSmallCellW = 10, kSmallCellH = 20;
constexpr uint32_t kBaseColor = 0xFF304050;
constexpr uint32_t kOwnerColor = 0xFF605040;
constexpr uint32_t kThumbColor = 0xFF20C080;

inline uint32_t SmallCellColor(int e) { return 0xFF000000u | uint32_t(0x40 + e) << 16 | uint32_t(e * 3) << 8 | 0x21u; }
inline uint32_t SlotCellColor(int s) { return 0xFF000000u | uint32_t(0x30 + 0x20 * s) << 16 | 0x7000u | uint32_t(0x90 - 0x10 * s); }

// The flow as the screen sees it, with every change recorded.
class FlowServices : public TestServices {
public:
    struct Move {
        bool isReturn;
        int32_t count;                  // ReturnScreen's depth
        CDIBBaseScreen* next;           // ChangeScreen's screen
        bool keep;
        int32_t fade = -1, second = -1;  // the fades' times; -1 none
        bool hasBgm = false;
        BGMCHANGE bgm{};
    };

    void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                      bool keep) override
    {
        TestServices::ChangeScreen(effect, second, bgm, next, keep);
        moves.push_back(Record(false, 0, next, keep, effect, second, bgm));
    }
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count) override
    {
        TestServices::ReturnScreen(effect, second, bgm, count);
        moves.push_back(Record(true, count, nullptr, false, effect, second, bgm));
        // The flow captures the screen it returns to here.
        if (onReturn) onReturn();
    }

    std::vector<Move> moves;
    std::function<void()> onReturn;

private:
    static Move Record(bool isReturn, int32_t count, CDIBBaseScreen* next, bool keep, const OVPARAM* effect,
                       const OVPARAM* second, const BGMCHANGE* bgm)
    {
        Move m{isReturn, count, next, keep};
        if (effect) m.fade = effect->nEffect == OV_FADE ? effect->time.nTime : -2;
        if (second) m.second = second->nEffect == OV_FADE ? second->time.nTime : -2;
        if (bgm) {
            m.hasBgm = true;
            m.bgm = *bgm;
        }
        return m;
    }
};

// The owner under the screen: a flat picture.
class PictureOwner : public CDIBBaseScreen {
public:
    using CDIBBaseScreen::CDIBBaseScreen;
    void CopyImage(CDIBImage* target) override { target->FillFull(kOwnerColor); }
};

// The scenario screen a load makes.
class LoadedGame : public CDIBBaseScreen {
public:
    explicit LoadedGame(int32_t slot) : CDIBBaseScreen(nullptr), slot(slot) {}
    int32_t slot;
};

class SaveLoadRig {
public:
    struct Ask {
        CBaseGame* owner;
        int32_t mode, tag, fade;
        CBaseGame* caller;
    };

    explicit SaveLoadRig(const std::string& name)
    {
        mFakes.Use(boxes);
        mFakes.UseFakeGlyphs();
        mRoot = MakeTempDir(name);
        for (const char* d : {"/MGD", "/MSD", "/DATA"}) platform::MakeDirectory(mRoot + d);
        SetInstallPath(mRoot + "/");
        WriteBase();
        WriteParts();
        WriteHitMap();
        WriteDialog();
        mMgd.Initialize((mRoot + "/").c_str(), "MGD", ".MGD");
        mMsd.Initialize((mRoot + "/").c_str(), "MSD", ".MSD");
        mData.Initialize((mRoot + "/").c_str(), "DATA", ".DAT");
        cache.Initialize(&mMgd);
        services.mpFileJoin[game::MGD] = &mMgd;
        services.mpFileJoin[game::MSD] = &mMsd;
        services.mpFileJoin[game::DATA] = &mData;
        services.mpSpriteCache = &cache;
        services.mpSaveData = &save;
        services.mpInput = &input;
        input.mpFileJoin = &mData;
        save.mpSaveSum = new CDIBImage();
        save.mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight);
        save.mpSaveSum->FillFull(kThumbColor);
        save.SetSnrFileName("START");
        CDIBSaveLoadScreen::ResetStatic();
        CDIBConfScreen::ResetStatic();
        CDIBConfScreen::sLayout.szHitMap[0] = '\0';
        SaveLoadLinks& links = GetSaveLoadLinks();
        links.ask = [this](CBaseGame* owner, int32_t mode, int32_t tag, int32_t fade, CBaseGame* caller) {
            asks.push_back({owner, mode, tag, fade, caller});
            return askAnswer;
        };
        links.makeLoadGame = [this](int32_t slot) -> CDIBBaseScreen* {
            loads.push_back(slot);
            if (!makeLoads) return nullptr;
            made.push_back(std::make_unique<LoadedGame>(slot));
            return made.back().get();
        };
    }
    ~SaveLoadRig()
    {
        screen.reset();
        made.clear();
        GetSaveLoadLinks() = DefaultSaveLoadLinks();
        cache.Release();
        CDIBSaveLoadScreen::ResetStatic();
        CDIBConfScreen::ResetStatic();
        platform::SetWriteFaultForTest(nullptr);
        SetInstallPath("");
        mFakes.Restore();
    }

    // Opens the screen over `owner` (the rig's flat picture by default).
    bool Open(bool saveMode, CBaseGame* over = nullptr)
    {
        screen.reset();
        auto s = std::make_unique<CDIBSaveLoadScreen>(over ? over : &owner);
        const uint8_t flag = saveMode ? 1 : 0;
        if (!s->Initialize(&flag)) return false;
        screen = std::move(s);
        return true;
    }

    // One frame as the flow runs it: the keys pressed, went down and went up.
    void Frame(std::initializer_list<uint8_t> pressed = {}, uint8_t trigger = 0, uint8_t release = 0)
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) input.mKey[k].bPush = input.mKey[k].bDown = 1;
        if (trigger) input.mKey[trigger].bTrigger = input.mKey[trigger].bDown = 1;
        if (release) input.mKey[release].bRelease = 1;
        screen->Move(30);
        screen->UpdateForcus();
        screen->Update();
    }
    // Chooses control `id` with the keys: focus, Enter down and up, and the
    // frame in which its decision acts.
    void Decide(int32_t id)
    {
        input.mnInputMode = 0;
        screen->SetForcusReq(kForcusKillAll);
        screen->UpdateForcus();
        screen->SetForcusReq(id);
        screen->UpdateForcus();
        Frame({}, VK_RETURN);
        Frame({}, 0, VK_RETURN);
        Frame();
    }
    // Chooses with the mouse at (x, y) through the hit map: move there, press,
    // release, and the frame after.
    void Click(int32_t x, int32_t y)
    {
        input.mnInputMode = 1;
        input.mnMouseX = x;
        input.mnMouseY = y;
        input.mbMouseActive = 1;
        Frame();
        input.mbMouseActive = 0;
        Frame({}, VK_LBUTTON);
        Frame({}, 0, VK_LBUTTON);
        Frame();
    }

    // Writes slot `slot` as the game would (sub-title, the thumbnail picture).
    void WriteSave(int32_t slot, const std::string& subTitle)
    {
        CopyFixed(save.mSubTitle, sizeof save.mSubTitle, subTitle);
        ASSERT_TRUE(save.SaveGame(slot));
    }
    std::string SavePath(int32_t slot) const { return mRoot + "/SAVE/" + CSaveData::SaveFileName(slot); }
    std::string Root() const { return mRoot; }

    // Writes the definition file "SAVELOAD" from assembler source and reads it.
    void Rows(const std::string& source)
    {
        snrasm::AsmResult r = AssembleSnr(source);
        ASSERT_TRUE(r.ok);
        WriteFileBytes(mRoot + "/MSD/SAVELOAD.MSD", std::string(r.bytes.begin(), r.bytes.end()));
        EXPECT_TRUE(CDIBSaveLoadScreen::SetupStatic());
    }

    CDIBButtonCtrl* Button(int32_t id) { return screen ? screen->GetButton(id) : nullptr; }
    // Pixel (x, y) of the caption cell of `state` of slot button `id`.
    uint32_t CaptionPixel(int32_t id, int32_t state, int x, int y)
    {
        CDIBButtonCtrl* b = Button(id);
        CDIBSprite* c = b ? b->GetCaptionSprite() : nullptr;
        if (!c) return 0;
        const SprtInfo* cell = c->GetSprtInfo(CDIBSaveLoadScreen::sLayout.ctrl[id].nCell[state]);
        if (!cell) return 0;
        return c->GetRow(cell->y + y)[cell->x + x];
    }
    std::string BoxText(size_t i) const { return i < boxes.shown.size() ? boxes.shown[i].text : ""; }

    FlowServices services;
    CSaveData save;
    CInput input;
    CSpriteCache cache;
    platform::FakeMessageBox boxes;
    PictureOwner owner{nullptr};
    std::unique_ptr<CDIBSaveLoadScreen> screen;
    std::vector<Ask> asks;
    std::vector<int32_t> loads;
    std::vector<std::unique_ptr<LoadedGame>> made;
    bool askAnswer = true;
    bool makeLoads = true;

private:
    void WriteBase()
    {
        std::vector<uint32_t> px(800 * 600, 0);
        for (int i = 0; i < 800 * 40; ++i) px[size_t(i)] = kBaseColor;
        WriteMgd(mRoot + "/MGD/SL_B.MGD", 800, 600, px, {});
    }
    void WriteParts()
    {
        const int w = 400, h = kSmallCellH + 5 * kSlotCellH;
        std::vector<uint32_t> px(size_t(w) * h, 0);
        std::vector<SprtInfo> el;
        for (int e = 0; e < 40; ++e) {
            el.push_back({int16_t(e * kSmallCellW), 0, kSmallCellW, kSmallCellH, 0, 0});
            for (int y = 0; y < kSmallCellH; ++y)
                for (int x = 0; x < kSmallCellW; ++x) px[size_t(y) * w + e * kSmallCellW + x] = SmallCellColor(e);
        }
        for (int s = 0; s < 5; ++s) {
            const int top = kSmallCellH + s * kSlotCellH;
            el.push_back({0, int16_t(top), kSlotCellW, kSlotCellH, 0, 0});
            for (int y = 0; y < kSlotCellH; ++y)
                for (int x = 0; x < kSlotCellW; ++x) px[size_t(top + y) * w + x] = SlotCellColor(s);
        }
        WriteMgd(mRoot + "/MGD/SL_P.MGD", w, h, px, el);
    }
    void WriteDialog()
    {
        const std::vector<uint32_t> clear(800 * 600, 0);
        WriteMgd(mRoot + "/MGD/CONF03_B.MGD", 800, 600, clear, {});
        WriteMgd(mRoot + "/MGD/CONF04_B.MGD", 800, 600, clear, {});
        std::vector<SprtInfo> el;
        for (int e = 0; e < 11; ++e) el.push_back({int16_t(e * 10), 0, 10, 10, 0, 0});
        WriteMgd(mRoot + "/MGD/CONF_P.MGD", 110, 10, std::vector<uint32_t>(110 * 10, 0xFF808080u), el);
    }
    void WriteHitMap()
    {
        std::vector<uint8_t> map(size_t(keva_tools::kHitMapWidth) * keva_tools::kHitMapHeight, 255);
        const SaveLoadLayout& l = CDIBSaveLoadScreen::DefaultLayout();
        for (int i = 0; i < kSaveLoadCtrls; ++i) {
            const bool slot = i >= SLBTN_SLOT;
            const int cw = slot ? kSlotCellW : kSmallCellW, ch = slot ? kSlotCellH : kSmallCellH;
            for (int y = 0; y < ch && l.ctrl[i].nY + y < keva_tools::kHitMapHeight; ++y)
                for (int x = 0; x < cw && l.ctrl[i].nX + x < keva_tools::kHitMapWidth; ++x)
                    map[size_t(l.ctrl[i].nY + y) * keva_tools::kHitMapWidth + l.ctrl[i].nX + x] = uint8_t(i);
        }
        const std::vector<uint8_t> bmp = keva_tools::MakeHitMapBmp(map);
        WriteFileBytes(mRoot + "/DATA/SL_C.BMP", std::string(bmp.begin(), bmp.end()));
    }

    platform::FakeScope mFakes;
    std::string mRoot;
    CFileJoin mMgd, mMsd, mData;
};

}  // namespace keva_test
