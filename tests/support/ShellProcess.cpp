/*
 * Runs a program or a function in a forked child and reports how it ended, so a crash or a hang
 * costs the test only that child. Environment and working folder are changed after the fork, which
 * leaves the parent's own as they were. Both entry points then share WaitFor, which collects the
 * child and kills it once the timeout has passed.
 */
#include "tests/support/ShellProcess.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <ctime>

#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace keva_test {

namespace {

void ApplyEnv(const std::map<std::string, std::string>& env)
{
    for (const auto& [k, v] : env) {
        // An empty value removes the variable instead of setting it to an empty string.
        if (v.empty())
            ::unsetenv(k.c_str());
        else
            ::setenv(k.c_str(), v.c_str(), 1);
    }
}

ProcessResult WaitFor(pid_t pid, int timeoutMs)
{
    ProcessResult r;
#ifdef SYS_pidfd_open
    // Block on the child's end with a bound.
    int pfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // Without a descriptor, control goes on to the WNOHANG loop below.
    if (pfd >= 0) {
        pollfd p{pfd, POLLIN, 0};
        int n;
        do n = ::poll(&p, 1, timeoutMs);
        while (n < 0 && errno == EINTR);
        ::close(pfd);
        // A poll result of 0 means timeout. The kill must precede waitpid, which would otherwise
        // block on the running child.
        if (n == 0) ::kill(pid, SIGKILL);
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        // A timeout is reported as SIGKILL whatever st holds, even if the child exited just before
        // the kill.
        if (n == 0) {
            r.signal = SIGKILL;
            return r;
        }
        if (WIFEXITED(st)) {
            r.exited = true;
            r.status = WEXITSTATUS(st);
        } else if (WIFSIGNALED(st)) {
            r.signal = WTERMSIG(st);
        }
        return r;
    }
#endif
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int st = 0;
        pid_t w = ::waitpid(pid, &st, WNOHANG);
        if (w == pid) {
            if (WIFEXITED(st)) {
                r.exited = true;
                r.status = WEXITSTATUS(st);
            } else if (WIFSIGNALED(st)) {
                r.signal = WTERMSIG(st);
            }
            return r;
        }
        if (w < 0 && errno != EINTR) return r;
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        // The nanosecond part may be negative: from 1.9 s to 3.1 s gives 2000 - 800 = 1200 ms.
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed > timeoutMs) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            r.signal = SIGKILL;
            return r;
        }
        // Polling the child's end (the test's own bound, not a timed assertion).
        timespec pause{0, 5 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace

ProcessResult RunProgram(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                         const std::map<std::string, std::string>& env, int timeoutMs)
{
    pid_t pid = ::fork();
    if (pid < 0) return ProcessResult{};
    if (pid == 0) {
        ApplyEnv(env);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(path.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(path.c_str(), argv.data());
        // Reached only when execv fails; the status is the same 127 as for a failed chdir.
        _exit(127);
    }
    return WaitFor(pid, timeoutMs);
}

ProcessResult RunInChild(const std::function<int()>& body, const std::string& cwd,
                         const std::map<std::string, std::string>& env, int timeoutMs)
{
    pid_t pid = ::fork();
    if (pid < 0) return ProcessResult{};
    if (pid == 0) {
        ApplyEnv(env);
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) _exit(127);
        int rc = body();
        // An exit status has eight bits, so -1 arrives as 255 and 256 as 0. _exit skips the exit
        // handlers and stdio buffers inherited from the test process.
        _exit(rc & 0xFF);
    }
    return WaitFor(pid, timeoutMs);
}

}  // namespace keva_test
