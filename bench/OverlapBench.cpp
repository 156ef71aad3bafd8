// One frame of each blend, rule and wipe transition at 800 x 600, drawn at the
// middle of its duration (the frame budget is 30 ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "graphics/OVPARAM.h"
#include "shell/CMainWindow.h"
#include "core/Random.h"

namespace {

// Times a single Draw of CDIBOverlap for each transition setup. The benchmarks differ only in the
// lambda that starts the effect; DrawFrame runs it, moves the effect to its midpoint once, and
// then redraws that same frame in the timed loop. All of them share one set of pictures, built on
// first use, and draw into its target.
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
                // x * 3 + y goes up to 2996 (0xBB4), so its high bits run into the red byte but do
                // not reach alpha.
                from.GetRow(y)[x] = 0xFF000000u | uint32_t(x * 3 + y) << 8 | uint32_t(y & 0xFF);
                to.GetRow(y)[x] = 0xFF000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y * 5 & 0xFF);
                // A diagonal ramp in the low byte that starts again after 256 steps: x + y = 300
                // gives 44.
                rule.GetRow(y)[x] = 0xFF000000u | uint32_t((x + y) & 0xFF);
                int dx = x - kW / 2, dy = y - kH / 2;
                // A disc of radius 250 about (400, 300), full in the low byte inside and zero
                // outside. The comparison is strict, so a pixel exactly 250 away is outside.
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
    // Half of the 1000 that each start lambda passes as duration, so the two numbers must change
    // together. Start has to come first, as it sets up the effect that Move advances.
    ov.Move(500);
    for (auto _ : state) {
        ov.Draw(&p.target);
        benchmark::DoNotOptimize(p.target.GetBits());
        benchmark::ClobberMemory();
    }
    // An item is one pixel, so the rate reads as pixels per second.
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
    // The three rule benchmarks differ in the argument after the duration (0, 1 or 2) and in the
    // last one, which is 128 only for the soft case.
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
    // Both wipes use the disc picture; only the 0 or 1 before it differs.
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitWipeImage(&p.from, &p.to, 1000, 0, &p.shape); });
}
void BM_OverlapWipeShrink(benchmark::State& state)
{
    DrawFrame(state, [](CDIBOverlap& ov, Pictures& p) { ov.InitWipeImage(&p.from, &p.to, 1000, 1, &p.shape); });
}

}  // namespace

// Registered outside the unnamed namespace, which works because its names remain visible in the
// rest of the same source file.
BENCHMARK(BM_OverlapBlt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapFade)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapAlphaMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapAlphaHard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapAlphaSoft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapWipeGrow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapWipeShrink)->Unit(benchmark::kMillisecond);

// ---- Glass and RotDoor: one whole frame, Move and Draw ----
namespace {

// Starts the effect, brings the clock to `at` (ms) in 30 ms frames, then
// times one frame there: a Move of `ms` with the clock set back by as much
// before it (the per-frame work at the same progress; the simulations that
// step by the frame's time run on) and a Draw.
void MoveDrawFrame(benchmark::State& state, const OVPARAM& record, int32_t at, int32_t ms)
{
    Pictures& p = Shared();
    keva::SeedRandom(1);
    CDIBOverlap ov;
    ov.InitEffect(&p.from, &p.to, &record);
    while (ov.mnTime < at) ov.Move(std::min<int32_t>(30, at - ov.mnTime));
    for (auto _ : state) {
        ov.mnTime = at - ms;
        ov.Move(ms);
        ov.Draw(&p.target);
        benchmark::DoNotOptimize(p.target.GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

// The same for a whole record at the argument (ms); its per-frame work does
// not use the frame's time.
void MoveDrawFrame(benchmark::State& state, const OVPARAM& record)
{
    MoveDrawFrame(state, record, int32_t(state.range(0)), 0);
}

// The record of an effect of duration and mode, over 1000 ms.
OVPARAM ModeRecord(int32_t effect, int32_t mode)
{
    OVPARAM r;
    r.Clear();
    r.nEffect = effect;
    r.mode.nTime = 1000;
    r.mode.nMode = mode;
    return r;
}

// An effect of duration and mode at the argument (ms); its per-frame work does
// not use the frame's time.
void MoveDrawFrame(benchmark::State& state, int32_t effect, int32_t mode)
{
    MoveDrawFrame(state, ModeRecord(effect, mode));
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

// ---- LensFlare and Blur: one whole frame, Move and Draw ----
namespace {

// A flare sprite made at run time: the flash picture over the top 800 x 600
// and eleven 64 x 64 shapes below it, in the cache of a main window (which
// serves the layers below it while it lives).
struct FlareWorld {
    struct Flare : CDIBSprite {
        Flare()
        {
            Create(kW, kH + 64);
            for (int y = 0; y < GetHeight(); ++y)
                for (int x = 0; x < kW; ++x) GetRow(y)[x] = uint32_t((x + y) & 0xFF) << 24 | 0xFFF0C8u;
            InitSprtInfo(12, 4);
            mpSprtInfo[0] = {0, 0, kW, kH, 0, 0};
            for (int i = 1; i < 12; ++i) mpSprtInfo[i] = {int16_t(64 * i), kH, 64, 64, 0, 0};
            SetUniqueName();
        }
    };
    std::unique_ptr<CMainWindow> window = std::make_unique<CMainWindow>();
    CSpriteCache cache;
    std::string name;
    FlareWorld()
    {
        cache.Initialize(nullptr);
        window->mpSpriteCache = &cache;
        auto* flare = new Flare;
        if (cache.Add(flare)) {
            name = cache.GetDataID(flare);
            cache.Free(flare);
        } else {
            delete flare;
        }
    }
    ~FlareWorld()
    {
        cache.Release();
        window->mpSpriteCache = nullptr;
    }
};

// LensFlare over 1000 ms with its flare window at 200-800 ms, from the side
// given, timed like MoveDrawFrame.
void LensFlareFrame(benchmark::State& state, int32_t side)
{
    FlareWorld world;
    OVPARAM record;
    record.Clear();
    record.nEffect = OV_LENSFLARE;
    record.lens.nTime = 1000;
    std::snprintf(record.lens.szFlare, sizeof(record.lens.szFlare), "%s", world.name.c_str());
    record.lens.nStart = 200;
    record.lens.nEnd = 800;
    record.lens.nSide = side;
    MoveDrawFrame(state, record);
}

void BM_OverlapLensFlare(benchmark::State& state) { LensFlareFrame(state, 0); }
void BM_OverlapLensFlareRight(benchmark::State& state) { LensFlareFrame(state, 1); }
void BM_OverlapBlurShrink(benchmark::State& state) { MoveDrawFrame(state, OV_BLUR, 0); }
void BM_OverlapBlurGrow(benchmark::State& state) { MoveDrawFrame(state, OV_BLUR, 1); }
void BM_OverlapBlurSlide(benchmark::State& state) { MoveDrawFrame(state, OV_BLUR, 3); }
void BM_OverlapBlurGrowRight(benchmark::State& state) { MoveDrawFrame(state, OV_BLUR, 11); }

}  // namespace

// Before the flare window (the cross-fade alone), the flash at its peak with
// the chain, the chain alone late in the window.
BENCHMARK(BM_OverlapLensFlare)->Arg(100)->Arg(470)->Arg(740)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapLensFlareRight)->Arg(470)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapBlurShrink)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapBlurGrow)->Arg(500)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapBlurSlide)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapBlurGrowRight)->Arg(500)->Unit(benchmark::kMillisecond);

// ---- Rotate, Twist, Bound and Kacchin: one whole frame, Move and Draw ----
namespace {

// Each a whole frame at the argument (ms), as MoveDrawFrame times it (no
// per-frame work). The Fade row above, from the same run, is the yardstick.
OVPARAM BoundBench(int32_t mode, int32_t count, int32_t vx, int32_t vy)
{
    OVPARAM r = ModeRecord(OV_BOUND, mode);
    r.bound.nCount = count;
    r.bound.nVecX = vx;
    r.bound.nVecY = vy;
    return r;
}

void BM_OverlapRotate(benchmark::State& state) { MoveDrawFrame(state, OV_ROTATE, 0); }
void BM_OverlapTwist(benchmark::State& state) { MoveDrawFrame(state, OV_TWIST, 0); }
void BM_OverlapBoundMove(benchmark::State& state) { MoveDrawFrame(state, BoundBench(0, 2, -90, 120)); }
void BM_OverlapBoundStretch(benchmark::State& state) { MoveDrawFrame(state, BoundBench(1, 1, 160, 120)); }
void BM_OverlapKacchin(benchmark::State& state) { MoveDrawFrame(state, OV_KACCHIN, 0); }

}  // namespace

// Rotate late in its turn and at its last frame (a full-screen quad); Twist at
// the start (cells at full size), at its slowest (about 300 ms) and late; Bound
// moving and stretched (960 x 720); Kacchin sliding and open.
BENCHMARK(BM_OverlapRotate)->Arg(750)->Arg(990)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapTwist)->Arg(0)->Arg(300)->Arg(900)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapBoundMove)->Arg(360)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapBoundStretch)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapKacchin)->Arg(150)->Arg(480)->Unit(benchmark::kMillisecond);

// ---- Fire, Water and Film: one whole frame, Move (30) and Draw ----
namespace {

OVPARAM TimeRecord(int32_t id, int32_t time)
{
    OVPARAM r;
    r.Clear();
    r.nEffect = id;
    r.time.nTime = time;
    return r;
}

OVPARAM FilmRecord(int32_t fadeIn, int32_t hold, int32_t shrink)
{
    OVPARAM r;
    r.Clear();
    r.nEffect = OV_FILM;
    r.film.nFadeIn = fadeIn;
    r.film.nHold = hold;
    r.film.nShrink = shrink;
    return r;
}

// Fire: FROM under the flames at t = 0.5; the white layer under TO at 0.95.
void BM_OverlapFire(benchmark::State& state)
{
    MoveDrawFrame(state, TimeRecord(OV_FIRE, 1000), int32_t(state.range(0)), 30);
}
// Water at t = 0.7 after 70 frames of rain, TO blended over it.
void BM_OverlapWater(benchmark::State& state) { MoveDrawFrame(state, TimeRecord(OV_WATER, 3000), 2100, 30); }
// Film (fade-in 500, hold 1000, shrink 500): in the fade-in over FROM, in
// the hold, at mid-shrink over TO.
void BM_OverlapFilm(benchmark::State& state)
{
    MoveDrawFrame(state, FilmRecord(500, 1000, 500), int32_t(state.range(0)), 30);
}
// Film's start: five 800 x 600 cells from FROM with their ghosts and specks.
void BM_OverlapFilmStart(benchmark::State& state)
{
    Pictures& p = Shared();
    const OVPARAM record = FilmRecord(500, 1000, 500);
    keva::SeedRandom(1);
    for (auto _ : state) {
        CDIBOverlap ov;
        ov.InitEffect(&p.from, &p.to, &record);
        benchmark::DoNotOptimize(ov.mbActive);
    }
}

}  // namespace

BENCHMARK(BM_OverlapFire)->Arg(500)->Arg(950)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapWater)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapFilm)->Arg(250)->Arg(1000)->Arg(1750)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlapFilmStart)->Unit(benchmark::kMillisecond);
