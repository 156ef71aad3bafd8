// Presentation: ten 64 x 64 dirty rectangles and a whole 800 x 600 frame on the
// rectangle path (window surface) and the renderer path (streaming texture),
// each also given as a ratio to a plain whole-surface update in the same run.
// Run under a display (Xvfb) for meaningful numbers; with the dummy driver the
// screen update itself is free. CPU time is the whole process's: SDL and the
// display libraries may work on threads of their own.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "platform/Presenter.h"
#include "platform/Window.h"

namespace {

struct Times {
    double wallMs, cpuMs;
};

// Wall time and the process's CPU time (every thread), from construction.
struct Clocks {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();

    Times Per(int64_t n) const
    {
        const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count();
        const double cpuMs = 1000.0 * double(std::clock() - cpu) / CLOCKS_PER_SEC;
        return Times{wallMs / double(n), cpuMs / double(n)};
    }
};

struct Rig {
    platform::Window* surfaceWindow = nullptr;
    platform::Window* rendererWindow = nullptr;
    std::unique_ptr<platform::Presenter> rects;
    std::unique_ptr<platform::Presenter> renderer;
    std::vector<uint32_t> picture = std::vector<uint32_t>(800 * 600);
    std::vector<platform::Rect> ten;
    uint32_t frame = 0;

    Rig()
    {
        surfaceWindow = platform::Window::Create("present bench (surface)", 0, 0, 800, 600, platform::WS_CAPTION,
                                                 nullptr, nullptr);
        rendererWindow = platform::Window::Create("present bench (renderer)", 0, 0, 800, 600, platform::WS_CAPTION,
                                                  nullptr, nullptr);
        if (surfaceWindow) surfaceWindow->Show();
        if (rendererWindow) rendererWindow->Show();
        rects = platform::Presenter::CreateRectPresenter(surfaceWindow);
        renderer = platform::Presenter::CreateRendererPresenter(rendererWindow);
        for (int i = 0; i < 10; ++i) {
            const int32_t x = 20 + (i % 5) * 150, y = 40 + (i / 5) * 300;
            ten.push_back(platform::Rect{x, y, x + 64, y + 64});
        }
        Touch();
        if (rects) rects->PresentFrame(picture.data(), 800, 600);  // the first present is always whole
    }
    // A changing picture, so no layer can skip the copy.
    void Touch()
    {
        ++frame;
        for (size_t i = 0; i < picture.size(); i += 61) picture[i] = 0xFF000000u | (frame * 2654435761u + uint32_t(i));
    }
    // Wall and process CPU milliseconds per plain whole-surface update.
    Times Plain(int n)
    {
        const Clocks start;
        for (int i = 0; i < n; ++i) {
            Touch();
            platform::PresentPlainWholeSurface(surfaceWindow, picture.data(), 800, 600);
        }
        // The next rectangle present sees the same surface: nothing to redo.
        return start.Per(n);
    }
};

Rig& TheRig()
{
    static Rig rig;
    return rig;
}

template <class Present>
void Run(benchmark::State& state, Present present)
{
    Rig& rig = TheRig();
    if (!rig.rects || !rig.renderer) {
        state.SkipWithError("no window surface or renderer");
        return;
    }
    const Clocks start;
    int64_t n = 0;
    for (auto _ : state) {
        rig.Touch();
        benchmark::DoNotOptimize(present(rig));
        ++n;
    }
    const Times t = start.Per(n);
    const Times plain = rig.Plain(50);
    state.counters["ms_per_frame"] = t.wallMs;
    state.counters["cpu_ms_per_frame"] = t.cpuMs;
    state.counters["plain_ms"] = plain.wallMs;
    state.counters["plain_cpu_ms"] = plain.cpuMs;
    state.counters["vs_plain"] = plain.wallMs > 0 ? t.wallMs / plain.wallMs : 0;
    state.counters["cpu_vs_plain"] = plain.cpuMs > 0 ? t.cpuMs / plain.cpuMs : 0;
}

void BM_RectPath_TenRects(benchmark::State& state)
{
    Run(state, [](Rig& r) { return r.rects->PresentRects(r.picture.data(), 800, 600, r.ten.data(), r.ten.size()); });
}
void BM_RectPath_WholeFrame(benchmark::State& state)
{
    Run(state, [](Rig& r) { return r.rects->PresentFrame(r.picture.data(), 800, 600); });
}
void BM_RendererPath_TenRects(benchmark::State& state)
{
    Run(state, [](Rig& r) { return r.renderer->PresentRects(r.picture.data(), 800, 600, r.ten.data(), r.ten.size()); });
}
void BM_RendererPath_WholeFrame(benchmark::State& state)
{
    Run(state, [](Rig& r) { return r.renderer->PresentFrame(r.picture.data(), 800, 600); });
}
void BM_PlainWholeSurfaceUpdate(benchmark::State& state)
{
    Run(state, [](Rig& r) { return platform::PresentPlainWholeSurface(r.surfaceWindow, r.picture.data(), 800, 600); });
}

// The CPU column counts the process, not only the calling thread.
BENCHMARK(BM_RectPath_TenRects)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(BM_RectPath_WholeFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(BM_RendererPath_TenRects)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(BM_RendererPath_WholeFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();
BENCHMARK(BM_PlainWholeSurfaceUpdate)->Unit(benchmark::kMillisecond)->MinTime(1.0)->MeasureProcessCPUTime();

}  // namespace
