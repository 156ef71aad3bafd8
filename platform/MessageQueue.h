#pragma once
// The main thread's message queue.
//
// The engine's loop takes at most one message a pass (PeekOne), dispatches it to
// its window and then runs a frame. Posted messages live in our own queue; sent
// messages are direct calls of the window's procedure (Window::Send). Window
// system events (close request, focus, expose, move, wheel) are turned into the
// messages below when the queue is pumped. Keyboard and mouse input is not queued:
// it goes to the input observer (the input snapshot) and never wakes a wait.
//
// Threads: Post, PostQuit and RunOnMainThread may be called from any thread;
// everything else belongs to the main thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

namespace platform {

class Window;

// Message numbers (the engine's window procedures switch on these values).
constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_SETTEXT = 0x000C;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_ERASEBKGND = 0x0014;
constexpr uint32_t WM_SETTINGCHANGE = 0x001A;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_SETCURSOR = 0x0020;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_DRAWITEM = 0x002B;
constexpr uint32_t WM_MEASUREITEM = 0x002C;
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_CONTEXTMENU = 0x007B;
constexpr uint32_t WM_NCCREATE = 0x0081;
constexpr uint32_t WM_NCDESTROY = 0x0082;
constexpr uint32_t WM_NCCALCSIZE = 0x0083;
constexpr uint32_t WM_NCHITTEST = 0x0084;
constexpr uint32_t WM_NCPAINT = 0x0085;
constexpr uint32_t WM_NCACTIVATE = 0x0086;
constexpr uint32_t WM_NCMOUSEMOVE = 0x00A0;
constexpr uint32_t WM_NCLBUTTONDOWN = 0x00A1;
constexpr uint32_t WM_NCLBUTTONDBLCLK = 0x00A3;
constexpr uint32_t WM_NCRBUTTONDOWN = 0x00A4;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSCHAR = 0x0106;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
constexpr uint32_t WM_MENUSELECT = 0x011F;
constexpr uint32_t WM_MENUCHAR = 0x0120;
constexpr uint32_t WM_CTLCOLOREDIT = 0x0133;
constexpr uint32_t WM_CTLCOLORLISTBOX = 0x0134;
constexpr uint32_t WM_CTLCOLORBTN = 0x0135;
constexpr uint32_t WM_CTLCOLORSTATIC = 0x0138;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
constexpr uint32_t WM_ENTERSIZEMOVE = 0x0231;
constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
constexpr uint32_t WM_DROPFILES = 0x0233;
constexpr uint32_t WM_PRINT = 0x0317;
// The main window's private messages.
constexpr uint32_t WM_CHANGESCREENMODE = 0x600;
constexpr uint32_t WM_CHANGECURSOR = 0x601;

// WM_ACTIVATE low word of wParam.
constexpr uintptr_t WA_INACTIVE = 0;
constexpr uintptr_t WA_ACTIVE = 1;
// WM_SYSCOMMAND commands.
constexpr uintptr_t SC_MINIMIZE = 0xF020;
constexpr uintptr_t SC_CLOSE = 0xF060;
constexpr uintptr_t SC_SCREENSAVE = 0xF140;
// The wheel delta of one notch.
constexpr int WHEEL_DELTA = 120;

// Packing helpers for wParam/lParam words.
constexpr uint16_t LoWord(uintptr_t v) { return uint16_t(v & 0xFFFF); }
constexpr uint16_t HiWord(uintptr_t v) { return uint16_t((v >> 16) & 0xFFFF); }
constexpr uintptr_t MakeWParam(uint16_t lo, uint16_t hi) { return uintptr_t(lo) | (uintptr_t(hi) << 16); }
constexpr intptr_t MakeLParam(int16_t lo, int16_t hi)
{
    return intptr_t(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16));
}

struct Message {
    Window* window = nullptr;  // null for thread messages (WM_QUIT, or a post before a window exists)
    uint32_t message = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// One keyboard or mouse event, handed to the input observer while pumping.
struct InputEvent {
    enum Type { kKeyDown, kKeyUp, kButtonDown, kButtonUp, kMotion };
    Type type = kKeyDown;
    int32_t code = 0;  // key: SDL scancode number; button: 1 left, 2 middle, 3 right
    int32_t x = 0;     // pointer position in window pixels (buttons, motion)
    int32_t y = 0;
    uint8_t repeat = 0;  // key auto-repeat
};

class MessageQueue {
public:
    // The main thread's queue.
    static MessageQueue& Instance();

    // Appends a message. Thread-safe; wakes a WaitForMessage.
    void Post(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Posts WM_QUIT (a thread message) with the exit code as wParam.
    void PostQuit(int exitCode);
    // Runs `task` on the main thread during the next pump (used by the platform
    // itself, e.g. to raise the window for a second instance). Thread-safe.
    void RunOnMainThread(std::function<void()> task);

    // Pumps window-system events, then removes and returns the oldest message.
    // A pending paint request is returned only when nothing else is queued.
    // False when there is no message. Never waits.
    bool PeekOne(Message& out);

    // Blocks until a message is available (posted, window-system event that
    // becomes a message, paint request) or `timeoutMs` has passed. Input events
    // are handed to the observer and do not end the wait. True when a message
    // is waiting. The message stays queued. With a test's clock in force the
    // wait is on that clock: what is pending is looked at once, then the clock
    // sleeps the whole timeout (so a frame loop on it never waits in real time).
    bool WaitForMessage(uint32_t timeoutMs);

    // Calls the window's procedure; messages without a window are dropped.
    // Returns the procedure's answer (0 when dropped).
    intptr_t Dispatch(const Message& message);

    // Observer of keyboard and mouse events (main thread). Null to remove.
    void SetInputObserver(std::function<void(const InputEvent&)> observer);

    // Drops every queued message of `window` (called when it is destroyed).
    void Forget(Window* window);
    // Removes everything (tests).
    void Clear();
    size_t PendingCount();

private:
    MessageQueue() = default;
    void Pump();
    bool TakePaint(Message& out);

    std::mutex mLock;
    std::deque<Message> mPosted;
    std::deque<std::function<void()>> mTasks;
    std::function<void(const InputEvent&)> mInputObserver;
};

// Test helpers: put window-system events into the event stream, as a player
// or the window manager would.
void InjectInputForTest(const InputEvent& event);
void InjectQuitRequestForTest();

}  // namespace platform
