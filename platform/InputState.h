#pragma once
// The state of the keys and mouse buttons the engine polls, and the cursor.
//
// The input poller reads it once a frame: Refresh() takes a snapshot, then
// KeyDown and the cursor answer from it. Keys are named by the engine's
// virtual-key numbers (1 left button, 2 right, 4 middle, 13 Enter, 27 Escape,
// 17 Control, 16 Shift, 32 Space, 9 Tab, 37-40 arrows, 33/34 Page Up/Down,
// 90 Z, 88 X, 164/165 left/right Alt). Buttons are physical: 1 is the left
// button even when the system swaps them (ButtonsSwapped tells).
//
// The cursor is in picture coordinates (0..799 x 0..599 over the picture,
// letterboxing undone); outside the picture it goes beyond that range.
//
// The engine reaches the state through GetInputState(); tests install a
// FakeInputState (platform/Backends.h). Main thread only.
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

class Window;

class InputState {
public:
    virtual ~InputState() = default;
    // Takes the snapshot that the calls below answer from.
    virtual void Refresh(Window* window) = 0;
    virtual bool KeyDown(int vk) const = 0;
    virtual void Cursor(int32_t& x, int32_t& y) const = 0;
    virtual bool ButtonsSwapped() const = 0;
};

InputState& GetInputState();

// Scripted input for tests.
class FakeInputState : public InputState {
public:
    void Refresh(Window*) override { ++refreshCount; }
    bool KeyDown(int vk) const override { return vk >= 0 && vk < 256 && keys[size_t(vk)]; }
    void Cursor(int32_t& x, int32_t& y) const override
    {
        x = cursorX;
        y = cursorY;
    }
    bool ButtonsSwapped() const override { return swapped; }

    void Press(int vk) { keys[size_t(vk & 255)] = true; }
    void Lift(int vk) { keys[size_t(vk & 255)] = false; }
    void LiftAll() { keys.fill(false); }
    void MoveTo(int32_t x, int32_t y)
    {
        cursorX = x;
        cursorY = y;
    }

    std::array<bool, 256> keys{};
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    bool swapped = false;
    int refreshCount = 0;
};

}  // namespace platform
