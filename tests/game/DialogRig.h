#pragma once
// The dialog screens (confirmation, options) driven directly: services that
// also keep each change's fade and the display-mode messages, a sprite cache
// over an MGD folder of generated pictures, hit maps in DATA, definition files
// in MSD, the game state, an input poller whose records each frame sets, the
// owner screen whose picture lies under a dialog, message boxes recorded.
// With StartSound the three players run on a manual sound device in simulated
// time. A rig over an existing install folder (ExistingFolder) only reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CBaseGame.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBBaseScreen.h"
#include "framework/CInput.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "graphics/OVPARAM.h"
#include "media/BGMCHANGE.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "tests/game/MesWndRig.h"
#include "tests/support/GameFolder.h"
#include "tests/support/MouseFrame.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/SoundPlayers.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/HitMap.h"
#include "tools/lib/OggMake.h"

namespace keva_test {

constexpr uint32_t kOwnerColor = 0xFF102030;

// A change of screen as the screens asked for it.
struct FlowCall {
    int32_t effect;  // -1: no record
    int32_t ms;
    bool second;
    bool music;
    int32_t count;  // ReturnScreen's depth; 0 for ChangeScreen
    int32_t secondMs = 0;  // the second record's time
    BGMCHANGE bgm{};       // the music change, when there is one
};

class DialogServices : public TestServices {
public:
    void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                      bool keep) override
    {
        changes.push_back(Record(effect, second, bgm, 0));
        TestServices::ChangeScreen(effect, second, bgm, next, keep);
    }
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count) override
    {
        returns.push_back(Record(effect, second, bgm, count));
        TestServices::ReturnScreen(effect, second, bgm, count);
        // The flow captures the screen returned to here.
        if (onReturn) onReturn();
    }
    void SendScreenMode(int32_t mode) override
    {
        modesSent.push_back(mode);
        TestServices::SendScreenMode(mode);
    }

    std::vector<FlowCall> changes;
    std::vector<FlowCall> returns;
    std::vector<int32_t> modesSent;
    std::function<void()> onReturn;

private:
    static FlowCall Record(const OVPARAM* e, const OVPARAM* s, const BGMCHANGE* b, int32_t count)
    {
        return {e ? e->nEffect : -1, e ? e->time.nTime : 0, s != nullptr, b != nullptr, count,
                s ? s->time.nTime : 0, b ? *b : BGMCHANGE{}};
    }
};

// The screen under a dialog: a flat picture.
class OwnerScreen : public CDIBBaseScreen {
public:
    using CDIBBaseScreen::CDIBBaseScreen;
    void CopyImage(CDIBImage* target) override { target->FillFull(kOwnerColor); }
};

// An asking object: keeps every answer.
class AnswerLog : public CBaseGame {
public:
    AnswerLog() : CBaseGame(nullptr) {}
    int32_t Reaction(int32_t tag, int32_t result) override
    {
        answers.emplace_back(tag, result);
        return 0;
    }
    std::vector<std::pair<int32_t, int32_t>> answers;
};

// Sizes of the cells of a parts sprite: element e (from 1) is w x h, in a row,
// each filled with CellColor(e); element 0 is the first cell's place.
struct CellSize {
    int w, h;
};

struct ExistingFolder {
    std::string root;
};

class DialogRig {
public:
    // A fresh folder with the six folders the screens read.
    explicit DialogRig(const std::string& name) : DialogRig(ExistingFolder{MakeTempDir(name)}, true) {}
    explicit DialogRig(const ExistingFolder& folder) : DialogRig(folder, false) {}
    DialogRig(const ExistingFolder& folder, bool makeFolders)
    {
        mFakes.Use(boxes);
        mRoot = folder.root;
        if (makeFolders)
            for (const char* f : {"MGD", "MSD", "DATA", "SE", "VOICE", "BGM"}) platform::MakeDirectory(mRoot + "/" + f);
        MountGameFolder(services, mRoot, mMgd, mMsd, mData, mCache);
        services.mpSaveData = &save;
        services.mpInput = &input;
        input.mpFileJoin = &mData;
    }
    ~DialogRig()
    {
        SoundPlayers::Uninstall(services);
        mCache.Release();
        InstallServices(nullptr);
        mFakes.Restore();
    }

    // ---- files ----

    // An 800 x 600 picture: rows [0, band) of `color`, the rest transparent.
    void WriteBase(const std::string& name, uint32_t color, int band = 100)
    {
        std::vector<uint32_t> px(800 * 600, 0);
        for (size_t i = 0; i < size_t(800) * size_t(band); ++i) px[i] = color;
        WriteMgd(mRoot + "/MGD/" + name + ".MGD", 800, 600, px, {});
    }
    void WriteParts(const std::string& name, const std::vector<CellSize>& cells)
    {
        int w = 0, h = 1;
        for (const CellSize& c : cells) {
            w += c.w;
            h = std::max(h, c.h);
        }
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0);
        std::vector<SprtInfo> el;
        int x = 0;
        for (size_t e = 0; e < cells.size(); ++e) {
            const CellSize& c = cells[e];
            if (e == 0) el.push_back({0, 0, int16_t(c.w), int16_t(c.h), 0, 0});
            el.push_back({int16_t(x), 0, int16_t(c.w), int16_t(c.h), 0, 0});
            for (int yy = 0; yy < c.h; ++yy)
                for (int xx = 0; xx < c.w; ++xx) px[size_t(yy) * size_t(w) + size_t(x + xx)] = CellColor(int(e) + 1);
            x += c.w;
        }
        WriteMgd(mRoot + "/MGD/" + name + ".MGD", w, h, px, el);
    }
    // A hit map from mkhitmap's commands ("fill V", "rect X Y W H V").
    void WriteHitMap(const std::string& name, const std::string& commands,
                     const keva_tools::HitMapHeader& header = {})
    {
        std::vector<uint8_t> pixels;
        ASSERT_TRUE(keva_tools::HitMapFromText(commands, pixels));
        const std::vector<uint8_t> bmp = keva_tools::MakeHitMapBmp(pixels, header);
        WriteData(name, std::string(bmp.begin(), bmp.end()));
    }
    void WriteData(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(mRoot + "/DATA/" + name, bytes);
    }
    // A definition file from assembler source ("DEF group, row, values").
    void WriteDef(const std::string& name, const std::string& source)
    {
        const snrasm::AsmResult r = AssembleSnr(source);
        ASSERT_TRUE(r.ok);
        WriteMsd(name, std::string(r.bytes.begin(), r.bytes.end()));
    }
    void WriteMsd(const std::string& name, const std::string& bytes)
    {
        WriteFileBytes(mRoot + "/MSD/" + name + ".MSD", bytes);
    }
    void Remove(const std::string& folder, const std::string& file)
    {
        platform::RemoveFile(mRoot + "/" + folder + "/" + file);
    }
    // A sine tone `folder`/`file` at the device's rate.
    void WriteTone(const std::string& folder, const std::string& file, double seconds, double hz)
    {
        const int rate = SoundPlayers::kRate;
        const std::vector<uint8_t> bytes = oggmake::SineOgg(1, rate, size_t(seconds * rate), hz, 0.5);
        WriteFileBytes(mRoot + "/" + folder + "/" + file, std::string(bytes.begin(), bytes.end()));
    }
    std::string Root() const { return mRoot; }

    // ---- the players ----

    bool StartSound()
    {
        if (!players.Start(mRoot)) return false;
        players.Install(services);
        return true;
    }

    // Each damaged form of the assembled `source` written as the definition
    // file `name`: one broken inside is shown by the reader (one box), one
    // without the magic counts as missing. `keepsDefaults` reads the file and
    // answers whether every default stayed.
    void ExpectDamagedFilesKeepDefaults(const std::string& name, const std::string& source,
                                        const std::function<bool()>& keepsDefaults)
    {
        const snrasm::AsmResult good = AssembleSnr(source);
        ASSERT_TRUE(good.ok);
        const std::pair<snrasm::Damage, bool> damages[] = {
            {snrasm::Damage::kTruncateHeader, true},
            {snrasm::Damage::kBadMagic, false},
            {snrasm::Damage::kTruncateStream, true},
            {snrasm::Damage::kStringUnterminated, true},
        };
        for (const auto& [damage, shown] : damages) {
            SCOPED_TRACE(int(damage));
            std::vector<uint8_t> bad;
            ASSERT_TRUE(snrasm::MakeDamaged(good, damage, bad));
            WriteMsd(name, std::string(bad.begin(), bad.end()));
            boxes.shown.clear();
            EXPECT_TRUE(keepsDefaults());
            ASSERT_EQ(boxes.shown.size(), shown ? 1u : 0u);
            if (shown) {
                EXPECT_EQ(BoxText(0), "読み込みエラー\nOBJECT:CSnrBuffer\nFILE:" + name);
            }
        }
        boxes.shown.clear();
    }

    // ---- frames ----

    // One key-mode frame: keys pressed (and held), Enter or another key going
    // down or up.
    void Frame(CDIBBaseScreen& screen, std::initializer_list<uint8_t> pressed = {}, uint8_t down = 0, uint8_t up = 0)
    {
        ClearKeys();
        input.mnInputMode = 0;
        input.mbMouseActive = 0;
        for (uint8_t k : pressed) input.mKey[k].bPush = input.mKey[k].bDown = input.mKey[k].bRepeat = 1;
        if (down) input.mKey[down].bTrigger = input.mKey[down].bDown = 1;
        if (up) input.mKey[up].bRelease = 1;
        Run(screen);
    }
    // One mouse frame at (x, y): the left button going down, held, or going up.
    using Left = MouseLeft;
    void MouseFrame(CDIBBaseScreen& screen, int32_t x, int32_t y, Left left = Left::kNone)
    {
        SetMouseFrame(input, x, y, left);
        Run(screen);
    }
    // A click at (x, y): hover, press, release, then the frame in which the
    // control reports its decision.
    void Click(CDIBBaseScreen& screen, int32_t x, int32_t y)
    {
        MouseFrame(screen, x, y);
        MouseFrame(screen, x, y, Left::kDown);
        MouseFrame(screen, x, y, Left::kUp);
        MouseFrame(screen, x, y);
    }
    // Enter on control `id`: the focus given, Enter down and up, the decision frame.
    void Enter(CDIBBaseScreen& screen, int32_t id)
    {
        screen.SetForcusReq(id);
        screen.UpdateForcus();
        Frame(screen, {}, VK_RETURN);
        Frame(screen, {}, 0, VK_RETURN);
        Frame(screen);
    }

    std::string BoxText(size_t i) const { return i < boxes.shown.size() ? boxes.shown[i].text : ""; }

    DialogServices services;
    CSaveData save;
    CInput input;
    platform::FakeMessageBox boxes;
    OwnerScreen owner{nullptr};
    SoundPlayers players;
    CBGMBuffer& bgm = players.bgm;
    CSEBuffer& se = players.se;
    CVoiceBuffer& voice = players.voice;
    std::vector<int16_t>& mixed = players.mixed;  // stereo output of every mixed frame
    int frames = 0;

private:
    void ClearKeys()
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
    }
    void Run(CDIBBaseScreen& screen)
    {
        if (players.started) players.Frame();
        screen.Move(30);
        screen.UpdateForcus();
        screen.Update();
        ++frames;
    }

    platform::FakeScope mFakes;
    std::string mRoot;
    CFileJoin mMgd, mMsd, mData;
    CSpriteCache mCache;
};

}  // namespace keva_test
