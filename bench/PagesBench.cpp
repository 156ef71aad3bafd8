// One composed frame of a page: 16 full-screen layers redrawn through the
// page's Move (half of them through the camera, a quarter modulated).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBImage.h"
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

void RunPagesFrame(benchmark::State& state, bool zoomed)
{
    keva_test::PagesRig rig;
    CDIBSnrVVram vv;
    if (!vv.Initialize()) {
        state.SkipWithError("pages");
        return;
    }
    for (int i = 0; i < kSnrLayerCount; ++i) {
        const std::string key = "L" + std::to_string(i);
        if (!rig.AddSprite(key, kSnrPageWidth, kSnrPageHeight, [i](int x, int y) { return LayerPixel(i, x, y); })) {
            state.SkipWithError("sprite");
            return;
        }
        CDIBSnrLayer* layer = vv.GetBackLayer(i);
        layer->SetImage(key.c_str());
        layer->SetBlend(i != 0);
        layer->SetCameraState(i % 2 == 0, false, 1.0f, 1.0f);
        if (i % 4 == 3) layer->SetColor(0xC0, 0xFF, 0xD0, 0xA0);
    }
    if (zoomed) vv.GetBackCamera()->mfZoom = 0.05f;  // camera layers are stretched, not copied one to one
    vv.Move(false, 30);
    for (auto _ : state) {
        vv.GetBackLayer(kSnrLayerCount - 1)->SetPos(0, 0, 0);  // one changed layer redraws the page
        vv.Move(false, 30);
        benchmark::DoNotOptimize(vv.GetBackImage()->GetBits()[1000]);
    }
    vv.Release();
}

void BM_PagesFrame16Layers(benchmark::State& state) { RunPagesFrame(state, true); }
void BM_PagesFrame16LayersRestCamera(benchmark::State& state) { RunPagesFrame(state, false); }

}  // namespace

BENCHMARK(BM_PagesFrame16Layers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesFrame16LayersRestCamera)->Unit(benchmark::kMillisecond);
