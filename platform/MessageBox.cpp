#include "platform/MessageBox.h"

#include "platform/Backends.h"

#include <SDL.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/CloseSignal.h"
#include "platform/Sjis.h"
#include "platform/Window.h"

namespace platform {

namespace {

// SDL shows its box from a child process (its own fork, or a helper program
// such as zenity). While a box is up every child reports its process id through
// a pipe as it starts, so that a close request can end the box.
std::atomic<bool> gBoxForking{false};
int gChildPipe[2] = {-1, -1};

void OnForkInChild()
{
    // Async-signal-safe calls only: the child of a threaded process.
    if (!gBoxForking.load()) return;
    // The box never outlives the program, and a Ctrl+C ends it directly.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    const pid_t self = ::getpid();
    if (::write(gChildPipe[1], &self, sizeof self) < 0) {
    }
}

bool ReportChildren()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (::pipe2(gChildPipe, O_CLOEXEC | O_NONBLOCK) != 0 || ::pthread_atfork(nullptr, nullptr, OnForkInChild) != 0)
            gChildPipe[0] = gChildPipe[1] = -1;
    });
    return gChildPipe[0] >= 0;
}

// Ends every reported child that is still ours (an exited and reaped one is
// skipped: its number may belong to another process by now).
void EndReportedChildren()
{
    pid_t pid;
    while (::read(gChildPipe[0], &pid, sizeof pid) == ssize_t(sizeof pid)) {
        siginfo_t info{};
        if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0) ::kill(pid, SIGKILL);
    }
}

class SdlMessageBox : public MessageBoxBackend {
public:
    void Cancel() override
    {
        // Children that start after this are ended as they report. (The pipe
        // is open whenever the flag is up.)
        while (gBoxForking.load()) {
            EndReportedChildren();
            pollfd p{gChildPipe[0], POLLIN, 0};
            ::poll(&p, 1, 50);
        }
    }

    int Show(const std::string& text, const std::string& caption, BoxIcon icon, BoxButtons buttons) override
    {
        const int fallback = buttons == BoxButtons::kYesNo ? kBoxYes : kBoxOk;
        const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
        bool headless = !Window::VideoAvailable() || !driver || std::strcmp(driver, "dummy") == 0 ||
                        std::strcmp(driver, "offscreen") == 0;
        if (headless) {
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            return fallback;
        }
        SDL_MessageBoxData data{};
        switch (icon) {
        case BoxIcon::kError: data.flags = SDL_MESSAGEBOX_ERROR; break;
        case BoxIcon::kWarning: data.flags = SDL_MESSAGEBOX_WARNING; break;
        default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
        }
        data.title = caption.c_str();
        data.message = text.c_str();
        SDL_MessageBoxButtonData ok[1] = {
            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kBoxOk, "OK"}};
        // "はい" / "いいえ"
        SDL_MessageBoxButtonData yesNo[2] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kBoxYes, "\xE3\x81\xAF\xE3\x81\x84"},
                                             {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kBoxNo,
                                              "\xE3\x81\x84\xE3\x81\x84\xE3\x81\x88"}};
        if (buttons == BoxButtons::kYesNo) {
            data.numbuttons = 2;
            data.buttons = yesNo;
        } else {
            data.numbuttons = 1;
            data.buttons = ok;
        }
        int answer = 0;
        const bool reporting = ReportChildren();
        if (reporting) {
            pid_t stale;
            while (::read(gChildPipe[0], &stale, sizeof stale) > 0) {
            }
            gBoxForking = true;
        }
        // A request that came before the flag was up found no box to end.
        const int shown = CloseRequested() ? -1 : SDL_ShowMessageBox(&data, &answer);
        gBoxForking = false;
        if (shown != 0 && CloseRequested()) {
            // Ended for the close request: the text stays readable.
            std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
            return fallback;
        }
        if (shown != 0) {
            std::fprintf(stderr, "[%s] %s\n(no message box: %s)\n", caption.c_str(), text.c_str(), SDL_GetError());
            return fallback;
        }
        // Closing the box without a button counts as the Escape answer.
        if (answer < 0) answer = buttons == BoxButtons::kYesNo ? kBoxNo : kBoxOk;
        return answer;
    }
};

SdlMessageBox gReal;
std::atomic<MessageBoxBackend*> gBackend{nullptr};

MessageBoxBackend* Backend()
{
    MessageBoxBackend* b = gBackend.load();
    return b ? b : &gReal;
}

}  // namespace

void install::SetMessageBoxBackend(MessageBoxBackend* backend) { gBackend = backend; }

void CancelMessageBoxes() { Backend()->Cancel(); }

int ShowMessageBox(const std::string& sjisText, const std::string& sjisCaption, BoxIcon icon, BoxButtons buttons)
{
    const int escape = buttons == BoxButtons::kYesNo ? kBoxNo : kBoxOk;
    const std::string text = SjisToUtf8(sjisText), caption = SjisToUtf8(sjisCaption);
    // Closing: nobody is left to answer, but the text is not lost.
    if (CloseRequested()) {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        return escape;
    }
    const int answer = Backend()->Show(text, caption, icon, buttons);
    return CloseRequested() ? escape : answer;
}

}  // namespace platform
