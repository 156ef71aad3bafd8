// The message window: typing a full page at once, and one frame of the open
// window over a page, beside a whole-frame copy of 800 x 600 as the yardstick.
//
// The window's pictures are generated here (a 660 x 130 frame, 67 cells, three
// name plates, three icons) into a scratch MGD folder; the text is drawn with
// the real font (IPA Gothic through the alias of "ＭＳ ゴシック").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CInput.h"
#include "game/CDIBMesWnd.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "platform/Backends.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSaveData.h"
#include "tests/support/TestServices.h"
#include "bench/BenchMgd.h"
#include "tools/lib/Mgd.h"

namespace {

namespace fs = std::filesystem;


// Services, data and an open window waiting with nothing to say.
struct MesWndBench {
    MesWndBench()
    {
        fakes.Use(boxes);
        root = fs::temp_directory_path() / ("keva10-bench-meswnd-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(root / "MGD");
        const int w = 680, h = 140;
        std::vector<uint32_t> px(size_t(w) * h, 0);
        std::vector<SprtInfo> el{{0, 0, 660, 130, 0, 0}};
        for (int y = 0; y < 130; ++y)
            for (int x = 0; x < 660; ++x) px[size_t(y) * w + x] = 0xE0000000u | uint32_t(0x30 + y / 4) * 0x010100u | 0x60;
        for (int e = 1; e < 68; ++e) {
            el.push_back({int16_t(e * 10), 130, 10, 10, 0, 0});
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) px[size_t(130 + y) * w + e * 10 + x] = 0xFF800000u | uint32_t(e);
        }
        WriteBenchMgd(root / "MGD" / "GAME_P.MGD", w, h, px, el);
        std::vector<uint32_t> plates(120 * 90, 0xFF808080u);
        WriteBenchMgd(root / "MGD" / "NAME_P.MGD", 120, 90, plates, {{0, 0, 120, 30, 0, 0}, {0, 30, 120, 30, 0, 0}, {0, 60, 120, 30, 0, 0}});
        std::vector<uint32_t> icons(48 * 16, 0xFF40A0E0u);
        WriteBenchMgd(root / "MGD" / "FONT.MGD", 48, 16, icons, {{0, 0, 16, 16, 0, 0}, {16, 0, 16, 16, 0, 0}, {32, 0, 16, 16, 0, 0}});
        mgdSource.Initialize((root.string() + "/").c_str(), "MGD", ".MGD");
        cache.Initialize(&mgdSource);
        services.mpFileJoin[game::MGD] = &mgdSource;
        services.mpSpriteCache = &cache;
        services.mpSaveData = &save;
        services.mpInput = &input;
        save.mConfig.nMesSpeed = 255;
        CDIBMesWnd::ResetStatic();
        CDIBMesWnd::sLayout.szHitMap[0] = '\0';
        wnd = std::make_unique<CDIBMesWnd>(nullptr);
        ok = wnd->Initialize();
        if (ok) {
            wnd->Close(false);
            wnd->Open(true);
            Frame(true);
            Frame(false);
            MESTEXTLAYOUT layout = wnd->GetTextBuffer()->GetLayout();
            layout.bShadow = 1;
            wnd->GetTextBuffer()->SetLayout(layout);
            for (int i = 0; i < 75; ++i) page += Sj("雪");  // three full lines
        }
    }
    ~MesWndBench()
    {
        wnd.reset();
        cache.Release();
        InstallServices(nullptr);
        fakes.Restore();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void Frame(bool click)
    {
        for (auto& k : input.mKey) k = CInput::KeyData{};
        if (click) input.mKey[VK_RETURN].bPush = input.mKey[VK_RETURN].bDown = 1;
        wnd->Move(30);
    }
    // A new message with a plate: clear, the page, the click wait.
    void Say()
    {
        wnd->SetOutNameNo(1);
        wnd->AddOutFunc(MESCODE_CLEAR);
        wnd->AddOutString(page.c_str());
        wnd->AddOutFunc(MESCODE_CLICK);
        wnd->OutStart(-1);
    }

    keva_test::TestServices services;
    platform::FakeMessageBox boxes;
    platform::FakeScope fakes;
    fs::path root;
    CFileJoin mgdSource;
    CSpriteCache cache;
    CSaveData save;
    CInput input;
    std::unique_ptr<CDIBMesWnd> wnd;
    std::string page;
    bool ok = false;
};

// The frame that types a whole page of 75 characters at message speed 255:
// the clear, every character's box, glyph and shadow, the window image.
void BM_MesWndTypeFullPage(benchmark::State& state)
{
    MesWndBench b;
    if (!b.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (b.wnd->IsBusy()) b.Frame(true);
        b.Say();
        state.ResumeTiming();
        b.Frame(false);
    }
    if (b.wnd->GetPC() < 75) state.SkipWithError("the page was not typed");
}
BENCHMARK(BM_MesWndTypeFullPage)->Unit(benchmark::kMillisecond);

// One frame of the open window waiting over a typed page: its Move (wait
// cell, plate) and its Draw into the 800 x 600 picture.
void BM_MesWndFrameOverPage(benchmark::State& state)
{
    MesWndBench b;
    if (!b.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    b.Say();
    b.Frame(false);
    CDIBImage target;
    target.Create(800, 600);
    target.FillFull(0xFF204080);
    for (auto _ : state) {
        b.Frame(false);
        b.wnd->Draw(&target);
    }
    if (!b.wnd->IsWaitShown()) state.SkipWithError("the window does not wait");
}
BENCHMARK(BM_MesWndFrameOverPage)->Unit(benchmark::kMillisecond);

// The yardstick: one copy of a whole 800 x 600 frame.
void BM_MesWndWholeFrameCopy(benchmark::State& state)
{
    CDIBImage from, to;
    from.Create(800, 600);
    to.Create(800, 600);
    from.FillFull(0xFF204080);
    for (auto _ : state) from.Copy(&to, 0, 0, 0, 0, 800, 600);
}
BENCHMARK(BM_MesWndWholeFrameCopy)->Unit(benchmark::kMillisecond);

}  // namespace
