#include "platform/CloseSignal.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"

namespace platform {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);

std::atomic<bool> gRequested{false};
int gPipe[2] = {-1, -1};  // handler -> watcher: 1 a request, 0 stop
std::thread gWatcher;
struct sigaction gOld[kSignalCount];
bool gInstalled = false;

// Async-signal-safe. The write end does not block: a full pipe already holds
// a wake-up.
void Notify(char code)
{
    if (gPipe[1] < 0) return;
    while (::write(gPipe[1], &code, 1) < 0 && errno == EINTR) {
    }
}

void OnCloseSignal(int signal)
{
    const int saved = errno;
    if (gRequested.exchange(true)) _exit(128 + signal);
    Notify(1);
    errno = saved;
}

void WakeAndEndBoxes()
{
    // A thread message ends any wait of the loop (which drops it) and the loop
    // sees the request on that pass; a box that is up ends.
    MessageQueue::Instance().Post(nullptr, WM_NULL, 0, 0);
    CancelMessageBoxes();
}

void Watch()
{
    for (;;) {
        char code = 0;
        const ssize_t n = ::read(gPipe[0], &code, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0 || code == 0) return;
        WakeAndEndBoxes();
    }
}

}  // namespace

bool InstallCloseSignals()
{
    if (gInstalled) return true;
    if (::pipe2(gPipe, O_CLOEXEC) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    ::fcntl(gPipe[1], F_SETFL, ::fcntl(gPipe[1], F_GETFL) | O_NONBLOCK);
    // SDL would turn the signals into its quit event, which reaches nobody while
    // a box is up.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The watcher never takes the signals itself, so a signal a thread sends
    // the process is handled before its kill returns, in the order sent.
    sigset_t close, old;
    sigemptyset(&close);
    for (int signal : kSignals) sigaddset(&close, signal);
    ::pthread_sigmask(SIG_BLOCK, &close, &old);
    gWatcher = std::thread(Watch);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    struct sigaction sa {};
    sa.sa_handler = OnCloseSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &sa, &gOld[i]);
    gInstalled = true;
    return true;
}

void RemoveCloseSignals()
{
    if (!gInstalled) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &gOld[i], nullptr);
    // The stop must arrive even when the pipe is full of wake-ups.
    ::fcntl(gPipe[1], F_SETFL, ::fcntl(gPipe[1], F_GETFL) & ~O_NONBLOCK);
    Notify(0);
    gWatcher.join();
    for (int& fd : gPipe) {
        ::close(fd);
        fd = -1;
    }
    gRequested = false;
    gInstalled = false;
}

bool CloseRequested() { return gRequested.load(); }

void RequestClose()
{
    gRequested = true;
    if (gInstalled)
        Notify(1);
    else
        WakeAndEndBoxes();
}

}  // namespace platform
