#include "shell/AppMain.h"

#include <exception>
#include <new>

#include "platform/Clock.h"
#include "platform/CloseSignal.h"
#include "platform/CrashHandler.h"
#include "platform/FileIo.h"
#include "platform/MessageQueue.h"
#include "platform/SingleInstance.h"
#include "platform/Sjis.h"
#include "platform/Window.h"
#include "core/SjisText.h"
#include "shell/CMainWindow.h"
#include "shell/CRegCtrl.h"
#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "core/Random.h"
#include "core/Trace.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBOptionScreen.h"
#include "game/CDIBMesWnd.h"
#include "game/CDIBOmakeScreen.h"
#include "game/CDIBSaveLoadScreen.h"
#include "game/CDIBTitleScreen.h"
#include "game/ScreenOpeners.h"

namespace {

platform::SingleInstance* gMutex = nullptr;
bool gInstallFromRegistry = false;

// Signal handling lives as long as AppMain runs, whichever way it returns.
struct CloseSignals {
    CloseSignals() { platform::InstallCloseSignals(); }
    ~CloseSignals() { platform::RemoveCloseSignals(); }
};

}  // namespace

bool InstallPathFromRegistry() { return gInstallFromRegistry; }

int GetOSVersionCode()
{
    TRACE("GetOSVersionCode");
    return 512;
}

void AddPathDelimiter(std::string& path)
{
    TRACE("AddPathDelimiter");
    if (path.empty()) return;
    // Walk the characters so that a trail byte equal to '\\' is not taken for one.
    size_t i = 0, last = 0;
    while (i < path.size()) {
        last = i;
        auto c = static_cast<unsigned char>(path[i]);
        if (((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < path.size()) {
            auto t = static_cast<unsigned char>(path[i + 1]);
            if (t >= 0x40 && t <= 0xFC && t != 0x7F) {
                i += 2;
                continue;
            }
        }
        i += 1;
    }
    if (!(last == path.size() - 1 && path[last] == '\\')) path += '\\';
}

void SetupGameScreens()
{
    TRACE("SetupGameScreens");
    // The built-in layouts, overwritten once from each screen's definition file,
    // in this order: title, confirmation, options, save and load, extras, then
    // the message window. A missing file or row leaves the built-in values.
    CDIBTitleScreen::SetupStatic();
    CDIBConfScreen::SetupStatic();
    CDIBOptionScreen::SetupStatic();
    CDIBSaveLoadScreen::SetupStatic();
    CDIBOmakeScreen::SetupStatic();
    CDIBMesWnd::SetupStatic();
}

CDIBBaseScreen* GetStartGameScreen()
{
    TRACE("GetStartGameScreen");
    SetupGameScreens();
    // The game begins on the title with its opening; a title that cannot be
    // made has shown its box, and the window closes.
    const ScreenMakers& makers = GetScreenMakers();
    return makers.title ? makers.title(0) : nullptr;
}

std::string FindInstallPath()
{
    TRACE("FindInstallPath");
    std::string path;
    CRegCtrl reg(CRegCtrl::kCurrentUser, game::kRegistryFolder);
    gInstallFromRegistry = reg.GetString(game::kRegistryKey, game::kRegistryValue, path);
    if (!gInstallFromRegistry) path = platform::Utf8ToSjis(platform::CurrentDirectory());
    AddPathDelimiter(path);
    return path;
}

unsigned StartupSeed()
{
    platform::LocalTime t = platform::GetLocalTime();
    return keva::RandomSeedFromTime(t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

bool InitApplication()
{
    TRACE("InitApplication");
    GetOSVersionCode();

    SetInstallPath(FindInstallPath());

    keva::SeedRandom(StartupSeed());

    gpMainWindow = new (std::nothrow) CMainWindow();
    if (!gpMainWindow) return false;
    return gpMainWindow->Create();
}

void ReleaseApplication()
{
    TRACE("ReleaseApplication");
    if (gpMainWindow) {
        CMainWindow* w = gpMainWindow;
        gpMainWindow = nullptr;
        delete w;
    }
    if (gMutex) {
        delete gMutex;
        gMutex = nullptr;
    }
}

int AppMain(const AppOptions& options)
{
    // SIGTERM and SIGINT close the program from here on, boxes included.
    CloseSignals closeSignals;
    // Without a display nothing would be seen: say so instead of playing unseen.
    if (!platform::RequireDisplay("keva10")) {
        platform::Window::ShutdownVideo();
        return -1;
    }

    // One instance: a second start raises the first one's window and ends.
    gMutex = new (std::nothrow) platform::SingleInstance(game::kMutexName, options.lockFolder);
    if (gMutex && !gMutex->Acquire()) {
        if (gMutex->OtherRunning()) {
            gMutex->AskToRaise(game::kTitleUtf8);
            delete gMutex;
            gMutex = nullptr;
            return 0;
        }
        // The lock cannot be made at all: run without it.
    }

    if (!InitApplication()) {
        ReleaseApplication();
        platform::Window::ShutdownVideo();
        return -1;
    }
    // Tracing starts only now.
    TraceInit();
    if (options.installCrashHandler) {
        platform::InstallCrashHandler(platform::EnginePathToHost(GetInstallPath() + game::kCrashLogFile),
                                      TraceDumpToFd, 255);
    }

    if (options.startHook) options.startHook();

    // One message a pass, then a frame. Window handlers and the translation of
    // window-system events run inside the same catch-all as the frame.
    auto& queue = platform::MessageQueue::Instance();
    int exitCode = 0;
    bool closeAsked = false;
    for (;;) {
        try {
            // A close request (a signal) ends the game as a failure does: through
            // the normal shut-down, without the quit question.
            if (!closeAsked && platform::CloseRequested()) {
                closeAsked = true;
                if (gpMainWindow && gpMainWindow->GetHwnd()) gpMainWindow->PostQuit();
                else queue.PostQuit(0);
            }
            platform::Message m;
            bool got = queue.PeekOne(m);
            if (got) {
                if (m.message == platform::WM_QUIT) {
                    exitCode = static_cast<int>(static_cast<intptr_t>(m.wParam));
                    break;
                }
                if (m.window) queue.Dispatch(m);  // thread messages are dropped
            }
            if (options.frameHook) options.frameHook();
            if (gpMainWindow) gpMainWindow->OnIdle();
            // Without a screen flow the frame routine returns at once; wait for the
            // next message instead of spinning.
            if (!got && (!gpMainWindow || !gpMainWindow->mpRootFlow)) queue.WaitForMessage(30);
        } catch (...) {
            // A failed frame: crash log, box, clean-up without the settings.
            std::string folder = GetInstallPath();
            TraceDump(folder.c_str());
            if (options.installCrashHandler) platform::RemoveCrashHandler();
            if (gpMainWindow) gpMainWindow->ErrorMsg(Sj(msg::kUnexpectedError).c_str(), folder.c_str());
            ReleaseApplication();
            platform::Window::ShutdownVideo();
            return -1;
        }
    }

    TraceDump(nullptr);
    if (options.installCrashHandler) platform::RemoveCrashHandler();
    ReleaseApplication();
    platform::Window::ShutdownVideo();
    return exitCode;
}
