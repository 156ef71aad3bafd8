#include "platform/Display.h"

#include "platform/Backends.h"

#include <SDL.h>

namespace platform {

namespace {

// Plain integer division truncates toward zero, which would fold the first pixels left of or above
// the picture onto coordinate 0. The quotient is lowered by one when there is a remainder and the
// signs differ: -800 / 1440 gives 0, corrected to -1. b must not be 0.
int32_t FloorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return int32_t(q);
}

class SdlDisplay : public Display {
public:
    bool GetCurrentMode(DisplayMode& out) override
    {
        if (!Window::VideoAvailable()) return false;
        SDL_DisplayMode m;
        if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
        // The depth comes from SDL's pixel format and counts colour bits, so a 32-bit layout
        // without alpha can report 24.
        out = DisplayMode{m.w, m.h, int32_t(SDL_BITSPERPIXEL(m.format)), m.refresh_rate};
        return true;
    }

    std::vector<DisplayMode> GetModes() override
    {
        std::vector<DisplayMode> list;
        if (!Window::VideoAvailable()) return list;
        // SDL answers a negative count on error; the loop then does not run and the list stays
        // empty.
        int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m;
            if (SDL_GetDisplayMode(0, i, &m) == 0)
                list.push_back(DisplayMode{m.w, m.h, int32_t(SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
        }
        return list;
    }

    bool EnterFullScreen(Window* window, const DisplayMode* mode) override
    {
        if (!Window::IsWindow(window) || !window->Native()) return false;
        SDL_Window* w = window->Native();
        if (mode) {
            SDL_DisplayMode want{};
            want.w = mode->width;
            want.h = mode->height;
            want.refresh_rate = mode->refreshRate;
            SDL_DisplayMode got;
            // SDL may answer with a larger mode than the one asked for, such as 1024 x 768 for 800
            // x 600, so the size is compared again. The refresh rate is not compared: a different
            // rate is accepted.
            if (SDL_GetClosestDisplayMode(0, &want, &got) && got.w == mode->width && got.h == mode->height &&
                SDL_SetWindowDisplayMode(w, &got) == 0 && SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) == 0) {
                int ww = 0, wh = 0;
                // The calls can succeed while the window ends up with another size, so success is
                // judged by the size it really has. Otherwise control falls through to desktop
                // full screen.
                SDL_GetWindowSize(w, &ww, &wh);
                if (ww == mode->width && wh == mode->height) return true;
            }
        }
        // No such mode (or it was refused): cover the desktop, the picture goes in bars.
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        return false;
    }

    bool LeaveFullScreen(Window* window) override
    {
        if (!Window::IsWindow(window) || !window->Native()) return false;
        SDL_Window* w = window->Native();
        if (SDL_SetWindowFullscreen(w, 0) != 0) return false;
        // The size is set after full screen has been left, so that it applies to the ordinary
        // window.
        SDL_SetWindowSize(w, 800, 600);
        return true;
    }

    bool IsFullScreen(Window* window) override
    {
        if (!Window::IsWindow(window) || !window->Native()) return false;
        // The desktop variant's flag value contains this same bit, so the test holds for both
        // kinds of full screen.
        return (SDL_GetWindowFlags(window->Native()) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    Viewport GetViewport(Window* window) override
    {
        Viewport v;
        if (!Window::IsWindow(window) || !window->Native()) return v;
        int ww = 800, wh = 600;
        SDL_GetWindowSize(window->Native(), &ww, &wh);
        // A window without a usable size keeps the default 800 x 600 viewport.
        if (ww <= 0 || wh <= 0) return v;
        v.windowWidth = ww;
        v.windowHeight = wh;
        v.picture = (ww == 800 && wh == 600) ? Rect{0, 0, 800, 600} : Letterbox(ww, wh);
        return v;
    }
};

// Not owned: an installed display must outlive its use here, until another or null is set.
Display* gInstalled = nullptr;

}  // namespace

// Cross-multiplying compares the two aspects without rounding, in 64 bits so the products cannot
// overflow. For 1920 x 1080, 1920 * 600 exceeds 1080 * 800, so the height limits: h = 1080, w =
// 1080 * 800 / 600 = 1440, and x = 240 gives the rectangle 240..1680.
Rect Letterbox(int32_t windowWidth, int32_t windowHeight, int32_t width, int32_t height)
{
    if (windowWidth <= 0 || windowHeight <= 0 || width <= 0 || height <= 0) return Rect{0, 0, width, height};
    int32_t w, h;
    if (int64_t(windowWidth) * height <= int64_t(windowHeight) * width) {
        w = windowWidth;
        h = int32_t(int64_t(windowWidth) * height / width);
    } else {
        h = windowHeight;
        w = int32_t(int64_t(windowHeight) * width / height);
    }
    const int32_t x = (windowWidth - w) / 2;
    const int32_t y = (windowHeight - h) / 2;
    return Rect{x, y, x + w, y + h};
}

// With the picture at 240..1680, pixel 240 maps to 0, pixel 1679 to 1439 * 800 / 1440 = 799, and
// pixel 239 to -1. An empty picture rectangle is read as 800 x 600, which keeps the divisor above
// zero.
void ToLogical(const Viewport& viewport, int32_t wx, int32_t wy, int32_t& x, int32_t& y)
{
    const Rect& p = viewport.picture;
    const int32_t pw = p.Width() > 0 ? p.Width() : 800;
    const int32_t ph = p.Height() > 0 ? p.Height() : 600;
    x = FloorDiv(int64_t(wx - p.left) * 800, pw);
    y = FloorDiv(int64_t(wy - p.top) * 600, ph);
}

bool FindFullScreenMode(const std::vector<DisplayMode>& modes, const DisplayMode& current, DisplayMode& out,
                        int32_t width, int32_t height)
{
    // Depth is the outer loop, so a 32-bit mode late in the list wins over a 24-bit one before it.
    // `out` is left untouched when nothing matches.
    for (int32_t depth : {32, 24, 16}) {
        for (const DisplayMode& m : modes) {
            if (m.width == width && m.height == height && m.refreshRate == current.refreshRate &&
                m.bitsPerPixel >= depth) {
                out = m;
                return true;
            }
        }
    }
    return false;
}

Display& GetDisplay()
{
    static SdlDisplay sdl;
    return gInstalled ? *gInstalled : sdl;
}

void install::SetDisplay(Display* display) { gInstalled = display; }

FakeDisplay::FakeDisplay() : modes{{640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60}, {1920, 1080, 32, 60}} {}

bool FakeDisplay::GetCurrentMode(DisplayMode& out)
{
    if (!currentReadable) return false;
    out = current;
    return true;
}

bool FakeDisplay::EnterFullScreen(Window*, const DisplayMode* mode)
{
    ++enterCalls;
    if (refuseFullScreen) return false;
    fullScreen = true;
    // Without a mode, or with the change refused, the fake is still full screen but as a covered
    // desktop, which GetViewport tells apart by this flag.
    modeChanged = mode != nullptr && !refuseModeChange;
    return modeChanged;
}

bool FakeDisplay::LeaveFullScreen(Window*)
{
    ++leaveCalls;
    if (refuseLeave) return false;
    fullScreen = false;
    modeChanged = false;
    return true;
}

Viewport FakeDisplay::GetViewport(Window*)
{
    Viewport v;
    // Windowed, or after a real mode change, the default viewport already describes the 800 x 600
    // picture.
    if (fullScreen && !modeChanged) {
        v.windowWidth = current.width;
        v.windowHeight = current.height;
        v.picture = Letterbox(current.width, current.height);
    }
    return v;
}

}  // namespace platform
