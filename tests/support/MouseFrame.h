#pragma once
// One frame's input as the poller would leave it with the mouse in use: the
// pointer at (x, y), the left button in the state given, every other key up.
#include <cstdint>

#include "core/KeyCodes.h"
#include "framework/CInput.h"

namespace keva_test {

enum class MouseLeft { kNone, kDown, kHeld, kUp };

inline void SetMouseFrame(CInput& input, int32_t x, int32_t y, MouseLeft left)
{
    for (auto& k : input.mKey) k = CInput::KeyData{};
    input.mnInputMode = 1;
    input.mbMouseActive = 1;
    input.mnMouseX = x;
    input.mnMouseY = y;
    CInput::KeyData& k = input.mKey[VK_LBUTTON];
    if (left == MouseLeft::kDown) k.bTrigger = k.bPush = k.bDown = 1;
    if (left == MouseLeft::kHeld) k.bDown = 1;
    if (left == MouseLeft::kUp) k.bRelease = 1;
}

}  // namespace keva_test
