// One composed frame of a page: 16 full-screen layers redrawn through the
// page's Move (half of them through the camera, a quarter modulated); and the
// whole frame of a scenario screen around it: the page, the message window
// blended over it in the present image, the dirty rectangles presented on the
// rectangle path (run with SDL_VIDEODRIVER=dummy: the window surface then lies
// in memory, and the frame's own work is what is timed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "platform/Presenter.h"
#include "platform/Window.h"
#include "scenario/CDIBSnrVVram.h"
#include "tests/support/PagesRig.h"

namespace {

// A picture per layer: opaque for the bottom one, else a band of opaque,
// half-transparent and transparent areas that moves with the layer number.
uint32_t LayerPixel(int layer, int x, int y)
{
    const uint32_t rgb = (uint32_t((x + layer * 37) & 0xFF) << 16) | (uint32_t((y * 3 + layer) & 0xFF) << 8) |
                         uint32_t((x ^ y) & 0xFF);
    if (layer == 0) return 0xFF000000u | rgb;
    const int band = ((x + y + layer * 50) / 40) % 4;
    const uint32_t alpha = band == 0 ? 0u : (band == 1 ? 0x80u : 0xFFu);
    return (alpha << 24) | rgb;
}

// The page (front or back) holds the 16 layers; false (and the benchmark
// skipped) when it cannot be made.
bool SetUpPage(benchmark::State& state, keva_test::PagesRig& rig, CDIBSnrVVram& vv, bool front, bool zoomed)
{
    if (!vv.Initialize()) {
        state.SkipWithError("pages");
        return false;
    }
    const int32_t page = front ? vv.GetFrontPage() : 1 - vv.GetFrontPage();
    for (int i = 0; i < kSnrLayerCount; ++i) {
        const std::string key = "L" + std::to_string(i);
        if (!rig.AddSprite(key, kSnrPageWidth, kSnrPageHeight, [i](int x, int y) { return LayerPixel(i, x, y); })) {
            state.SkipWithError("sprite");
            return false;
        }
        CDIBSnrLayer* layer = vv.GetPageLayer(page, i);
        layer->SetImage(key.c_str());
        layer->SetBlend(i != 0);
        layer->SetCameraState(i % 2 == 0, false, 1.0f, 1.0f);
        if (i % 4 == 3) layer->SetColor(0xC0, 0xFF, 0xD0, 0xA0);
    }
    // Camera layers are then stretched, not copied one to one.
    if (zoomed) (front ? vv.GetFrontCamera() : vv.GetBackCamera())->mfZoom = 0.05f;
    vv.Move(false, 30);
    return true;
}

void RunPagesFrame(benchmark::State& state, bool zoomed)
{
    keva_test::PagesRig rig;
    CDIBSnrVVram vv;
    if (!SetUpPage(state, rig, vv, false, zoomed)) return;
    for (auto _ : state) {
        vv.GetBackLayer(kSnrLayerCount - 1)->SetPos(0, 0, 0);  // one changed layer redraws the page
        vv.Move(false, 30);
        benchmark::DoNotOptimize(vv.GetBackImage()->GetBits()[1000]);
    }
    vv.Release();
}

void BM_PagesFrame16Layers(benchmark::State& state) { RunPagesFrame(state, true); }
void BM_PagesFrame16LayersRestCamera(benchmark::State& state) { RunPagesFrame(state, false); }

// ---- the whole frame ----

// The message window: 660 x 130 at (70, 460), a translucent panel with an
// opaque frame and lines of opaque "glyph" pixels.
constexpr int32_t kMessageX = 70, kMessageY = 460, kMessageW = 660, kMessageH = 130;

uint32_t MessagePixel(int x, int y)
{
    const bool frame = x < 4 || y < 4 || x >= kMessageW - 4 || y >= kMessageH - 4;
    const bool glyph = y >= 20 && (y - 20) % 32 < 22 && x >= 24 && x < kMessageW - 24 && ((x / 3 + y / 2) % 5) < 2;
    if (frame || glyph) return 0xFFF0F0F0u;
    return 0xB0102040u;
}

// Window, presenter and message window of the frame; null window: no video.
struct FrameRig {
    platform::Window* window = nullptr;
    std::unique_ptr<platform::Presenter> presenter;
    CDIBImage message;

    FrameRig()
    {
        window = platform::Window::Create("frame bench", 0, 0, 800, 600, platform::WS_CAPTION, nullptr, nullptr);
        if (!window) return;
        window->Show();
        presenter = platform::Presenter::CreateRectPresenter(window);
        if (!message.Create(kMessageW, kMessageH)) return;
        for (int y = 0; y < kMessageH; ++y)
            for (int x = 0; x < kMessageW; ++x) message.GetRow(y)[x] = MessagePixel(x, y);
    }
    ~FrameRig()
    {
        presenter.reset();
        platform::Window::Destroy(window);
    }
};

// One frame as the main window runs it: the regions flipped, the page moved
// (redrawn when a layer changed), the message window's rectangle marked, the
// region list made, the page and the message window drawn into the present
// image through it, and the changed rectangles presented.
void RunWholeFrame(benchmark::State& state, bool pageChanges)
{
    FrameRig frame;
    if (!frame.presenter || frame.message.IsEmpty()) {
        state.SkipWithError("no window surface (run with SDL_VIDEODRIVER=dummy or under a display)");
        return;
    }
    keva_test::PagesRig rig;
    CDIBSnrVVram vv;
    if (!SetUpPage(state, rig, vv, true, false)) return;
    CDIBDirtyRgn& rgn = rig.mRgn;
    CDIBImage* present = rgn.mpImage;
    // The first frame shows the whole page.
    rgn.AddAll();
    rgn.MakeRgnData();
    vv.Draw(present);
    rgn.BltDC(frame.presenter.get(), false);
    for (auto _ : state) {
        rgn.Flip();
        if (pageChanges) vv.GetFrontLayer(kSnrLayerCount - 1)->SetPos(0, 0, 0);
        vv.Move(false, 30);
        DIBINCLRECT box{kMessageX, kMessageY, kMessageX + kMessageW - 1, kMessageY + kMessageH - 1};
        rgn.AddRect(&box);  // the text moved on
        rgn.MakeRgnData();
        vv.Draw(present);
        frame.message.BltBlend(present, kMessageX, kMessageY, 0, 0, kMessageW, kMessageH, 0xFFFFFFFFu);
        rgn.BltDC(frame.presenter.get(), false);
        benchmark::DoNotOptimize(present->GetBits()[1000]);
    }
    vv.Release();
}

// A layer changes every frame: the page is recomposed and the whole screen presented.
void BM_WholeFramePageChanges(benchmark::State& state) { RunWholeFrame(state, true); }
// Only the message window changes: its rectangle is redrawn and presented.
void BM_WholeFrameMessageOnly(benchmark::State& state) { RunWholeFrame(state, false); }

double Minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

}  // namespace

// Medians and minima of interleaved repetitions (--benchmark_enable_random_interleaving).
BENCHMARK(BM_PagesFrame16Layers)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Minimum);
BENCHMARK(BM_PagesFrame16LayersRestCamera)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Minimum);
BENCHMARK(BM_WholeFramePageChanges)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Minimum);
BENCHMARK(BM_WholeFrameMessageOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("min", Minimum);
