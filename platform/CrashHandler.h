#pragma once
// The fatal-signal path: a fault (segmentation fault, bus error, arithmetic
// fault, illegal instruction, abort) writes the crash log and ends the process
// with the given status, without running any other clean-up.
//
// The writer runs inside the signal handler: it may only use async-signal-safe
// calls (write on the descriptor it is given, no allocation, no locks).
#include <string>

namespace platform {

using CrashWriter = void (*)(int fd);

// Installs the handlers (on an alternate stack, so a stack overflow is caught).
// The log path is copied; a path longer than 4095 bytes installs nothing.
bool InstallCrashHandler(const std::string& logHostPath, CrashWriter writer, int exitStatus = 255);
// Gives the default actions back.
void RemoveCrashHandler();

}  // namespace platform
