#pragma once
// The input poller: keys, mouse buttons and the cursor are sampled once a
// frame (Poll), never taken from window messages; only the wheel arrives as a
// message (OnMouseWheel) and is seen by the next poll alone.
//
// Controls and screens ask through key tables (KEYTBL) and read the fields;
// hit maps (8-bit 800 x 600 pictures from the DATA source) tell which control
// lies under a point.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/KeyCodes.h"

class CFileJoin;

namespace platform {
class Window;
}

// The skip table of the screen flow, the title screen and the pages' skips: a
// click of either button, Enter, or Control held (or the middle button held).
extern const KEYTBL kSkipKeyTbl[];

class CInput {
public:
    static constexpr int kPolledKeys = 19;
    static const uint8_t kPolledKeyCodes[kPolledKeys];
    static constexpr uint32_t kGuardMs = 500;
    static constexpr uint32_t kRepeatDelayMs = 500;
    static constexpr uint32_t kRepeatPeriodMs = 100;
    static constexpr int kHitMapSlots = 4;
    static constexpr int32_t kMapWidth = 800;
    static constexpr int32_t kMapHeight = 600;

    struct KeyData {
        uint8_t bDown = 0;     // held
        uint8_t bPush = 0;     // pressed in this poll
        uint8_t bRepeat = 0;   // repeats in this poll
        uint32_t nRepeatTime = 0;  // next repeat
        uint8_t bTrigger = 0;  // went down since the previous poll
        uint8_t bRelease = 0;  // went up since the previous poll
    };

    struct Wheel {
        int32_t keys = 0;
        int16_t delta = 0;  // positive away from the user
        int32_t x = 0;
        int32_t y = 0;
    };

    CInput();
    ~CInput();
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    // Stores the window and the DATA source; enabled from now (so the first
    // 500 ms count nothing); clears records and hit maps; keys mode.
    bool Initialize(platform::Window* window, CFileJoin* data);
    void Poll();
    // Clears the key records and both wheel sets.
    void Clear();
    void OnMouseWheel(int32_t keys, int16_t delta, int32_t x, int32_t y);

    bool CheckKey(const KEYTBL* entry) const;
    bool CheckKeyTbl(const KEYTBL* table) const;

    // The map's value 0-255 at (x, y), or -1 (outside 0..799 x 0..599, or a map
    // that cannot be read).
    int32_t GetHitMapNo(const char* name, int32_t x, int32_t y);
    int32_t GetHitMapNo(const char* name);
    void Release();

    // Parses a hit-map file (8-bit, 800 x 600 or 800 x -600). The pixels are
    // returned top row first; false for any other header or a short file.
    static bool ParseHitMap(const uint8_t* data, size_t size, std::vector<uint8_t>& pixels);

    // Fields read directly by others.
    platform::Window* mhWnd = nullptr;
    uint8_t mbEnable = 0;
    uint32_t mnEnableTime = 0;
    CFileJoin* mpFileJoin = nullptr;
    std::array<KeyData, 256> mKey{};
    std::array<KeyData, 256> mOldKey{};
    uint8_t mbSwapButton = 0;
    int32_t mnMouseX = 0;
    int32_t mnMouseY = 0;
    Wheel mWheel;         // this poll's wheel
    Wheel mPendingWheel;  // from the last wheel message
    uint8_t mbMouseActive = 0;
    uint8_t mbKeyActive = 0;
    int32_t mnInputMode = 0;  // 0 keys, 1 mouse

    // How many map files were read (tests check the cache).
    int mnHitMapReads = 0;

private:
    struct HitMap {
        std::string name;
        std::unique_ptr<uint8_t[]> pixels;  // 800 x 600, top row first
        uint64_t lastUse = 0;
    };
    const HitMap* ReadHitMap(const char* name);
    void UpdateKeys(uint32_t now);

    std::array<HitMap, kHitMapSlots> mHitMap;
    uint64_t mnUseCounter = 0;
};
