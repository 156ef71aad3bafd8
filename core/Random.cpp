#include "core/Random.h"

namespace keva {

namespace {
uint32_t gState = 0;
}

void SeedRandom(uint32_t seed) { gState = seed; }

int Random()
{
    gState = gState * 214013u + 2531011u;
    return static_cast<int>((gState >> 16) & 0x7FFF);
}

uint32_t RandomState() { return gState; }

uint32_t RandomSeedFromTime(int month, int day, int hour, int minute, int second, int millisecond)
{
    // Unsigned arithmetic: the sum wraps at 32 bits as the seed requires.
    uint32_t t = uint32_t(hour) + 24u * uint32_t(day) + 720u * uint32_t(month);
    t = t * 60u + uint32_t(minute);
    t = t * 60u + uint32_t(second);
    return t * 1000u + uint32_t(millisecond);
}

}  // namespace keva
