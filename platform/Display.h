#pragma once
// Display modes and full screen for the main window.
//
// Full screen prefers a real mode change to 800 x 600 when the display offers
// that mode; otherwise the window covers the desktop and the 800 x 600 picture
// is scaled into the largest centred rectangle of its aspect (black bars
// around it). GetViewport tells where the picture lies in the window's pixels,
// and ToLogical maps a window pixel back to picture coordinates, so the cursor
// still reads 0..799 x 0..599 over the picture (outside it: beyond that range).
//
// The engine reaches the display through GetDisplay(); tests install a
// FakeDisplay (sizes, mode list, refusals; platform/Backends.h), so nothing here
// needs a screen. Main thread only.
#include <cstdint>
#include <vector>

#include "platform/Window.h"

namespace platform {

struct DisplayMode {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t refreshRate = 0;  // Hz, 0 unknown
    bool operator==(const DisplayMode&) const = default;
};

// Where the picture lies in the window and how big the window is, in pixels.
struct Viewport {
    Rect picture{0, 0, 800, 600};
    int32_t windowWidth = 800;
    int32_t windowHeight = 600;
};

class Display {
public:
    virtual ~Display() = default;

    // The desktop's mode now; false when it cannot be read.
    virtual bool GetCurrentMode(DisplayMode& out) = 0;
    // Every mode the display offers, in the system's order.
    virtual std::vector<DisplayMode> GetModes() = 0;

    // Makes the window full screen: with a change to `mode` when it is given and
    // the display takes it, else desktop full screen with bars. True when the
    // display mode was changed; false when only the desktop was covered (or the
    // window could not go full screen at all).
    virtual bool EnterFullScreen(Window* window, const DisplayMode* mode) = 0;
    // Back to an 800 x 600 window with the desktop's own mode. False when the
    // window could not leave full screen.
    virtual bool LeaveFullScreen(Window* window) = 0;
    virtual bool IsFullScreen(Window* window) = 0;

    // The picture's place in the window now.
    virtual Viewport GetViewport(Window* window) = 0;
};

// Window pixel -> picture coordinate (not clamped; outside the bars it goes
// below 0 or beyond 800 x 600). Integer arithmetic, rounding toward -infinity.
void ToLogical(const Viewport& viewport, int32_t wx, int32_t wy, int32_t& x, int32_t& y);
// The centred letterbox of a width x height picture in a window of the given size.
Rect Letterbox(int32_t windowWidth, int32_t windowHeight, int32_t width = 800, int32_t height = 600);

// The mode for full screen: exactly width x height at the current refresh
// rate and at least 32 bits, failing that 24, failing that 16; the first such
// mode in the list's order. False when there is none.
bool FindFullScreenMode(const std::vector<DisplayMode>& modes, const DisplayMode& current, DisplayMode& out,
                        int32_t width = 800, int32_t height = 600);

// The display the engine uses (SDL unless a test installed another).
Display& GetDisplay();

// A display for tests.
class FakeDisplay : public Display {
public:
    FakeDisplay();

    bool GetCurrentMode(DisplayMode& out) override;
    std::vector<DisplayMode> GetModes() override { return modes; }
    bool EnterFullScreen(Window* window, const DisplayMode* mode) override;
    bool LeaveFullScreen(Window* window) override;
    bool IsFullScreen(Window*) override { return fullScreen; }
    Viewport GetViewport(Window* window) override;

    // Scripted answers.
    DisplayMode current{1920, 1080, 32, 60};
    bool currentReadable = true;
    std::vector<DisplayMode> modes;
    bool refuseModeChange = false;  // the display does not take the mode
    bool refuseFullScreen = false;  // the window cannot go full screen at all
    bool refuseLeave = false;

    // What happened.
    bool fullScreen = false;
    bool modeChanged = false;  // full screen by a real mode change
    int enterCalls = 0;
    int leaveCalls = 0;
};

}  // namespace platform
