#pragma once
// Program entry: one instance, the install folder, start-up, the main loop and
// the crash path.
#include <functional>
#include <string>

class CDIBBaseScreen;

struct AppOptions {
    // Runtime folder of the single-instance lock; empty for the default.
    std::string lockFolder;
    // Run inside the frame's catch-all before each frame (tests make frames fail).
    std::function<void()> frameHook;
    // Run once after start-up, before the loop (tests stand in for a running game).
    std::function<void()> startHook;
    // Install the fatal-signal handler (the program does; in-process tests may not).
    bool installCrashHandler = true;
};

// The whole program: 0 when another instance runs, -1 when there is no display
// or start-up or a frame fails, else the quit message's exit value (also after
// SIGTERM or SIGINT, which close the game through the normal shut-down).
int AppMain(const AppOptions& options);

bool InitApplication();
// Deletes the main window object and gives up the single-instance lock; a second
// call does nothing.
void ReleaseApplication();

// The operating-system code (this platform counts as the newest family).
int GetOSVersionCode();

// Appends '\\' to a non-empty path whose last character (Shift-JIS aware) is not
// a backslash.
void AddPathDelimiter(std::string& path);

// The install folder: the registry stand-in's "InstPath", else the current
// folder; with its delimiter (Shift-JIS).
std::string FindInstallPath();
// True when the last FindInstallPath took the folder from the registry stand-in.
bool InstallPathFromRegistry();

// Reads every game screen's layout from its definition file, in the game's
// order (GetStartGameScreen does it first).
void SetupGameScreens();
// The first screen, or null when there is none.
CDIBBaseScreen* GetStartGameScreen();

// The seed the start-up gives the random generator for the local time now.
unsigned StartupSeed();
