#pragma once
// The application window and the one owner of the engine's services.
// The layers below the shell reach them through the Services interface, which
// the window installs for itself while it exists; the shell reaches the window
// through gpMainWindow.
//
// Tests may construct a CMainWindow without calling Create and set only the
// services they need; every user of a service checks it for null.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/Services.h"
#include "platform/Display.h"
#include "platform/MessageBox.h"
#include "shell/CAppBaseWindow.h"

class CDIBMovieMaker;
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
class Presenter;
class SoundDevice;
}  // namespace platform

class CMainWindow : public CAppBaseWindow, public Services {
public:
    // Installs the object as the program's services (GetServices) until it is
    // deleted.
    CMainWindow();
    ~CMainWindow() override;

    // Creates every service in order, starts the game and shows the window.
    bool Create();
    // The sound device and the effect, music and voice players, set up from the
    // settings record (mpSaveData first). A null `device` opens the system's
    // output; when there is none the players stay silent. False when a player
    // cannot be made.
    bool CreateSoundPlayers(std::unique_ptr<platform::SoundDevice> device);
    // The full-screen movie player on the sound device made before (none: the
    // movies play without sound). False when it cannot be made.
    bool CreateVideoPlayer();

    // ---- Services ----
    CFileJoin* GetFileJoin(int source) const override
    {
        return (source >= 0 && source < game::kDataSourceCount) ? mpFileJoin[source] : nullptr;
    }
    CSaveData* GetSaveData() const override { return mpSaveData; }
    CSpriteCache* GetSpriteCache() const override { return mpSpriteCache; }
    CDIBDirtyRgn* GetDirtyRgn() const override { return mpDirtyRgn; }
    CInput* GetInput() const override { return mpInput; }
    CSEBuffer* GetSEBuffer() const override { return mpSEBuffer; }
    CBGMBuffer* GetBGMBuffer() const override { return mpBGMBuffer; }
    CVoiceBuffer* GetVoiceBuffer() const override { return mpVoiceBuffer; }
    CVideoPlayer* GetVideoPlayer() const override { return mpVideoPlayer; }
    void ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                      bool keep) override;
    void ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count) override;
    bool IsScreenChanging() const override;
    bool IsFullScreen() const override { return mbFullScreen != 0; }
    void SendScreenMode(int32_t mode) override;
    void ChangeCursor(int slot) override;
    bool SetCursorList(int slot, const char* fileName) override;
    bool SetCursorList(int slot, int tableIndex) override;
    void ResetLossTime() override;
    void PlaySysSE(int index) override;
    void PostQuit() override;
    bool IsNoneEffect() const override { return mbNoneEffect != 0; }
    bool IsD3D() const override { return mbD3D != 0; }
    void* FindDebugExport(const char* symbol) const override;

    void PauseGame(bool pause);
    void EndGame();
    void StartGame();
    // The debug companion: loaded at the end of Create (ZRDInitialize receives
    // the window's number when "DebugWndAttach" is set, else 0), released first
    // when the window is destroyed.
    void LoadDebugLib();
    void ReleaseDebugLib();

    // The frame routine, run by the main loop after each message pass.
    void OnIdle();

    void ReadSystemIni();
    // Stops at the first key that cannot be written; false then.
    bool WriteSystemIni();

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

    // ---------------------------------------------------------------------
    // Frame loop, presentation, display modes, cursors (CMainWindowFrame.cpp, CMainWindowDisplay.cpp)
    // Create calls: InitDirect3D (with mbD3D), creates mpDirtyRgn and mpInput,
    // InitCursorList and ChangeScreenMode(1) for full screen;
    // OnDestroy calls ReleaseFrame. ShowBox leaves full screen through
    // LeaveFullScreenForBox / RestoreAfterBox below.
    // ---------------------------------------------------------------------
    intptr_t WndProc(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnActivate(uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnActivateApp(uintptr_t wParam, intptr_t lParam) override;
    intptr_t OnPaint(uintptr_t wParam) override;
    intptr_t OnEraseBkGnd(uintptr_t wParam) override;
    intptr_t OnSetCursor(uintptr_t wParam, intptr_t lParam) override;
    void ChangeActivate(bool active);
    // Makes the renderer presenter; on failure the rectangle path is used (mbD3D cleared).
    int32_t InitDirect3D();
    // Frees the presenter and the cursors read from files.
    void ReleaseFrame();

    intptr_t ChangeScreenMode(int32_t mode);
    int32_t SetDisplayMode(int32_t mode, bool skip);
    bool ResetDevice(bool windowed);
    // Task bar and other programs' windows: the window manager keeps them (no-ops).
    void ShowTaskWindow(bool show);
    void ShowBaseBar(bool show);
    // Looks up the 800 x 600 full-screen mode (mFullScreenMode); false when none.
    bool FindFullScreenMode();

    // A system cursor (systemId != 0) or a cursor file of the DATA source; null on failure.
    platform::Cursor* ReadCursor(const char* name, uint32_t systemId);
    // Every slot the system arrow, current slot 0.
    void InitCursorList();

    struct CursorSlot {
        platform::Cursor* hCursor = nullptr;  // null = none
        uint8_t bSystem = 0;
        uint32_t nId = 0;
        char szName[64] = {};
    };
    CursorSlot mCursorSlot[kCursorSlots];
    std::vector<std::shared_ptr<platform::Cursor>> mCursorStore;  // cursors read from files
    std::shared_ptr<platform::Presenter> mpPresenter;              // made on first use when null
    platform::DisplayMode mFullScreenMode;
    uint8_t mbHaveFullScreenMode = 0;
    uint8_t mbRepaintAll = 0;  // a repaint was asked for between frames (renderer path)
    uint8_t mbMovieShown = 0;  // the last frame presented the full-screen movie

protected:
    void ShowErrorBox(const std::string& text) override;

    // The steps of a frame that reach other services; tests override them.
    virtual bool IsMoviePlaying();
    virtual void MovePlayers(int32_t ms);
    virtual void PausePlayers(bool pause);
    virtual void MoveFlow();
    virtual void DrawFlow();
    virtual void DrawMovie(platform::Presenter* target);
    // How long a frame of the full-screen movie may wait for the next picture.
    virtual int32_t MovieWaitMs();
    // Blocks until a message comes or ms have passed.
    virtual void FrameWait(uint32_t ms);

private:
    void FramePresent(bool movie);
    void PresentMovie(platform::Presenter* target);
    platform::Presenter* GetPresenter();
    void SendSelf(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void DropUnusedCursors();

public:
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
    // Makes the movie sprites the cache hands out; made with the window, the
    // cache is given it when made.
    std::unique_ptr<CDIBMovieMaker> mpMovieMaker;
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

    std::unique_ptr<platform::Library> mpDebugLib;
};

// The one main window object; null before creation and after deletion.
extern CMainWindow* gpMainWindow;
