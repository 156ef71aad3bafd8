// The extras screen: the frame in which the player turns a page (sixteen
// thumbnails take the new page's sprite, the page buttons their states, the
// changed parts are redrawn and presented), the frame of a change of
// character, the change of mode (every mode control made again and the whole
// screen redrawn) and an idle frame, beside a whole-frame copy of 800 x 600.
//
// Pictures are generated here at the built-in layout: 120 x 90 thumbnails
// (three pages of sixteen entries for each of two characters), 40 x 40 control
// cells, an opaque 800 x 600 background.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "framework/CInput.h"
#include "game/CDIBOmakeScreen.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "platform/Backends.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "tests/support/TestServices.h"
#include "bench/BenchMgd.h"
#include "tools/lib/Mgd.h"
#include "tools/lib/SnrAsm.h"

namespace {

namespace fs = std::filesystem;


// `count` cells of w x h in one column, each a flat colour with a lighter rim.
void WriteCells(const fs::path& path, int count, int w, int h, uint32_t seed)
{
    std::vector<uint32_t> px(size_t(w) * h * count);
    std::vector<SprtInfo> el;
    for (int e = 0; e < count; ++e) {
        el.push_back({0, int16_t(e * h), int16_t(w), int16_t(h), 0, 0});
        const uint32_t c = 0xFF000000u | ((seed * 2654435761u + uint32_t(e) * 40503u) & 0xFFFFFFu);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[size_t(e * h + y) * w + x] = (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) ? 0xFFF0F0F0u : c;
    }
    WriteBenchMgd(path, w, h * count, px, el);
}

struct OmakeBench {
    OmakeBench()
    {
        fakes.Use(boxes);
        root = fs::temp_directory_path() / ("keva10-bench-omake-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(root / "MGD");
        WriteCells(root / "MGD" / "MUSIC_P.MGD", 8, 200, 30, 1);
        WriteCells(root / "MGD" / "OMAKE_P.MGD", 85, 40, 40, 2);
        std::vector<uint32_t> base(size_t(800) * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) base[size_t(y) * 800 + x] = 0xFF202840u + uint32_t(y / 4) * 0x010000u;
        WriteBenchMgd(root / "MGD" / "CG_B.MGD", 800, 600, base, {});
        for (int c = 1; c <= 2; ++c)
            for (int p = 1; p <= 3; ++p) {
                char name[32];
                std::snprintf(name, sizeof name, "CGC%02dP%02d_P.MGD", c, p);
                WriteCells(root / "MGD" / name, 50, 120, 90, uint32_t(c * 10 + p));
            }
        mgdSource.Initialize((root.string() + "/").c_str(), "MGD", ".MGD");
        cache.Initialize(&mgdSource);
        dirty.Initialize();
        services.mpFileJoin[game::MGD] = &mgdSource;
        services.mpSpriteCache = &cache;
        services.mpSaveData = &save;
        services.mpInput = &input;
        services.mpDirtyRgn = &dirty;
        // Two characters of 48 pictures each: three full pages.
        std::string rows;
        for (int g = 0; g < 2; ++g)
            for (int e = 0; e < 48; ++e) rows += "CGROW " + std::to_string(g) + ", \"P\"\n";
        snrasm::AsmResult r = snrasm::Assemble(rows + "END\n");
        CSnrBuffer list;
        list.Initialize();
        if (r.ok && list.ReadMemory("CGLIST", r.bytes.data(), r.bytes.size())) CSaveData::ReadCGList(list);
        CDIBOmakeScreen::ResetStatic();
        // The controls are reached through their quads here (no hit map).
        for (auto& mode : CDIBOmakeScreen::sLayout.mode) mode.szHitMap[0] = '\0';
        screen = std::make_unique<CDIBOmakeScreen>(nullptr);
        ok = screen->Initialize("TITLE");
    }
    ~OmakeBench()
    {
        screen.reset();
        cache.Release();
        CDIBOmakeScreen::ResetStatic();
        InstallServices(nullptr);
        fakes.Restore();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // One frame as the flow runs it, with `change` acting where a decided
    // control's handler would.
    template <class Change>
    void Frame(Change change)
    {
        dirty.Flip();
        screen->Move(30);
        change();
        screen->UpdateForcus();
        screen->Update();
        dirty.MakeRgnData();
        screen->Draw(dirty.mpImage);
    }

    platform::FakeMessageBox boxes;
    platform::FakeScope fakes;
    keva_test::TestServices services;
    fs::path root;
    CFileJoin mgdSource;
    CSpriteCache cache;
    CDIBDirtyRgn dirty;
    CSaveData save;
    CInput input;
    std::unique_ptr<CDIBOmakeScreen> screen;
    bool ok = false;
};

void BM_OmakeWholeFrameCopy(benchmark::State& state)
{
    CDIBImage a, b;
    a.Create(800, 600);
    b.Create(800, 600);
    a.FillFull(0xFF336699);
    for (auto _ : state) {
        a.Copy(&b, 0, 0, 0, 0, 800, 600);
        benchmark::DoNotOptimize(b.GetRow(0));
    }
}
BENCHMARK(BM_OmakeWholeFrameCopy)->Unit(benchmark::kMillisecond);

// Frames of an opened screen, `change` acting in each.
template <class Change>
void RunFrames(benchmark::State& state, OmakeBench& b, Change change)
{
    if (!b.ok) {
        state.SkipWithError("the extras screen did not open");
        return;
    }
    for (auto _ : state) b.Frame(change);
}

void BM_OmakePageChange(benchmark::State& state)
{
    OmakeBench b;
    int32_t page = 0;
    RunFrames(state, b, [&] { b.screen->ChangePage(page = (page + 1) % 3); });
}
BENCHMARK(BM_OmakePageChange)->Unit(benchmark::kMillisecond);

void BM_OmakeCharChange(benchmark::State& state)
{
    OmakeBench b;
    int32_t character = 0;
    RunFrames(state, b, [&] { b.screen->ChangeChar(character = 1 - character); });
}
BENCHMARK(BM_OmakeCharChange)->Unit(benchmark::kMillisecond);

void BM_OmakeModeChange(benchmark::State& state)
{
    OmakeBench b;
    // Both modes show pictures: the scene mode gets the picture background.
    std::snprintf(CDIBOmakeScreen::sLayout.mode[1].szBase, kOmakeNameBytes, "CG_B");
    std::snprintf(CDIBOmakeScreen::sLayout.mode[1].szSum[0][0], kOmakeNameBytes, "CGC02P01_P");
    RunFrames(state, b, [&] { b.screen->ChangeMode(1 - b.screen->GetMode()); });
}
BENCHMARK(BM_OmakeModeChange)->Unit(benchmark::kMillisecond);

void BM_OmakeIdleFrame(benchmark::State& state)
{
    OmakeBench b;
    RunFrames(state, b, [] {});
}
BENCHMARK(BM_OmakeIdleFrame)->Unit(benchmark::kMillisecond);

}  // namespace
