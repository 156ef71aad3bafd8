// The water and film images at 800 x 600: one frame of each as the Water and
// Film transitions drive it, the film's start (its five cells), and one
// full-screen blend pass as the yardstick the frames are measured against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

#include "graphics/CDIBFilm.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CDIBWater.h"
#include "core/Random.h"

namespace {

constexpr int kW = 800;
constexpr int kH = 600;

void Picture(CDIBImage& image, int seed)
{
    image.Create(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const bool dark = ((x / 40) ^ (y / 40)) & 1;
            image.GetRow(y)[x] = 0xFF000000u | uint32_t((x + seed) & 0xFF) << 16 | uint32_t(dark ? 40 : 200) << 8 |
                                 uint32_t(y & 0xFF);
        }
}

// Three scratch lines and a darkening border, as a game's film sprites would be.
class Sprites {
public:
    struct Sheet : CDIBSprite {
        void Set(int i, int x, int y, int w, int h) { mpSprtInfo[i] = SprtInfo{int16_t(x), int16_t(y), int16_t(w), int16_t(h), 0, 0}; }
    };
    Sheet scratch, overlay;
    Sprites()
    {
        scratch.Create(16, 64);
        scratch.InitSprtInfo(3, 6);
        for (int y = 0; y < 64; ++y) {
            scratch.GetRow(y)[1] = 0xC0F0F0F0u;
            scratch.GetRow(y)[5] = 0x90202020u;
            scratch.GetRow(y)[6] = 0x60202020u;
            scratch.GetRow(y)[10] = 0xE0FFFFFFu;
        }
        scratch.Set(0, 0, 0, 3, 64);
        scratch.Set(1, 4, 0, 4, 48);
        scratch.Set(2, 9, 0, 3, 64);
        overlay.Create(200, 150);
        for (int y = 0; y < 150; ++y)
            for (int x = 0; x < 200; ++x) {
                const int edge = std::min(std::min(x, y), std::min(199 - x, 149 - y));
                overlay.GetRow(y)[x] = edge < 12 ? uint32_t(240 - edge * 20) << 24 : 0u;
            }
    }
};

struct Shared {
    CDIBImage from, to, target;
    Sprites sprites;
    Shared()
    {
        Picture(from, 0);
        Picture(to, 90);
        target.Create(kW, kH);
    }
};

Shared& Pictures()
{
    static Shared s;
    return s;
}

// The yardstick: one full-screen rectangle blend at half alpha.
void BM_EffectBlendPass(benchmark::State& state)
{
    Shared& s = Pictures();
    for (auto _ : state) {
        s.to.BltBlend(&s.target, 0, 0, 0, 0, kW, kH, 0x80FFFFFFu);
        benchmark::DoNotOptimize(s.target.GetBits());
        benchmark::ClobberMemory();
    }
}

// One Water frame: the transition's rain draw and drop, a 33 ms Move (one
// wave step and the mesh) and the masked Draw of 1,764 quads, after two
// seconds of rain so that the surface is rippled all over.
void BM_WaterFrame(benchmark::State& state)
{
    Shared& s = Pictures();
    CDIBWater water;
    water.Initialize(kW, kH);
    water.SetMove(true, true);
    s.from.Copy(&water, 0, 0, 0, 0, kW, kH);
    keva::SeedRandom(1);
    auto frame = [&] {
        if (keva::Random() % 100 < 50) {
            const int y = keva::Random() % kH;
            const int x = keva::Random() % kW;
            water.Drop(x, y, 1, 1, 500);
        }
        water.SetDrawParam(0, 0, kW, kH, 0xFFFFFFFFu);
        water.Move(33);
        water.Draw(&s.target);
    };
    for (int i = 0; i < 60; ++i) frame();
    for (auto _ : state) {
        frame();
        benchmark::DoNotOptimize(s.target.GetBits());
        benchmark::ClobberMemory();
    }
}

// The film's start: five cells of 800 x 600 from FROM, with scratches and the border.
void BM_FilmStart(benchmark::State& state)
{
    Shared& s = Pictures();
    keva::SeedRandom(1);
    for (auto _ : state) {
        CDIBFilm film;
        film.Initialize(kW, kH, 5, &s.sprites.overlay, &s.sprites.scratch);
        film.MakeAnmCell(&s.from);
        benchmark::DoNotOptimize(film.GetBits());
    }
}

// One Film frame: TO copied (the shrink draws TO first), a Move and the film's
// Draw; argument 0 at full size (the fade-in and hold), 1 at mid-shrink.
void BM_FilmFrame(benchmark::State& state)
{
    Shared& s = Pictures();
    CDIBFilm film;
    film.Initialize(kW, kH, 5, &s.sprites.overlay, &s.sprites.scratch);
    keva::SeedRandom(1);
    film.MakeAnmCell(&s.from);
    film.SetMove(true);
    if (state.range(0) == 0) {
        film.SetDrawParam(0, 0, kW, kH, 0xC0FFAB50u);
    } else {
        film.SetDrawParam(240, 212, 320, 175, 0xBFFFAB50u);
    }
    for (auto _ : state) {
        s.to.Copy(&s.target, 0, 0, 0, 0, kW, kH);
        film.Move(33);
        film.Draw(&s.target);
        benchmark::DoNotOptimize(s.target.GetBits());
        benchmark::ClobberMemory();
    }
}

}  // namespace

BENCHMARK(BM_EffectBlendPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WaterFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmStart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilmFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
