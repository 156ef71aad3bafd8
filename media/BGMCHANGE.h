#pragma once
// A music change handed over with a change of screen; the screen flow carries
// it out through the music player while the transition runs.
#include <cstdint>

constexpr int kBGMNameBytes = 256;

struct BGMCHANGE {
    char szName[kBGMNameBytes];
    int32_t nFlag;     // BGM_PLAY | BGM_STOP | BGM_RESTART
    int32_t nDelay;    // ms before the change begins
    int32_t nFadeIn;   // ms
    int32_t nFadeOut;  // ms
};

enum BGMChangeFlag : int32_t {
    BGM_PLAY = 1,     // play the named track
    BGM_STOP = 2,     // stop the current music first
    BGM_RESTART = 4,  // start the track again even when it already plays
};
