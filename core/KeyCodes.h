#pragma once
// Key codes the poller samples and the key tables name (the virtual-key
// numbers the engine and the debug companion speak), and the key-table entry.
#include <cstdint>

// A key-table entry; a table ends with an entry whose key is 0.
// Modes: 1 pressed in this poll, 2 held (Control also while the middle button
// is held), 3 went down since the previous poll, 4 went up, 5 repeats.
struct KEYTBL {
    uint8_t key;
    int32_t mode;
};

enum : uint8_t {
    VK_LBUTTON = 1,
    VK_RBUTTON = 2,
    VK_MBUTTON = 4,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_SHIFT = 16,
    VK_CONTROL = 17,
    VK_ESCAPE = 27,
    VK_SPACE = 32,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
    VK_X = 88,
    VK_Z = 90,
    VK_LMENU = 164,
    VK_RMENU = 165,
};
