/*
 * Carries messages to the main thread from three sources: posts made on any thread, window-system
 * events delivered by SDL, and paint requests that windows hold until asked. Pump runs the waiting
 * tasks first and then translates each SDL event, which posts a message, calls the window directly
 * or hands input to the observer. PeekOne pumps, takes the oldest post, and looks for a paint only
 * when no post is left. The lock covers posts and tasks alone and is released before tasks, window
 * procedures or the observer run, so these may post again.
 */
#include "platform/MessageQueue.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>

#include "platform/Clock.h"
#include "platform/Window.h"

namespace platform {

namespace {

std::condition_variable gWake;
// SDL event type used only to wake SDL_WaitEventTimeout from Post.
Uint32 gWakeEvent = 0;

bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

std::once_flag gWakeOnce;

// A thread blocked in SDL_WaitEventTimeout does not see gWake, so an SDL event is pushed as well.
// Translate ignores that event; the wait loop then comes round and finds the post.
void WakeSdl()
{
    if (!VideoUp()) return;
    std::call_once(gWakeOnce, [] { gWakeEvent = SDL_RegisterEvents(1); });
    // SDL_RegisterEvents answers (Uint32)-1 when no event number is left. A post is still queued
    // then, but it cannot cut an SDL wait short.
    if (gWakeEvent == 0 || gWakeEvent == static_cast<Uint32>(-1)) return;
    SDL_Event e{};
    e.type = gWakeEvent;
    SDL_PushEvent(&e);
}

// Builds the low word of a wheel message from the buttons and keys held at the time of the call:
// the left button with Shift gives 0x0001 | 0x0004 = 0x0005.
uintptr_t MouseKeyFlags()
{
    uintptr_t flags = 0;
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    if (buttons & SDL_BUTTON(SDL_BUTTON_LEFT)) flags |= 0x0001;
    if (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT)) flags |= 0x0002;
    if (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE)) flags |= 0x0010;
    SDL_Keymod mod = SDL_GetModState();
    if (mod & KMOD_SHIFT) flags |= 0x0004;
    if (mod & KMOD_CTRL) flags |= 0x0008;
    return flags;
}

}  // namespace

MessageQueue& MessageQueue::Instance()
{
    static MessageQueue queue;
    return queue;
}

void MessageQueue::Post(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard<std::mutex> lock(mLock);
        mPosted.push_back(Message{window, message, wParam, lParam});
    }
    gWake.notify_all();
    WakeSdl();
}

void MessageQueue::PostQuit(int exitCode)
{
    // The cast through intptr_t extends the sign, so an exit code of -1 still reads as -1 when
    // wParam is cast back to a signed type.
    Post(nullptr, WM_QUIT, static_cast<uintptr_t>(static_cast<intptr_t>(exitCode)), 0);
}

void MessageQueue::RunOnMainThread(std::function<void()> task)
{
    // Calling an empty function would throw inside Pump, so it is refused here.
    if (!task) return;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mTasks.push_back(std::move(task));
    }
    gWake.notify_all();
    WakeSdl();
}

// Takes no lock, as Pump reads the member on the same thread. The observer must not replace itself
// while it runs, because Translate calls it through a reference to this member.
void MessageQueue::SetInputObserver(std::function<void(const InputEvent&)> observer)
{
    mInputObserver = std::move(observer);
}

// Turns one window-system event into messages. Activation and moves are sent
// (direct calls, as the window system does); close requests and the wheel are
// posted; exposure asks for a paint; keyboard and mouse go to the observer.
// Returns true when the event produced a message or a call.
static bool Translate(MessageQueue& queue, const SDL_Event& e, bool& sawClose,
                      const std::function<void(const InputEvent&)>& observer)
{
    switch (e.type) {
    case SDL_QUIT: {
        // A close already seen in this drain covers the quit that SDL sends after the last
        // window's close, so the window is asked once.
        if (sawClose) return false;
        auto all = Window::All();
        if (all.empty()) return false;
        queue.Post(all.front(), WM_CLOSE, 0, 0);
        sawClose = true;
        return true;
    }
    case SDL_WINDOWEVENT: {
        Window* w = Window::FromNativeId(e.window.windowID);
        if (!w) return false;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            queue.Post(w, WM_CLOSE, 0, 0);
            sawClose = true;
            return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            w->Send(WM_ACTIVATEAPP, 1, 0);
            // The handler of the first message may destroy the window, so the pointer is checked
            // before each further use.
            if (Window::IsWindow(w)) w->Send(WM_ACTIVATE, MakeWParam(uint16_t(WA_ACTIVE), w->IsMinimized() ? 1 : 0), 0);
            return true;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            w->Send(WM_ACTIVATE, MakeWParam(uint16_t(WA_INACTIVE), w->IsMinimized() ? 1 : 0), 0);
            if (Window::IsWindow(w)) w->Send(WM_ACTIVATEAPP, 0, 0);
            return true;
        case SDL_WINDOWEVENT_EXPOSED:
            w->Send(WM_ERASEBKGND, 0, 0);
            if (Window::IsWindow(w)) w->Invalidate();
            return true;
        case SDL_WINDOWEVENT_MOVED:
            w->Send(WM_MOVE, 0, MakeLParam(int16_t(e.window.data1), int16_t(e.window.data2)));
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            w->Send(WM_SIZE, 1, 0);
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            w->Send(WM_SIZE, 0, MakeLParam(int16_t(800), int16_t(600)));
            if (Window::IsWindow(w)) w->Invalidate();
            return true;
        default:
            return false;
        }
    }
    case SDL_MOUSEWHEEL: {
        Window* w = Window::FromNativeId(e.wheel.windowID);
        if (!w) return false;
        int y = e.wheel.y;
        // A flipped wheel reports the opposite sign; negating it gives both kinds the same
        // direction.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        // One notch down is y = -1, so the high word holds -120, which is 0xFF88 as a 16-bit
        // value.
        queue.Post(w, WM_MOUSEWHEEL, MakeWParam(uint16_t(MouseKeyFlags()), uint16_t(int16_t(y * WHEEL_DELTA))),
                   MakeLParam(int16_t(gx), int16_t(gy)));
        return true;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (observer) {
            InputEvent ie;
            ie.type = e.type == SDL_KEYDOWN ? InputEvent::kKeyDown : InputEvent::kKeyUp;
            ie.code = e.key.keysym.scancode;
            ie.repeat = e.key.repeat;
            observer(ie);
        }
        return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (observer) {
            InputEvent ie;
            ie.type = e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::kButtonDown : InputEvent::kButtonUp;
            ie.code = e.button.button;
            ie.x = e.button.x;
            ie.y = e.button.y;
            observer(ie);
        }
        return false;
    case SDL_MOUSEMOTION:
        if (observer) {
            InputEvent ie;
            ie.type = InputEvent::kMotion;
            ie.x = e.motion.x;
            ie.y = e.motion.y;
            observer(ie);
        }
        return false;
    default:
        return false;
    }
}

void MessageQueue::Pump()
{
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(mLock);
        tasks.swap(mTasks);
    }
    // The tasks were swapped out first, so one that queues another task neither deadlocks nor
    // prolongs this loop: the new task waits for the next pump.
    for (auto& t : tasks) t();
    if (!VideoUp()) return;
    bool sawClose = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) Translate(*this, e, sawClose, mInputObserver);
}

// Finds the first window with a paint pending, in the order of Window::All, and takes one request
// per call.
bool MessageQueue::TakePaint(Message& out)
{
    for (Window* w : Window::All()) {
        if (w->PaintPending()) {
            // Taking the paint request validates the window, so a handler that
            // does not paint cannot make the loop spin.
            w->Validate();
            out = Message{w, WM_PAINT, 0, 0};
            return true;
        }
    }
    return false;
}

bool MessageQueue::PeekOne(Message& out)
{
    Pump();
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (!mPosted.empty()) {
            out = mPosted.front();
            mPosted.pop_front();
            return true;
        }
    }
    return TakePaint(out);
}

// Each round pumps, looks for something pending, and then sleeps for the time left. Input events
// wake the sleep but leave nothing pending, so the loop goes back to waiting for the same
// deadline.
bool MessageQueue::WaitForMessage(uint32_t timeoutMs)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Pump();
        {
            std::lock_guard<std::mutex> lock(mLock);
            // A task that arrived after the pump ends the wait too, so that the caller's next
            // PeekOne runs it.
            if (!mPosted.empty() || !mTasks.empty()) return true;
        }
        for (Window* w : Window::All())
            if (w->PaintPending()) return true;
        if (ClockInjected()) {
            SleepMs(timeoutMs);
            return false;
        }

        auto now = clock::now();
        if (now >= deadline) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        // The cast drops fractions: 0.4 ms left becomes 0, which would poll without sleeping until
        // the deadline.
        if (left <= 0) left = 1;

        if (VideoUp()) {
            SDL_Event e;
            // This call removes the event from SDL's queue, so it has to be translated here or it
            // would be lost to the next Pump.
            if (SDL_WaitEventTimeout(&e, static_cast<int>(left))) {
                bool sawClose = false;
                Translate(*this, e, sawClose, mInputObserver);
            }
        } else {
            std::unique_lock<std::mutex> lock(mLock);
            // The predicate is tested under the lock before sleeping, which catches a post made
            // since the check above.
            gWake.wait_for(lock, std::chrono::milliseconds(left),
                           [this] { return !mPosted.empty() || !mTasks.empty(); });
        }
    }
}

// WM_QUIT has no window and is dropped here, so the loop must look for it before dispatching.
intptr_t MessageQueue::Dispatch(const Message& message)
{
    if (!message.window || !Window::IsWindow(message.window)) return 0;
    return message.window->Send(message.message, message.wParam, message.lParam);
}

// Without this a later window allocated at the same address could receive the old one's messages.
// Tasks are not tied to a window and stay.
void MessageQueue::Forget(Window* window)
{
    std::lock_guard<std::mutex> lock(mLock);
    for (auto it = mPosted.begin(); it != mPosted.end();) {
        if (it->window == window)
            it = mPosted.erase(it);
        else
            ++it;
    }
}

void MessageQueue::Clear()
{
    std::lock_guard<std::mutex> lock(mLock);
    mPosted.clear();
    mTasks.clear();
}

// Counts posts only; tasks and pending paints are left out.
size_t MessageQueue::PendingCount()
{
    std::lock_guard<std::mutex> lock(mLock);
    return mPosted.size();
}

// The event goes through SDL's own queue, so the observer sees it at the next pump by the same
// path as real input. Without video it does nothing.
void InjectInputForTest(const InputEvent& event)
{
    if (!VideoUp()) return;
    SDL_Event e{};
    switch (event.type) {
    case InputEvent::kKeyDown:
    case InputEvent::kKeyUp:
        e.type = event.type == InputEvent::kKeyDown ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = event.type == InputEvent::kKeyDown ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = event.repeat;
        e.key.keysym.scancode = static_cast<SDL_Scancode>(event.code);
        break;
    case InputEvent::kButtonDown:
    case InputEvent::kButtonUp:
        e.type = event.type == InputEvent::kButtonDown ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = static_cast<Uint8>(event.code);
        e.button.x = event.x;
        e.button.y = event.y;
        break;
    case InputEvent::kMotion:
        e.type = SDL_MOUSEMOTION;
        e.motion.x = event.x;
        e.motion.y = event.y;
        break;
    }
    SDL_PushEvent(&e);
}

void InjectQuitRequestForTest()
{
    if (!VideoUp()) return;
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
}

}  // namespace platform
