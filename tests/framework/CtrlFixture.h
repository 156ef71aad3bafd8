#pragma once
// Controls under test: a screen that owns them, a parts sprite whose cells are
// flat colours (so a drawn cell names itself), and a scripted input table fed
// to the real input poller one frame at a time.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "framework/CDIBBaseScreen.h"
#include "framework/CDIBButtonCtrl.h"
#include "framework/CDIBCheckCtrl.h"
#include "framework/CDIBImageCtrl.h"
#include "framework/CDIBScrollCtrl.h"
#include "framework/CtrlParam.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "framework/CInput.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/InputState.h"
#include "resources/CFileJoin.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"

#include <filesystem>
#include <functional>
#include <string>

namespace keva_test {

// A sprite whose element table the test lays out.
class TestPartsSprite : public CDIBSprite {
public:
    void SetElement(int32_t element, int16_t x, int16_t y, int16_t w, int16_t h)
    {
        if (mpSprtInfo && element >= 0 && element < mnSprtCount) mpSprtInfo[element] = SprtInfo{x, y, w, h, 0, 0};
    }
};

class CtrlFixture : public ::testing::Test {
protected:
    static constexpr int kCells = 20;
    static constexpr int kCellW = 20;
    static constexpr int kCellH = 10;
    static constexpr int kPartsW = 200;

    // Cell e is a kCellW x kCellH block of one colour at (0, e * kCellH).
    static uint32_t CellColor(int32_t e) { return 0xFF000000u | uint32_t(e + 1) << 16 | uint32_t(0x40 + e); }

    void SetUp() override
    {
        ASSERT_TRUE(cache.Initialize(nullptr));
        services.mpSpriteCache = &cache;
        auto* parts = new TestPartsSprite();
        mpParts = parts;
        ASSERT_TRUE(parts->Create(kPartsW, kCellH * kCells));
        ASSERT_TRUE(parts->InitSprtInfo(kCells, 6));
        for (int e = 0; e < kCells; ++e) {
            parts->SetElement(e, 0, int16_t(e * kCellH), kCellW, kCellH);
            parts->FillBox(CellColor(e), 0, e * kCellH, kCellW, kCellH);
        }
        parts->SetUniqueName();
        ASSERT_TRUE(cache.Add(parts));
        cache.Free(parts);
        std::snprintf(partsName, sizeof(partsName), "%s", parts->GetKey());  // the key fits whole
        SetUpInput();
        screen = std::make_unique<CDIBBaseScreen>(nullptr);
        ASSERT_TRUE(screen->Initialize());
    }
    void TearDown() override
    {
        screen.reset();
        TearDownInput();
        cache.Release();
        services.mpSpriteCache = nullptr;
        services.mpInput = nullptr;
        services.mpDirtyRgn = nullptr;
        services.mpFileJoin[game::DATA] = nullptr;
    }

    CtrlParam BaseParam(int32_t id, int32_t x, int32_t y)
    {
        CtrlParam p;
        p.Clear();
        std::strcpy(p.szParts, partsName);
        p.nID = id;
        p.nHitNo = 0;
        p.bShow = 1;
        p.bEnable = 1;
        p.nX = x;
        p.nY = y;
        p.nColor = 0xFFFFFFFF;
        p.nJumpCount = 1;
        p.ClearJump();
        return p;
    }
    // Cells 0-4, drawn plainly so the cell colours land exactly.
    CtrlParam ButtonParam(int32_t id, int32_t x, int32_t y)
    {
        CtrlParam p = BaseParam(id, x, y);
        for (int i = 0; i < 5; ++i) p.button.nCell[i] = i;
        p.button.bBlend = 0;
        return p;
    }
    CDIBButtonCtrl* AddButton(int32_t id, int32_t x, int32_t y)
    {
        CtrlParam p = ButtonParam(id, x, y);
        return static_cast<CDIBButtonCtrl*>(screen->MakeControl(CTRL_BUTTON, &p));
    }

    // One frame of the owner as the screen flow runs it.
    void Frame()
    {
        PollInput();
        screen->Move(30);
        screen->UpdateForcus();
        screen->Update();
    }

    // ---- scripted input: the real poller over a fake key state and clock ----
    void SetUpInput()
    {
        mFakes.Use(clock).Use(keys);
        ASSERT_TRUE(input.Initialize(nullptr, nullptr));
        clock.Advance(CInput::kGuardMs);  // past the guard after enabling
        services.mpInput = &input;
        keys.MoveTo(700, 590);
        input.Poll();
        input.Poll();  // the cursor now rests: no mouse activity, key mode
        input.mnInputMode = 0;
    }
    void TearDownInput()
    {
        input.Release();
        mFakes.Restore();
    }
    void PollInput() { input.Poll(); }
    void Hold(uint8_t vk, bool down)
    {
        if (down)
            keys.Press(vk);
        else
            keys.Lift(vk);
    }
    void MoveCursor(int32_t x, int32_t y) { keys.MoveTo(x, y); }
    void Advance(uint32_t ms) { clock.Advance(ms); }

    // Cells 10-14 (the slider's track) become `width` pixels wide.
    void SetTrackWidth(int16_t width)
    {
        for (int e = 10; e < 15; ++e) mpParts->SetElement(e, 0, int16_t(e * kCellH), width, kCellH);
        for (CDIBBaseCtrl* c = screen->GetCtrlTop(); c; c = c->GetNext()) c->UpdateVertex();
    }

    // An 8-bit 800 x 600 hit map in a folder DATA source, values from `value`.
    void UseHitMap(const std::string& name, const std::function<uint8_t(int, int)>& value)
    {
        std::string dir = MakeTempDir("hitmap");
        std::string data = dir + "/DATA";
        std::string bytes;
        auto u16 = [&](uint32_t v) { bytes += char(v & 0xFF); bytes += char((v >> 8) & 0xFF); };
        auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
        const uint32_t pixels = 800 * 600;
        bytes += "BM";
        u32(1078 + pixels);
        u32(0);
        u32(1078);
        u32(40);
        u32(800);
        u32(600);  // bottom row first
        u16(1);
        u16(8);
        u32(0);
        u32(pixels);
        u32(0);
        u32(0);
        u32(256);
        u32(0);
        for (int i = 0; i < 256; ++i) u32(uint32_t(i) * 0x010101u);
        for (int y = 599; y >= 0; --y)
            for (int x = 0; x < 800; ++x) bytes += char(value(x, y));
        MakeDir(data);
        WriteFileBytes(data + "/" + name, bytes);
        source = std::make_unique<CFileJoin>();
        ASSERT_TRUE(source->Initialize((dir + "/").c_str(), "DATA", ".DAT"));
        input.mpFileJoin = source.get();
        services.mpFileJoin[game::DATA] = source.get();
    }
    static void MakeDir(const std::string& path) { std::filesystem::create_directories(path); }

    platform::FakeClock clock{100000};
    platform::FakeInputState keys;
    platform::FakeScope mFakes;
    CInput input;
    std::unique_ptr<CFileJoin> source;
    TestPartsSprite* mpParts = nullptr;

    TestServices services;
    CSpriteCache cache;
    std::unique_ptr<CDIBBaseScreen> screen;
    char partsName[CDIBSprite::kKeyBytes] = {};
};

}  // namespace keva_test
