#pragma once
// A top-level window of the window system (SDL2 video).
//
// A window has a procedure (a plain function) and one pointer of user data, so
// an object system above it can find itself from the window on every message and
// can take over a window by swapping the procedure. Messages sent with Send are
// direct calls of the procedure; Post queues them on the main thread's queue.
//
// All calls belong to the main thread. Windows created while the video system
// cannot start fail cleanly (Create returns null).
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

namespace platform {

class Window;

using WindowProcedure = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Rect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// Style bits the engine asks for (only their effect on decoration matters here).
constexpr uint32_t WS_POPUP = 0x80000000u;
constexpr uint32_t WS_CAPTION = 0x00C00000u;
constexpr uint32_t WS_SYSMENU = 0x00080000u;
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000u;
constexpr uint32_t WS_CLIPCHILDREN = 0x02000000u;

// WM_CREATE's lParam points at this.
struct CreateParams {
    void* createParam = nullptr;  // what the creator handed to Create
    std::string titleUtf8;
    int32_t x = 0, y = 0, width = 0, height = 0;  // client area, screen coordinates
    uint32_t style = 0;
};

// A window's outer top-left corner moved, where needed, so that its title bar
// can be reached: the window's top edge lies on one of `desktops` with at least
// `grip` pixels of it across and below it. A corner that already does stays;
// any other goes to the nearest such place (on the nearest rectangle, the first
// on a tie). Sums are taken in 64 bits, so corners near the int limits work.
void KeepTitleBarOnDesktop(int32_t& x, int32_t& y, int32_t width, const std::vector<Rect>& desktops,
                           int32_t grip = 64);

// True when windows of this program will be seen. The video system must start,
// and unless the user chose a driver (SDL_VIDEODRIVER set, such as the tests'
// "dummy"), it must have found a display rather than falling back to an
// off-screen driver. Otherwise says so on stderr, prefixed with `program`, and
// answers false.
bool RequireDisplay(const char* program);

// Answers of the default procedure: WM_CLOSE destroys the window, WM_PAINT
// validates it, everything else answers 0.
intptr_t DefaultWindowProcedure(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

class Window {
public:
    // Creates a hidden window whose client area is width x height at (x, y).
    // Sends WM_NCCREATE and WM_CREATE (lParam = &CreateParams) through
    // `procedure`; a WM_CREATE answer of -1 destroys the window and fails.
    // The window system owns the object (Destroy ends it, also from inside its
    // own messages), so the answer is a handle, never an owner.
    static Window* Create(const std::string& titleUtf8, int32_t x, int32_t y, int32_t width, int32_t height,
                          uint32_t style, WindowProcedure procedure, void* createParam);

    // Sends WM_DESTROY and WM_NCDESTROY, closes the window and deletes this
    // object. Queued messages for it are dropped. Null is allowed.
    static void Destroy(Window* window);

    // Every live window, oldest first.
    static std::vector<Window*> All();
    static bool IsWindow(const Window* window);
    // The first window whose title equals `titleUtf8`, or null.
    static Window* FindByTitle(const std::string& titleUtf8);

    // True when the video system is up (or could be started).
    static bool VideoAvailable();
    // Destroys the windows left and shuts the video system down (end of program).
    static void ShutdownVideo();
    // The usable desktop rectangle of the first display; 800 x 600 at (0, 0)
    // when it cannot be read.
    static Rect DesktopRect();
    // The usable rectangle of every display, the first display first; the one
    // rectangle of DesktopRect when none can be read.
    static std::vector<Rect> DesktopRects();

    intptr_t Send(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);

    WindowProcedure GetProcedure() const { return mProcedure; }
    WindowProcedure SetProcedure(WindowProcedure procedure);  // returns the old one
    void* GetUserData() const { return mUserData; }
    void* SetUserData(void* data);  // returns the old value

    void Show();
    void Hide();
    void Minimize();
    void Restore();
    // Restores a minimised window and raises it above the others.
    void BringToFront();
    bool IsMinimized() const;
    bool IsVisible() const;

    void SetTitle(const std::string& titleUtf8);
    const std::string& Title() const { return mTitle; }

    // Outer rectangle (decoration included) in screen coordinates.
    Rect GetOuterRect() const;
    // Client rectangle in screen coordinates.
    Rect GetClientRect() const;
    // Moves the outer top-left corner to (x, y).
    void MoveOuterTo(int32_t x, int32_t y);
    // Sets the client size.
    void SetClientSize(int32_t width, int32_t height);
    // Decoration sizes: left, top, right, bottom (0 when unknown).
    Rect BorderSizes() const;

    // Marks the client area for a WM_PAINT (delivered when the queue is empty).
    void Invalidate();
    void Validate() { mPaintPending = false; }
    bool PaintPending() const { return mPaintPending; }

    // A 32-bit number that names this window outside the process (debug companion).
    uint32_t Id() const { return mId; }

    // The SDL window, for the presentation and display code of the platform layer.
    SDL_Window* Native() const { return mNative; }
    static Window* FromNativeId(uint32_t sdlWindowId);

private:
    Window() = default;
    ~Window() = default;

    SDL_Window* mNative = nullptr;
    WindowProcedure mProcedure = DefaultWindowProcedure;
    void* mUserData = nullptr;
    std::string mTitle;
    uint32_t mId = 0;
    uint32_t mStyle = 0;
    bool mPaintPending = false;
    bool mDestroying = false;
};

}  // namespace platform
