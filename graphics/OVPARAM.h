#pragma once
// The transition record: an effect id followed by that effect's fields.
//
// Screens, the scenario's OVERLAP command and start-up fill it; the screen flow
// and the transition player read it. Every writer clears the whole record
// (Clear) before filling the fields of its effect, so unused names are empty and
// unused numbers are 0. The record never goes to a file as a whole.
#include <cstdint>
#include <cstring>

// Effect ids. 0 is an instant change; any id outside 1-15 starts nothing.
enum OverlapEffect : int32_t {
    OV_NONE = 0,
    OV_BLT = 1,
    OV_FADE = 2,
    OV_ALPHA = 3,
    OV_WIPE = 4,
    OV_ROTATE = 5,
    OV_LENSFLARE = 6,
    OV_TWIST = 7,
    OV_BOUND = 8,
    OV_KACCHIN = 9,
    OV_GLASS = 10,
    OV_FIRE = 11,
    OV_WATER = 12,
    OV_FILM = 13,
    OV_ROTDOOR = 14,
    OV_BLUR = 15,
};

constexpr int kOverlapNameBytes = 256;

// Blt, Fade, Fire, Water.
struct OVPARAM_TIME {
    int32_t nTime;
};

// Alpha: variant 0 cross-fade through the halfway picture, 1 hard edge, 2 soft edge.
struct OVPARAM_ALPHA {
    int32_t nTime;
    int32_t nType;
    char szRule[kOverlapNameBytes];
    int32_t nSoft;  // width of the soft edge of variant 2, taken as 0-255
};

// Wipe: variant 0 growing shape shows TO, 1 shrinking shape keeps FROM.
struct OVPARAM_WIPE {
    int32_t nTime;
    int32_t nType;
    char szShape[kOverlapNameBytes];
};

// Rotate, Twist, Kacchin, Glass, RotDoor, Blur.
struct OVPARAM_MODE {
    int32_t nTime;
    int32_t nMode;
};

struct OVPARAM_LENSFLARE {
    int32_t nTime;
    char szFlare[kOverlapNameBytes];
    int32_t nStart;
    int32_t nEnd;
    int32_t nSide;  // 1: the flare comes from the right
};

struct OVPARAM_BOUND {
    int32_t nTime;
    int32_t nMode;
    int32_t nCount;
    int32_t nVecX;
    int32_t nVecY;
};

// Film: the duration is the sum of the three phase times.
struct OVPARAM_FILM {
    char szOverlay[kOverlapNameBytes];
    char szScratch[kOverlapNameBytes];
    int32_t nFadeIn;
    int32_t nHold;
    int32_t nShrink;
};

struct OVPARAM {
    int32_t nEffect;
    union {
        OVPARAM_TIME time;
        OVPARAM_ALPHA alpha;
        OVPARAM_WIPE wipe;
        OVPARAM_MODE mode;
        OVPARAM_LENSFLARE lens;
        OVPARAM_BOUND bound;
        OVPARAM_FILM film;
    };

    void Clear() { std::memset(static_cast<void*>(this), 0, sizeof(*this)); }
};

static_assert(sizeof(OVPARAM) == 4 + sizeof(OVPARAM_FILM), "the Film fields are the largest");
