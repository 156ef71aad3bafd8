#pragma once
// Child processes for the program-level tests (POSIX, test side only).
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace keva_test {

struct ProcessResult {
    bool exited = false;  // ended through exit (not a signal)
    int status = -1;      // exit status when exited
    int signal = 0;       // signal number otherwise
};

// Runs `path` with `args` in `cwd`, the current environment plus `env` (a value
// of "" removes the variable). Waits at most timeoutMs, then kills it.
ProcessResult RunProgram(const std::string& path, const std::vector<std::string>& args, const std::string& cwd,
                         const std::map<std::string, std::string>& env, int timeoutMs = 20000);

// Runs `body` in a forked child (in `cwd` with `env` set) and returns how the
// child ended; the child exits with body's return value.
ProcessResult RunInChild(const std::function<int()>& body, const std::string& cwd,
                         const std::map<std::string, std::string>& env, int timeoutMs = 20000);

}  // namespace keva_test
