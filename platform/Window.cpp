/*
 * Wraps SDL windows in objects that receive their messages through a replaceable procedure. Create
 * starts the video system if needed, enters the window in a registry and sends the creation
 * messages; Destroy sends the closing ones, then takes the window out and deletes it. The registry
 * is what lookups by title, SDL id or pointer search, so it decides which handles are live.
 * Painting is only requested here, by a flag that Validate clears. The remaining functions read
 * desktop rectangles and keep title bars within them.
 */
#include "platform/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/MessageQueue.h"

namespace platform {

namespace {

// Live windows in creation order. Create adds and Destroy removes; the pointers own nothing by
// themselves.
std::vector<Window*>& Registry()
{
    static std::vector<Window*> windows;
    return windows;
}

uint32_t gNextId = 1;

}  // namespace

// WM_NCCREATE must answer nonzero, since Create takes 0 as a refusal. After WM_CLOSE the window is
// normally deleted, so a caller must not touch it without asking IsWindow.
intptr_t DefaultWindowProcedure(Window* window, uint32_t message, uintptr_t, intptr_t)
{
    switch (message) {
    case WM_CLOSE:
        Window::Destroy(window);
        return 0;
    case WM_PAINT:
        if (window) window->Validate();
        return 0;
    case WM_NCCREATE:
        return 1;  // go on with the creation
    default:
        return 0;
    }
}

bool Window::VideoAvailable()
{
    // SDL counts subsystem starts. Starting only when video is down lets the single quit in
    // ShutdownVideo balance it.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

void Window::ShutdownVideo()
{
    while (!Registry().empty()) Destroy(Registry().back());
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

Rect Window::DesktopRect()
{
    Rect r{0, 0, 800, 600};
    if (!VideoAvailable()) return r;
    SDL_Rect b;
    // The full bounds are asked for only when the usable ones fail; if both fail, the 800 x 600
    // default stands.
    if (SDL_GetDisplayUsableBounds(0, &b) == 0 || SDL_GetDisplayBounds(0, &b) == 0) {
        r.left = b.x;
        r.top = b.y;
        r.right = b.x + b.w;
        r.bottom = b.y + b.h;
    }
    return r;
}

std::vector<Rect> Window::DesktopRects()
{
    std::vector<Rect> rects;
    if (VideoAvailable()) {
        const int count = SDL_GetNumVideoDisplays();
        for (int i = 0; i < count; ++i) {
            SDL_Rect b;
            if (SDL_GetDisplayUsableBounds(i, &b) == 0 || SDL_GetDisplayBounds(i, &b) == 0)
                rects.push_back(Rect{b.x, b.y, b.x + b.w, b.y + b.h});
        }
    }
    if (rects.empty()) rects.push_back(DesktopRect());
    return rects;
}

namespace {

// If hi lies below lo, lo wins: v 5 with lo 10 and hi 3 gives 10. This happens when a desktop
// rectangle is smaller than the grip.
int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, std::max(lo, hi))); }

int32_t Saturate32(int64_t v)
{
    return int32_t(Clamp64(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// For a desktop of 800 x 600 at (0, 0), width 300 and grip 64, x may run from -236 to 736 and y
// from 0 to 536. A corner at (900, -10) therefore moves to (736, 0), a distance of 164 + 10 = 174.
void KeepTitleBarOnDesktop(int32_t& x, int32_t& y, int32_t width, const std::vector<Rect>& desktops, int32_t grip)
{
    const std::vector<Rect> fallback{Rect{0, 0, 800, 600}};
    const std::vector<Rect>& rects = desktops.empty() ? fallback : desktops;
    int64_t bestX = x, bestY = y, bestDistance = -1;
    for (const Rect& r : rects) {
        // The top edge across [x, x + width) must share `grip` pixels with the
        // rectangle, and `grip` rows below it must lie inside too.
        const int64_t cx = Clamp64(x, int64_t(r.left) + grip - width, int64_t(r.right) - grip);
        const int64_t cy = Clamp64(y, r.top, int64_t(r.bottom) - grip);
        const int64_t distance = (cx > x ? cx - x : x - cx) + (cy > y ? cy - y : y - cy);
        // -1 means no candidate yet. The strict comparison keeps the first rectangle on a tie, and
        // a corner already in reach has distance 0 and so stays put.
        if (bestDistance < 0 || distance < bestDistance) {
            bestX = cx;
            bestY = cy;
            bestDistance = distance;
        }
    }
    x = Saturate32(bestX);
    y = Saturate32(bestY);
}

bool RequireDisplay(const char* program)
{
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // A variable that is set but empty counts as no choice.
    const bool userChose = chosen && *chosen;
    if (!Window::VideoAvailable()) {
        std::fprintf(stderr, "%s: no display found (%s)\n", program, SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL falls back to drawing off screen when it finds no display: nothing
    // would be seen, so that only counts when the user asked for it.
    if (!userChose && (!driver || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr,
                     "%s: no display found (neither DISPLAY nor WAYLAND_DISPLAY names one that answers); "
                     "SDL_VIDEODRIVER chooses a video driver\n",
                     program);
        return false;
    }
    return true;
}

Window* Window::Create(const std::string& titleUtf8, int32_t x, int32_t y, int32_t width, int32_t height,
                       uint32_t style, WindowProcedure procedure, void* createParam)
{
    if (!VideoAvailable()) return nullptr;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
    SDL_Window* native = SDL_CreateWindow(titleUtf8.c_str(), x, y, width, height, flags);
    if (!native) return nullptr;

    Window* w = new (std::nothrow) Window();
    if (!w) {
        // No Window owns the native one yet, so it has to be closed by hand.
        SDL_DestroyWindow(native);
        return nullptr;
    }
    w->mNative = native;
    w->mProcedure = procedure ? procedure : DefaultWindowProcedure;
    w->mTitle = titleUtf8;
    w->mId = gNextId++;
    w->mStyle = style;
    // Registered before any message goes out, so the procedure can already find the window, and
    // Destroy, which ignores unregistered pointers, works if creation is refused.
    Registry().push_back(w);

    CreateParams params;
    params.createParam = createParam;
    params.titleUtf8 = titleUtf8;
    params.x = x;
    params.y = y;
    params.width = width;
    params.height = height;
    params.style = style;
    // params lives on this stack frame: a procedure must copy what it wants to keep beyond the
    // creation messages.
    auto lp = reinterpret_cast<intptr_t>(&params);
    if (w->Send(WM_NCCREATE, 0, lp) == 0 || w->Send(WM_CREATE, 0, lp) == -1) {
        Destroy(w);
        return nullptr;
    }
    return w;
}

void Window::Destroy(Window* window)
{
    // IsWindow compares addresses only and runs before mDestroying is read, so a pointer no longer
    // registered is not dereferenced. The flag stops a procedure that calls Destroy again from
    // inside WM_DESTROY.
    if (!window || !IsWindow(window) || window->mDestroying) return;
    window->mDestroying = true;
    window->Send(WM_DESTROY);
    window->Send(WM_NCDESTROY);
    // Comes after both messages, so anything their handlers posted to this window is dropped too.
    MessageQueue::Instance().Forget(window);
    auto& reg = Registry();
    reg.erase(std::remove(reg.begin(), reg.end(), window), reg.end());
    if (window->mNative) SDL_DestroyWindow(window->mNative);
    delete window;
}

// A copy, so a caller can destroy windows while walking it; later entries may then be stale and
// need IsWindow.
std::vector<Window*> Window::All() { return Registry(); }

bool Window::IsWindow(const Window* window)
{
    const auto& reg = Registry();
    return window && std::find(reg.begin(), reg.end(), window) != reg.end();
}

Window* Window::FindByTitle(const std::string& titleUtf8)
{
    for (Window* w : Registry())
        if (w->mTitle == titleUtf8) return w;
    return nullptr;
}

Window* Window::FromNativeId(uint32_t sdlWindowId)
{
    for (Window* w : Registry())
        if (w->mNative && SDL_GetWindowID(w->mNative) == sdlWindowId) return w;
    return nullptr;
}

intptr_t Window::Send(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // The procedure may delete this window, so no member is used after the call.
    return mProcedure ? mProcedure(this, message, wParam, lParam) : 0;
}

void Window::Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    MessageQueue::Instance().Post(this, message, wParam, lParam);
}

WindowProcedure Window::SetProcedure(WindowProcedure procedure)
{
    WindowProcedure old = mProcedure;
    // Null selects the default procedure, just as in Create.
    mProcedure = procedure ? procedure : DefaultWindowProcedure;
    return old;
}

void* Window::SetUserData(void* data)
{
    void* old = mUserData;
    mUserData = data;
    return old;
}

void Window::Show()
{
    if (mNative) SDL_ShowWindow(mNative);
    Invalidate();
}

void Window::Hide()
{
    if (mNative) SDL_HideWindow(mNative);
}

void Window::Minimize()
{
    if (mNative) SDL_MinimizeWindow(mNative);
}

void Window::Restore()
{
    if (mNative) SDL_RestoreWindow(mNative);
    Invalidate();
}

void Window::BringToFront()
{
    if (!mNative) return;
    if (IsMinimized()) SDL_RestoreWindow(mNative);
    SDL_RaiseWindow(mNative);
    Invalidate();
}

bool Window::IsMinimized() const
{
    return mNative && (SDL_GetWindowFlags(mNative) & SDL_WINDOW_MINIMIZED);
}

bool Window::IsVisible() const
{
    return mNative && (SDL_GetWindowFlags(mNative) & SDL_WINDOW_SHOWN);
}

void Window::SetTitle(const std::string& titleUtf8)
{
    // FindByTitle compares this copy, so it must change together with the native title.
    mTitle = titleUtf8;
    if (mNative) SDL_SetWindowTitle(mNative, titleUtf8.c_str());
}

Rect Window::BorderSizes() const
{
    Rect b;
    int top = 0, left = 0, bottom = 0, right = 0;
    // SDL's order is top, left, bottom, right. The Rect holds four thicknesses here, not corners,
    // so Width and Height mean nothing on it.
    if (mNative && SDL_GetWindowBordersSize(mNative, &top, &left, &bottom, &right) == 0) {
        b.left = left;
        b.top = top;
        b.right = right;
        b.bottom = bottom;
    }
    return b;
}

Rect Window::GetClientRect() const
{
    Rect r;
    if (!mNative) return r;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(mNative, &x, &y);
    SDL_GetWindowSize(mNative, &w, &h);
    r.left = x;
    r.top = y;
    r.right = x + w;
    r.bottom = y + h;
    return r;
}

Rect Window::GetOuterRect() const
{
    Rect c = GetClientRect();
    Rect b = BorderSizes();
    // A client area from (100, 130) to (740, 610) with borders of 4 and a top of 30 gives (96,
    // 100) to (744, 614).
    return Rect{c.left - b.left, c.top - b.top, c.right + b.right, c.bottom + b.bottom};
}

void Window::MoveOuterTo(int32_t x, int32_t y)
{
    if (!mNative) return;
    Rect b = BorderSizes();
    // SDL places the client area, so the left and top borders are added: outer (96, 100) becomes
    // client (100, 130). The 64-bit sums keep extreme corners from overflowing.
    SDL_SetWindowPosition(mNative, Saturate32(int64_t(x) + b.left), Saturate32(int64_t(y) + b.top));
}

void Window::SetClientSize(int32_t width, int32_t height)
{
    if (mNative) SDL_SetWindowSize(mNative, width, height);
}

void Window::Invalidate()
{
    // Repeated calls before a paint merge into one request.
    mPaintPending = true;
}

}  // namespace platform
