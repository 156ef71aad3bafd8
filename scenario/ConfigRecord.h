#pragma once
// The user's settings, stored whole (32 bytes) in the settings save.
#include <cstddef>
#include <cstdint>

class ByteReader;
class ByteWriter;

struct ConfigRecord {
    int32_t nScreenMode;   // 0 window, 1 full screen
    int32_t nSkipMode;     // 1 skip only read text, 0 skip all text
    int32_t nMesSpeed;     // 0-255
    int32_t nAutoSpeed;    // 0-255
    uint8_t bBGM;          // music on
    uint8_t bSE;           // sound effects on
    uint8_t bVoice;        // voices on
    uint8_t padding;
    int32_t nBGMVolume;    // 0-255
    int32_t nSEVolume;     // 0-255
    int32_t nVoiceVolume;  // 0-255

    void Write(ByteWriter& out) const;
    void Read(ByteReader& in);
    // Holds every value to its range (a settings save is outside input): modes
    // to 0-1, speeds and volumes to 0-255, switches to 0 or 1, padding 0.
    void HoldToRanges();
};

constexpr size_t kConfigRecordSize = 32;

// The program's defaults, copied in when no settings save can be read.
constexpr ConfigRecord kDefaultConfig = {0, 1, 128, 128, 1, 1, 1, 0, 128, 128, 128};
