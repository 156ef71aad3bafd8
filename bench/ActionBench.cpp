// Layer animations: one frame (Move and Draw) of each kind over a full-screen
// layer, and the fire's one-second warm-up at set-up, against the 30 ms frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "scenario/CDIBSnrAction.h"
#include "shell/CMainWindow.h"
#include "core/Random.h"

namespace {

// Measures layer animation cost in three ways: whole frames, the fire's set-up, and the rain's
// depth sort alone. Each frame benchmark fills a zeroed SnrActionParam and passes it to RunFrames,
// which sets up one CDIBSnrAction, starts it, then clears the target, advances 30 ms and draws in
// every iteration. Rain also needs a RainWorld alive around that run, because its drop sprite is
// looked up by name through the main window's cache. The two depth-order benchmarks use no action
// object and sort the same generated depths.
constexpr int W = 800, H = 600;

SnrActionParam Blank(int32_t type)
{
    // Every byte is cleared, so any field a benchmark leaves unset reads as zero. BM_ActionRain
    // relies on this for the end of its sprite name.
    SnrActionParam p;
    std::memset(static_cast<void*>(&p), 0, sizeof p);
    p.nType = type;
    return p;
}

// A main window holding only a sprite cache with one drop sprite.
struct RainWorld {
    // Members are destroyed in reverse order, so the cache goes before the window that points to
    // it. The destructor therefore clears that pointer first.
    std::unique_ptr<CMainWindow> window = std::make_unique<CMainWindow>();
    CSpriteCache cache;
    std::string drop;
    RainWorld()
    {
        gpMainWindow = window.get();
        cache.Initialize(nullptr);
        window->mpSpriteCache = &cache;
        auto* sprite = new CDIBSprite;
        sprite->Create(3, 40);
        sprite->FillFull(0xFFE0F0FF);
        sprite->SetUniqueName();
        // The sprite is deleted here just when Add refuses it; the drop name then stays empty.
        if (cache.Add(sprite))
            drop = cache.GetDataID(sprite);
        else
            delete sprite;
    }
    ~RainWorld()
    {
        cache.Release();
        window->mpSpriteCache = nullptr;
        gpMainWindow = nullptr;
    }
};

// Red rises with x and green with y, for example 400 * 255 / 800 = 127 at mid-width. Alpha is the
// same for the whole picture.
void Picture(CDIBImage& image, uint32_t alpha)
{
    image.Create(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            image.GetRow(y)[x] = alpha << 24 | uint32_t(x * 255 / W) << 16 | uint32_t(y * 255 / H) << 8 | 0x60;
}

void RunFrames(benchmark::State& state, const SnrActionParam& param, bool blend, uint32_t colour)
{
    CDIBImage target, source;
    target.Create(W, H);
    Picture(source, blend ? 0xE0 : 0xFF);
    // Seeding before Setup gives each run the same random sequence, including what Setup itself
    // draws.
    keva::SeedRandom(1);
    CDIBSnrAction action;
    // A false result from Setup ends the benchmark, except for rain, which goes on to its frames
    // either way.
    if (!action.Setup(&param) && param.nType != SNRACT_RAIN) {
        state.SkipWithError("set-up failed");
        return;
    }
    action.Play();
    SnrDrawParam d{};
    d.pTarget = &target;
    d.pSource = &source;
    d.nWidth = W;
    d.nHeight = H;
    d.nColor = colour;
    d.bBlend = blend;
    // The full-screen clear is part of the measured time. The action keeps its state between
    // iterations, so the result averages over successive moments of the animation.
    for (auto _ : state) {
        target.FillFull(0xFF000000);
        action.Move(false, 30);
        action.Draw(&d);
        benchmark::DoNotOptimize(target.GetBits()[1000]);
    }
}

void BM_Action2DRot(benchmark::State& state)
{
    SnrActionParam p = Blank(SNRACT_2DROT);
    p.rot = {4000, 0, 0};
    RunFrames(state, p, state.range(0) != 0, 0xFFFFFFFF);
}
BENCHMARK(BM_Action2DRot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ActionScroll(benchmark::State& state)
{
    SnrActionParam p = Blank(SNRACT_SCROLL);
    p.scroll.nTime = 3000;
    p.scroll.bLoop = 1;
    p.scroll.bCurve = 1;
    p.scroll.nCount = 4;
    // The path starts and ends at (0, 0), so the loop closes without a jump.
    const int32_t xs[] = {0, 120, -80, 0}, ys[] = {0, 40, 90, 0};
    for (int i = 0; i < 4; ++i) p.scroll.nX[i] = xs[i], p.scroll.nY[i] = ys[i];
    RunFrames(state, p, state.range(0) != 0, 0xFFFFFFFF);
}
BENCHMARK(BM_ActionScroll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 0: copied cells; 1: blended through the mask (translucent colour).
void BM_ActionRaster(benchmark::State& state)
{
    SnrActionParam p = Blank(SNRACT_RASTER);
    p.raster = {0, 0, 500, 12, 2};
    const bool blend = state.range(0) != 0;
    RunFrames(state, p, blend, blend ? 0xC0FFFFFF : 0xFFFFFFFF);
}
BENCHMARK(BM_ActionRaster)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 200 drops around a blended layer.
void BM_ActionRain(benchmark::State& state)
{
    // The world must outlive RunFrames, whose local action is destroyed before the world takes the
    // cache down.
    RainWorld world;
    SnrActionParam p = Blank(SNRACT_RAIN);
    p.rain.nFallTime = 1200;
    p.rain.nCount = int32_t(state.range(0));
    p.rain.nSwing = 10;
    p.rain.nWind = 20;
    // Copying at most size - 1 characters leaves the last byte at the zero set by Blank, so the
    // name is terminated.
    std::strncpy(p.rain.szSprite, world.drop.c_str(), sizeof p.rain.szSprite - 1);
    RunFrames(state, p, true, 0xFFFFFFFF);
}
BENCHMARK(BM_ActionRain)->Arg(200)->Arg(65536)->Unit(benchmark::kMillisecond);

// The rain's depth order over drops of depths -110 to 110 (the drops' own
// spread plus their swing): the draw's sort against the exchange sort it
// replaces, which gives the same order in n² steps.
std::vector<DIBVERTEX> RainDepths(size_t n)
{
    std::vector<DIBVERTEX> quads(n);
    uint32_t seed = 1;
    for (DIBVERTEX& q : quads) {
        // Unsigned wrap-around is intended. The first step gives 1103527590; its upper half is
        // 16838, 16838 % 221 is 42, and the depth is 42 - 110 = -68.
        seed = seed * 1103515245u + 12345u;
        q.pos[0].z = int16_t(int32_t(seed >> 16) % 221 - 110);
    }
    return quads;
}

void BM_RainDepthOrder(benchmark::State& state)
{
    std::vector<DIBVERTEX> quads = RainDepths(size_t(state.range(0)));
    std::vector<DIBVERTEX*> order(quads.size());
    for (auto _ : state) {
        // The pointers are put back in generated order each time; otherwise later iterations would
        // sort an already sorted list. This refill is timed in both sort benchmarks.
        for (size_t i = 0; i < quads.size(); ++i) order[i] = &quads[i];
        CDIBSnrAction::SortRainOrder(order.data(), int32_t(order.size()));
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_RainDepthOrder)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

void BM_RainDepthOrderExchange(benchmark::State& state)
{
    std::vector<DIBVERTEX> quads = RainDepths(size_t(state.range(0)));
    std::vector<DIBVERTEX*> order(quads.size());
    for (auto _ : state) {
        for (size_t i = 0; i < quads.size(); ++i) order[i] = &quads[i];
        // Makes n(n-1)/2 comparisons: 8,386,560 for 4096 drops and 2,147,450,880 for 65536, hence
        // the single iteration in the registration below.
        for (size_t i = 0; i < order.size(); ++i)
            for (size_t j = i + 1; j < order.size(); ++j)
                if (order[j]->pos[0].z < order[i]->pos[0].z) std::swap(order[i], order[j]);
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_RainDepthOrderExchange)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ActionFire(benchmark::State& state)
{
    SnrActionParam p = Blank(SNRACT_FIRE);
    p.fire = {10000, 400, 800, 1};
    RunFrames(state, p, state.range(0) != 0, 0xFFFFFFFF);
}
BENCHMARK(BM_ActionFire)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The fire's set-up: image, field and a one-second (100-step) warm-up.
void BM_ActionFireSetup(benchmark::State& state)
{
    SnrActionParam p = Blank(SNRACT_FIRE);
    p.fire = {10000, 400, 800, 1};
    // Seeded once, so successive set-ups continue one random sequence and do not repeat the same
    // fire.
    keva::SeedRandom(1);
    for (auto _ : state) {
        CDIBSnrAction action;
        benchmark::DoNotOptimize(action.Setup(&p));
    }
}
BENCHMARK(BM_ActionFireSetup)->Unit(benchmark::kMillisecond);

}  // namespace
