#pragma once
// Close requests from outside the program: SIGTERM and SIGINT.
//
// A signal asks the program to close from any state. The handler only records
// the request and wakes a watcher thread; the watcher wakes the message loop
// (which then closes the main window without the quit question) and ends a
// message box that is up, so a box waiting for a click cannot hold the program.
// Every box asked for after the request is written to stderr instead and
// answers at once. A second signal while the first is being honoured ends the
// process at once with status 128 + the signal number.
//
// Install and Remove belong to the main thread; CloseRequested and
// RequestClose may be called from any thread.
namespace platform {

// Installs the handlers and starts the watcher; SDL then leaves the two
// signals to us. True when installed (a second call does nothing).
bool InstallCloseSignals();
// Gives the earlier actions back, stops the watcher and forgets the request.
void RemoveCloseSignals();

// True once a close was asked for.
bool CloseRequested();
// Asks for a close as a signal does (without the second-signal exit).
void RequestClose();

}  // namespace platform
