#pragma once
// The volume law: a volume of 0-255 (the settings' and every player's unit) to
// an attenuation in hundredths of a decibel for SoundBuffer::SetVolume.
//
// 1000 × ln(index / 500) truncated, except four hand-set entries (1, 2, 498,
// 499). Only 0-255 are ever used, so the loudest the game can set is -673.
#include <cstdint>

constexpr int kVolumeTableSize = 500;
extern const int32_t VolumeTable[kVolumeTableSize];

// VolumeTable[index] with the index kept inside the table.
inline int32_t VolumeToAttenuation(int64_t index)
{
    if (index < 0) index = 0;
    if (index >= kVolumeTableSize) index = kVolumeTableSize - 1;
    return VolumeTable[index];
}
