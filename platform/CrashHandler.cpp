/*
 * Turns a fatal signal into a log file and an immediate exit with a chosen status. Installation
 * stores the path, writer and status in globals before it hooks the signals, since the handler
 * receives nothing but the signal number. Removal puts the saved actions back.
 */
#include "platform/CrashHandler.h"

#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
char gLogPath[4096];
CrashWriter gWriter = nullptr;
int gExitStatus = 255;
volatile sig_atomic_t gInHandler = 0;
alignas(16) char gAltStack[64 * 1024];
struct sigaction gOld[sizeof(kSignals) / sizeof(kSignals[0])];
bool gInstalled = false;

void OnFatalSignal(int)
{
    // A fault inside the writer must not loop.
    if (gInHandler) _exit(gExitStatus);
    gInHandler = 1;
    int fd = ::open(gLogPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (gWriter) gWriter(fd);
        ::close(fd);
    }
    _exit(gExitStatus);
}

}  // namespace

bool InstallCrashHandler(const std::string& logHostPath, CrashWriter writer, int exitStatus)
{
    if (logHostPath.size() + 1 > sizeof(gLogPath)) return false;
    std::memcpy(gLogPath, logHostPath.c_str(), logHostPath.size() + 1);
    gWriter = writer;
    gExitStatus = exitStatus;

    stack_t ss{};
    // A handler cannot run on an exhausted stack, so it gets this static one; SA_ONSTACK below
    // selects it.
    ss.ss_sp = gAltStack;
    ss.ss_size = sizeof(gAltStack);
    ss.ss_flags = 0;
    ::sigaltstack(&ss, nullptr);

    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_ONSTACK;
    // The old actions are saved on the first installation only. A second one would otherwise save
    // OnFatalSignal itself, and removal would then restore the handler it is meant to remove.
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i)
        ::sigaction(kSignals[i], &sa, gInstalled ? nullptr : &gOld[i]);
    gInstalled = true;
    return true;
}

void RemoveCrashHandler()
{
    if (!gInstalled) return;
    for (size_t i = 0; i < sizeof(kSignals) / sizeof(kSignals[0]); ++i) ::sigaction(kSignals[i], &gOld[i], nullptr);
    gInstalled = false;
}

}  // namespace platform
