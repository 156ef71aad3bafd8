// One frame of each blend, rule and wipe transition at 800 x 600, drawn at the
// middle of its duration (the frame budget is 30 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/OVPARAM.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;

struct Pictures {
    CDIBImage from, to, target, rule, shape;
    Pictures()
    {
        from.Create(kW, kH);
        to.Create(kW, kH);
        target.Create(kW, kH);
        rule.Create(kW, kH);
        shape.Create(kW, kH);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                from.GetRow(y)[x] = 0xFF000000u | uint32_t(x * 3 + y) << 8 | uint32_t(y & 0xFF);
                to.GetRow(y)[x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y * 5 & 0xFF);
                rule.GetRow(y)[x] = 0xFF000000u | uint32_t((x + y) & 0xFF);
                int dx = x - kW / 2, dy = y - kH / 2;
                shape.GetRow(y)[x] = (dx * dx + dy * dy < 250 * 250) ? 0xFF0000FFu : 0xFF000000u;
            }
    }
};

Pictures& Shared()
{
    static Pictures p;
    return p;
}

// Starts the effect, runs the clock to half its duration, then times one Draw.
template <typename Start>
void DrawFrame(benchmark::State& state, Start start)
{
    Pictures& p = Shared();
    CDIBOverlap ov;
    start(ov, p);
    ov.Move(500);
    for (auto _ : state) {
        ov.Draw(&p.target);
        benchmark::DoNotOptimize(p.target.GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_OverlapBlt(benchmark::State& state)
{
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitBlt(&p.from, &p.to, 1000); });
}
void BM_OverlapFade(benchmark::State& state)
{
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitFade(&p.from, &p.to, 1000); });
}
void BM_OverlapAlphaMixed(benchmark::State& state)
{
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitAlphaImage(&p.from, &p.to, 1000, 0, &p.rule, 0); });
}
void BM_OverlapAlphaHard(benchmark::State& state)
{
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitAlphaImage(&p.from, &p.to, 1000, 1, &p.rule, 0); });
}
void BM_OverlapAlphaSoft(benchmark::State& state)
{
    DrawFrame(state,
              [](CDIBOverlap& ov, Pictures& p) { ov.InitAlphaImage(&p.from, &p.to, 1000, 2, &p.rule, 128); });
}
void BM_OverlapWipeGrow(benchmark::State& state)
{
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitWipeImage(&p.from, &p.to, 1000, 0, &p.shape); });
}
void BM_OverlapWipeShrink(benchmark::State& state)
{
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitWipeImage(&p.from, &p.to, 1000, 1, &p.shape); });
}

}  // namespace

BENCHMARK(BM_OverlapBlt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapFade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapAlphaMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapAlphaHard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapAlphaSoft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapWipeGrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapWipeShrink)->Unit(benchmark::kMillisecond);

// ---- Glass and RotDoor: one whole frame, Move and Draw ----
namespace {

// Starts the effect over 1000 ms, brings the clock to the argument (ms) in
// 30 ms frames, then times one frame there: a Move that leaves the clock
// where it is (the per-frame work at the same progress) and a Draw.
void MoveDrawFrame(benchmark::State& state, int32_t effect, int32_t mode)
{
    Pictures& p = Shared();
    OVPARAM record;
    record.Clear();
    record.nEffect = effect;
    record.mode.nTime = 1000;
    record.mode.nMode = mode;
    CDIBOverlap ov;
    ov.InitEffect(&p.from, &p.to, &record);
    const int32_t at = int32_t(state.range(0));
    while (ov.mnTime < at) ov.Move(std::min<int32_t>(30, at - ov.mnTime));
    for (auto _ : state) {
        ov.Move(0);
        ov.Draw(&p.target);
        benchmark::DoNotOptimize(p.target.GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_OverlapGlassBurst(benchmark::State& state) { MoveDrawFrame(state, OV_GLASS, 0); }
void BM_OverlapGlassUp(benchmark::State& state) { MoveDrawFrame(state, OV_GLASS, 1); }
void BM_OverlapGlassSpin(benchmark::State& state) { MoveDrawFrame(state, OV_GLASS, 5); }
void BM_OverlapRotDoorY(benchmark::State& state) { MoveDrawFrame(state, OV_ROTDOOR, 0); }
void BM_OverlapRotDoorX(benchmark::State& state) { MoveDrawFrame(state, OV_ROTDOOR, 1); }
void BM_OverlapRotDoorZ(benchmark::State& state) { MoveDrawFrame(state, OV_ROTDOOR, 2); }

}  // namespace

// The burst through its whole run, late frames included (large pieces, most
// of them off screen).
BENCHMARK(BM_OverlapGlassBurst)->Arg(0)->Arg(100)->Arg(300)->Arg(500)->Arg(700)->Arg(850)->Arg(999)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapGlassUp)->Arg(200)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapGlassSpin)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapRotDoorY)->Arg(1)->Arg(250)->Arg(520)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapRotDoorX)->Arg(250)->Arg(750)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapRotDoorZ)->Arg(250)->Arg(750)->Unit(benchmark::kMillisecond);
