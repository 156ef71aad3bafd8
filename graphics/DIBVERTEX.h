#pragma once
// A quad: four target corners mapped onto four source corners, with a
// modulation colour. Every stretched, turned or projected blit takes one.
//
// Corner order is always top-left, top-right, bottom-right, bottom-left, so
// the edges run TL -> TR -> BR -> BL -> TL. Positions and source places are
// inclusive pixel coordinates: a quad covering w x h pixels from (x, y) has its
// right corners at x + w - 1 and its bottom corners at y + h - 1.
#include <cstdint>

#include "graphics/Saturate.h"

struct DIBVERTEX {
    enum Corner { TL = 0, TR = 1, BR = 2, BL = 3 };

    struct Point {
        int16_t x, y;
        int16_t z;  // depth for the camera; shade for the shadow blit; else 0
    };
    struct Place {
        int16_t u, v;
    };

    Point pos[4];   // target corners
    Place src[4];   // source corners, same order
    uint32_t color; // B, G, R, A in memory; 0xFFFFFFFF = not modulated
};

// Coordinates beyond 16 bits saturate instead of wrapping round into the picture.
inline int16_t DibCoord(int64_t v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// A float truncated toward zero into a coordinate: NaN gives 0, values past 16
// bits saturate.
inline int16_t TruncCoord(float v) { return DibCoord(TruncSat32(v)); }
