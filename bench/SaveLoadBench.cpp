// The save and load screen: the frame in which the player turns a page of
// fourteen slots. Each slot's save file is read (sub-title, thumbnail, file
// time), its caption drawn again in its five looks (number, sub-title and date
// with their shadows, the thumbnail stretched and tinted), the page buttons
// take their states, the changed parts are redrawn and presented. Beside it the
// same between two pages of empty slots (numbers only). The yardstick is the
// whole-frame copy of the message-window and extras benchmarks.
//
// The built-in layout; pictures generated here (380 x 46 slot cells, an 800 x
// 600 base), save files written by the game state into a scratch SAVE folder,
// the text drawn with the real font (IPA Gothic through the alias of
// "ＭＳ ゴシック").
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchMgd.h"
#include "bench/BenchScreen.h"
#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "game/CDIBSaveLoadScreen.h"
#include "graphics/CDIBImage.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"

namespace {

struct SaveLoadBench {
    SaveLoadBench() : s("saveload")
    {
        std::vector<uint32_t> base(size_t(800) * 600);
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) base[size_t(y) * 800 + x] = y < 90 ? 0xFF1C2C50u : 0x60000000u;
        WriteBenchMgd(s.root / "MGD" / "SL_B.MGD", 800, 600, base, {});
        // Cells 0-39 of 40 x 40 in a row, the five slot looks of 380 x 46 below.
        const int w = 1600, h = 40 + 5 * 46;
        std::vector<uint32_t> parts(size_t(w) * h, 0);
        std::vector<SprtInfo> el;
        for (int e = 0; e < 40; ++e) {
            el.push_back({int16_t(e * 40), 0, 40, 40, 0, 0});
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x) parts[size_t(y) * w + e * 40 + x] = 0xFF404870u + uint32_t(e);
        }
        for (int look = 0; look < 5; ++look) {
            el.push_back({0, int16_t(40 + 46 * look), 380, 46, 0, 0});
            for (int y = 0; y < 46; ++y)
                for (int x = 0; x < 380; ++x)
                    parts[size_t(40 + 46 * look + y) * w + x] = (x < 2 || y < 2 || x >= 378 || y >= 44)
                                                                    ? 0xFF5A6A98u
                                                                    : 0xFF24345Cu + uint32_t(look) * 0x080808u;
        }
        WriteBenchMgd(s.root / "MGD" / "SL_P.MGD", w, h, parts, el);
        s.Open();
        SetInstallPath(s.root.string() + "/");

        // Pages 0 and 1 full of saves: a thumbnail of a gradient, a sub-title
        // of ten two-byte characters.
        CSaveData& save = s.save;
        save.mpSaveSum = new CDIBImage();
        save.mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight);
        for (int y = 0; y < kSaveSumHeight; ++y)
            for (int x = 0; x < kSaveSumWidth; ++x)
                save.mpSaveSum->GetRow(y)[x] = 0xFF000000u | uint32_t(x) << 16 | uint32_t(y * 2) << 8 | 0x40u;
        save.SetSnrFileName("START");
        CopyFixed(save.mSubTitle, sizeof save.mSubTitle, Sj("第一章　夕暮れの駅にて"));
        ok = true;
        for (int32_t slot = 0; ok && slot < 28; ++slot) ok = save.SaveGame(slot);

        CDIBSaveLoadScreen::ResetStatic();
        // The controls are reached through their quads here (no hit map).
        CDIBSaveLoadScreen::sLayout.szHitMap[0] = '\0';
        screen = std::make_unique<CDIBSaveLoadScreen>(nullptr);
        const uint8_t load = 0;
        ok = ok && screen->Initialize(&load) && s.boxes.shown.empty();
    }
    ~SaveLoadBench()
    {
        screen.reset();
        CDIBSaveLoadScreen::ResetStatic();
        SetInstallPath("");
    }

    BenchScreenServices s;
    std::unique_ptr<CDIBSaveLoadScreen> screen;
    bool ok = false;
};

// Frames that turn between pages `a` and `b`.
void RunPageChanges(benchmark::State& state, int32_t a, int32_t b)
{
    SaveLoadBench bench;
    if (!bench.ok) {
        state.SkipWithError("the save screen did not open");
        return;
    }
    int32_t page = a;
    for (auto _ : state) {
        page = page == a ? b : a;
        bench.s.Frame(*bench.screen, [&] { bench.screen->OnCtrlPage(page); });
    }
    if (!bench.s.boxes.shown.empty()) state.SkipWithError("a message was shown");
}

void BM_SaveLoadPageChange(benchmark::State& state) { RunPageChanges(state, 0, 1); }
BENCHMARK(BM_SaveLoadPageChange)->Unit(benchmark::kMillisecond);

void BM_SaveLoadPageChangeEmpty(benchmark::State& state) { RunPageChanges(state, 3, 4); }
BENCHMARK(BM_SaveLoadPageChangeEmpty)->Unit(benchmark::kMillisecond);

}  // namespace
