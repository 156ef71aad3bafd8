#pragma once
// Where an effect image (water, film) is drawn and the modulation colour of
// its quads, as its user sets them with SetDrawParam.
#include <cstdint>

struct EffectRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint32_t colour = 0;
};
