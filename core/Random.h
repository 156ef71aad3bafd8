#pragma once
#include <cstdint>

// The one process-wide random generator (linear congruential, 32-bit state).
// Effect images, rain, the mosaic and the scenario's RANDOM draw from it in
// their own fixed orders, so it is never replaced by another generator.
namespace keva {

void SeedRandom(uint32_t seed);
// state = state * 214013 + 2531011; returns (state >> 16) & 0x7FFF.
int Random();
uint32_t RandomState();

// The start-up seed from the local time (year and weekday take no part).
uint32_t RandomSeedFromTime(int month, int day, int hour, int minute, int second, int millisecond);

}  // namespace keva
