#pragma once
// The application window and the one owner of the engine's services.
// Every subsystem reaches the services through gpMainWindow.
//
// Tests may construct a CMainWindow without calling Create and set only the
// services they need; every user of a service checks it for null.
#include <cstdint>
#include <string>

#include "platform/MessageBox.h"
#include "shell/CAppBaseWindow.h"
#include "shell/GameConst.h"

class CFileJoin;
class CSpriteCache;
class CDIBDirtyRgn;
class CInput;
class CDSound;
class CSEBuffer;
class CBGMBuffer;
class CVoiceBuffer;
class CVideoPlayer;
class CSaveData;
class CRootFlow;
struct OVPARAM;

namespace platform {
class Cursor;
class Library;
}  // namespace platform

constexpr int kCursorSlots = 256;

class CMainWindow : public CAppBaseWindow {
public:
    explicit CMainWindow(void* instance = nullptr);
    ~CMainWindow() override;

    // Creates every service in order, starts the game and shows the window.
    bool Create();

    // Error boxes: game title caption, error icon, full screen left while shown.
    // All texts are Shift-JIS.
    void ErrorMsg(const char* format, ...);
    void ErrorRead(const char* objectName, const char* fileName);
    void ErrorMemory(const char* objectName, const char* memberName);
    void ErrorETC(const char* objectName, const char* detail);

    void PlaySysSE(int index);
    void ResetLossTime();
    void PauseGame(bool pause);
    void EndGame();
    void PostQuit();
    void StartGame();

    // The frame routine, run by the main loop after each message pass.
    void OnIdle();

    void ReadSystemIni();
    void WriteSystemIni();

    // Display modes and cursors.
    void ChangeCursor(int slot);
    bool SetCursorList(int slot, const char* fileName);

    // Window messages handled here (the rest of the overrides are in the
    // frame/display block below).
    intptr_t OnDestroy() override;
    intptr_t OnMove(uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnClose() override;
    intptr_t OnSysChar(uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnSysCommand(uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnMouseWheel(uintptr_t wParam, intptr_t lParam) override;

    // Shows a message box with the game title as caption (Shift-JIS text),
    // leaving full screen while it is shown. Returns the box's answer.
    int ShowBox(const std::string& text, platform::BoxIcon icon, platform::BoxButtons buttons);

    // True when the screen flow has a current screen (closing then asks first).
    virtual bool HasCurrentScreen() const;

    // Stores the outer window rectangle (while windowed).
    void StoreWindowRect();

    CFileJoin* GetFileJoin(int source) const { return (source >= 0 && source < game::kDataSourceCount) ? mpFileJoin[source] : nullptr; }

    // ---------------------------------------------------------------------
    // Frame loop, presentation, display modes, cursors (CMainWindowFrame.cpp, CMainWindowDisplay.cpp)
    // Declarations and fields of those two files go here: OnIdle, ResetLossTime,
    // the WndProc override (0x600 / 0x601 first, then CAppBaseWindow::WndProc),
    // OnActivate, OnActivateApp, OnPaint, OnEraseBkGnd, OnSetCursor,
    // ChangeScreenMode, ChangeActivate, InitDirect3D, the presenter and display.
    // Create calls, when they exist: InitDirect3D (with mbD3D), the cursor set-up
    // and ChangeScreenMode(1) for full screen; ShowBox leaves full screen through
    // LeaveFullScreenForBox / RestoreAfterBox below.
    // ---------------------------------------------------------------------

    // Leaves full screen for a box (window minimised, full screen comes back on
    // activation). True when full screen was left.
    bool LeaveFullScreenForBox();
    void RestoreAfterBox(bool left);

    // ---------------------------------------------------------------------

    // Services, in creation order.
    CFileJoin* mpFileJoin[game::kDataSourceCount] = {};
    CSaveData* mpSaveData = nullptr;
    CSpriteCache* mpSpriteCache = nullptr;
    CDIBDirtyRgn* mpDirtyRgn = nullptr;
    CInput* mpInput = nullptr;
    CDSound* mpDSound = nullptr;
    CSEBuffer* mpSEBuffer = nullptr;
    CBGMBuffer* mpBGMBuffer = nullptr;
    CVoiceBuffer* mpVoiceBuffer = nullptr;
    CVideoPlayer* mpVideoPlayer = nullptr;
    CRootFlow* mpRootFlow = nullptr;

    // Window and display state.
    uint8_t mbFullScreen = 0;
    int32_t mnDisplayMode = 255;
    uint8_t mbWindowActive = 0;
    uint8_t mbAppActive = 0;
    uint8_t mbMinimizedByDeactivate = 0;
    uint8_t mbDeactivated = 255;
    uint8_t mbLastActivation = 0;
    uint8_t mbRunning = 0;
    int32_t mWindowRect[4] = {0, 0, 0, 0};  // left, top, right, bottom (outer window)

    uint8_t mbForceClose = 0;
    int32_t mnFrameTime = 0;
    int32_t mnSysSE[3] = {0, 0, 0};
    uint8_t mbPause = 0;
    int32_t mnPauseCount = 0;
    uint32_t mnFrameStart = 0;
    int32_t mnLossTime = 0;

    int32_t mnCursorIndex = 0;

    // Settings from "Novel.ini".
    uint8_t mbNoneEffect = 0;
    int32_t mnFrameSpeed = 1;
    uint8_t mbAltAndEnter = 0;
    uint8_t mbSystemSE = 1;
    uint8_t mbNonePause = 0;
    uint8_t mbD3D = 0;
    uint8_t mbDebugWndAttach = 0;

    platform::Library* mpDebugLib = nullptr;
};

// The one main window object; null before creation and after deletion.
extern CMainWindow* gpMainWindow;

// Process-wide settings flags read by the music player and the dirty-region manager.
extern bool gbBGMSmallVolume;
extern bool gbAlphaFlip;  // 1 until the settings are read

// Install folder (Shift-JIS, ends with '\\' unless empty) and the settings-file path.
const std::string& GetInstallPath();
const std::string& GetIniPath();
void SetInstallPath(const std::string& path);  // also sets the settings path
