/*
 * Copies SDL's keyboard and mouse state into a table of 256 flags and a cursor position at each
 * Refresh, then answers queries from that copy. KeyDown and Cursor therefore give the same answers
 * until the next Refresh. GetInputState hands out this SDL reader unless another object has been
 * put in gInstalled.
 */
#include "platform/InputState.h"

#include "platform/Backends.h"

#include <SDL.h>

#include "platform/Display.h"
#include "platform/Window.h"

namespace platform {

namespace {

class SdlInputState : public InputState {
public:
    void Refresh(Window* window) override
    {
        // Cleared before the early return, so without SDL video every key reads as up, while the
        // cursor keeps its last position.
        mKeys.fill(false);
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
        int n = 0;
        const Uint8* k = SDL_GetKeyboardState(&n);
        auto sc = [&](SDL_Scancode s) { return k && int(s) < n && k[s] != 0; };
        mKeys[13] = sc(SDL_SCANCODE_RETURN) || sc(SDL_SCANCODE_KP_ENTER);
        mKeys[27] = sc(SDL_SCANCODE_ESCAPE);
        mKeys[17] = sc(SDL_SCANCODE_LCTRL) || sc(SDL_SCANCODE_RCTRL);
        mKeys[16] = sc(SDL_SCANCODE_LSHIFT) || sc(SDL_SCANCODE_RSHIFT);
        mKeys[32] = sc(SDL_SCANCODE_SPACE);
        mKeys[9] = sc(SDL_SCANCODE_TAB);
        mKeys[37] = sc(SDL_SCANCODE_LEFT);
        mKeys[38] = sc(SDL_SCANCODE_UP);
        mKeys[39] = sc(SDL_SCANCODE_RIGHT);
        mKeys[40] = sc(SDL_SCANCODE_DOWN);
        mKeys[33] = sc(SDL_SCANCODE_PAGEUP);
        mKeys[34] = sc(SDL_SCANCODE_PAGEDOWN);
        mKeys[90] = sc(SDL_SCANCODE_Z);
        mKeys[88] = sc(SDL_SCANCODE_X);
        mKeys[164] = sc(SDL_SCANCODE_LALT);
        mKeys[165] = sc(SDL_SCANCODE_RALT);
        // The keys as a whole: Control, Shift and Alt also answer for either side.
        mKeys[18] = mKeys[164] || mKeys[165];

        int wx = 0, wy = 0;
        const Uint32 buttons = SDL_GetMouseState(&wx, &wy);
        // IsWindow must pass before Native is called on the pointer. A null or dead window leaves
        // mX and mY unchanged.
        const bool inside = window && Window::IsWindow(window) && SDL_GetMouseFocus() == window->Native();
        mKeys[1] = (buttons & SDL_BUTTON_LMASK) != 0;
        mKeys[2] = (buttons & SDL_BUTTON_RMASK) != 0;
        mKeys[4] = (buttons & SDL_BUTTON_MMASK) != 0;
        if (inside) {
            ToLogical(GetDisplay().GetViewport(window), wx, wy, mX, mY);
        } else if (window && Window::IsWindow(window)) {
            // Outside our window: global position relative to its client area.
            int gx = 0, gy = 0;
            SDL_GetGlobalMouseState(&gx, &gy);
            Rect c = window->GetClientRect();
            // With the client area's left edge at 100 and the pointer at 90, x goes in as -10,
            // left of the window.
            ToLogical(GetDisplay().GetViewport(window), gx - c.left, gy - c.top, mX, mY);
        }
    }

    bool KeyDown(int vk) const override { return vk >= 0 && vk < 256 && mKeys[size_t(vk)]; }
    void Cursor(int32_t& x, int32_t& y) const override
    {
        x = mX;
        y = mY;
    }
    // The window system swaps buttons before we see them; there is no setting to read.
    bool ButtonsSwapped() const override { return false; }

private:
    std::array<bool, 256> mKeys{};
    // Until a first cursor update the position lies outside the picture.
    int32_t mX = -1, mY = -1;
};

// Not owned: an installed object must stay alive while it is set here. Null brings back the SDL
// reader.
InputState* gInstalled = nullptr;

}  // namespace

InputState& GetInputState()
{
    static SdlInputState sdl;
    return gInstalled ? *gInstalled : sdl;
}

void install::SetInputState(InputState* state) { gInstalled = state; }

}  // namespace platform
