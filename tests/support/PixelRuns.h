#pragma once
// Test pictures made of runs: 1 to 40 pixels of one kind each (opaque,
// transparent, a soft ramp of alpha, random alpha), so that blits meet long
// opaque and transparent stretches that end at every offset.
#include <cstdint>
#include <random>

#include "graphics/CDIBImage.h"

namespace keva_test {

inline void FillRuns(CDIBImage& image, std::mt19937& rng) {
    uint32_t* p = image.GetBits();
    const int n = image.GetWidth() * image.GetHeight();
    for (int i = 0; i < n;) {
        const int kind = static_cast<int>(rng() % 4), len = 1 + static_cast<int>(rng() % 40);
        for (int k = 0; k < len && i < n; ++k, ++i) {
            const uint32_t rgb = rng() & 0x00FFFFFFu;
            const uint32_t alpha = kind == 0 ? 255 : kind == 1 ? 0 : kind == 2 ? (k * 29 + 1) % 256 : rng() % 256;
            p[i] = rgb | alpha << 24;
        }
    }
}

}  // namespace keva_test
