// Main window: creation and tear-down of the services, settings, error boxes,
// pause, closing.
#include "shell/CMainWindow.h"

#include <cstdarg>
#include <cstdio>

#include "media/CBGMBuffer.h"
#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "graphics/CSpriteCache.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/Library.h"
#include "platform/Profile.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "shell/AppMain.h"
#include "shell/CRootFlow.h"
#include "shell/DebugCompanion.h"
#include "shell/Trace.h"

using namespace platform;

CMainWindow* gpMainWindow = nullptr;
bool gbBGMSmallVolume = false;
bool gbAlphaFlip = true;

namespace {

constexpr int kMessageBytes = 1024;

std::string IniHostPath() { return EnginePathToHost(GetIniPath()); }

// The settings file's number rule: decimal text, 0 when it is not a number.
int ReadIniInt(const char* section, const char* key, const char* def, bool* hadDigits = nullptr)
{
    std::string text = Profile::GetString(section, key, def, IniHostPath(), 256);
    return Profile::ParseInt(text, hadDigits);
}

void WriteIniInt(const char* section, const char* key, int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    Profile::WriteString(section, key, text, IniHostPath());
}

}  // namespace

CMainWindow::CMainWindow(void* instance) : CAppBaseWindow(instance)
{
    TRACE("CMainWindow::CMainWindow");
}

CMainWindow::~CMainWindow()
{
    TRACE("CMainWindow::~CMainWindow");
    // Reached with a live window only on the failure paths (failed start-up, a
    // failed frame): the window goes without its destroy handling, so nothing is
    // written back; the services still held are freed.
    if (mhWnd && Window::IsWindow(mhWnd)) {
        Window* w = ClsDetach();
        Window::Destroy(w);
    }
    debugcompanion::Release(this);
    // screen flow: deleted here once CRootFlow lands.
    delete mpSaveData;
    mpSaveData = nullptr;
    delete mpVoiceBuffer;
    mpVoiceBuffer = nullptr;
    delete mpBGMBuffer;
    mpBGMBuffer = nullptr;
    delete mpSEBuffer;
    mpSEBuffer = nullptr;
    delete mpDSound;
    mpDSound = nullptr;
    delete mpSpriteCache;
    mpSpriteCache = nullptr;
    for (CFileJoin*& source : mpFileJoin) {
        delete source;
        source = nullptr;
    }
    if (gpMainWindow == this) gpMainWindow = nullptr;
}

bool CMainWindow::Create()
{
    TRACE("CMainWindow::Create");
    // 1. No COM apartment on this platform.

    // 2. Presentation choice, window position and the "System" keys.
    mbD3D = ReadIniInt("MainWindow", "d3d", GetOSVersionCode() == 512 ? "1" : "0") != 0;
    {
        Rect desk = Window::DesktopRect();
        int32_t x = desk.left + (desk.Width() - game::kClientWidth) / 2;
        int32_t y = desk.top + (desk.Height() - game::kClientHeight) / 2;
        std::string pos = Profile::GetString("MainWindow", "Pos", "", IniHostPath(), 256);
        size_t comma = pos.find(',');
        bool okX = false, okY = false;
        int px = Profile::ParseInt(pos, &okX);
        int py = comma == std::string::npos ? 0 : Profile::ParseInt(pos.substr(comma + 1), &okY);
        // A value that is not "x,y" leaves the window centred.
        if (okX && okY) {
            x = px;
            y = py;
        }
        mWindowRect[0] = x;
        mWindowRect[1] = y;
        mWindowRect[2] = x + game::kClientWidth;
        mWindowRect[3] = y + game::kClientHeight;
    }
    ReadSystemIni();

    // 3. data sources: the six CFileJoin sources are created here (box
    //    msg::kFileJoinFailed, post WM_CLOSE, return false on a failure).
    // 4. game state: CSaveData is created and initialised here.
    // 5. screen mode: chosen here from d3d, the display and the settings record.

    // 6. The window.
    if (!CreateWnd(game::Title().c_str(), game::kWindowClass, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                                                  WS_CLIPCHILDREN,
                   mWindowRect[0], mWindowRect[1], game::kClientWidth, game::kClientHeight, nullptr, nullptr, 107, 107))
        return false;
    mhWnd->SetClientSize(game::kClientWidth, game::kClientHeight);
    mhWnd->MoveOuterTo(mWindowRect[0], mWindowRect[1]);
    StoreWindowRect();

    // 7. Direct presentation device: created here when mbD3D is set.
    // 8. sprite cache over the MGD source.
    // 9. dirty-region manager with the 800 x 600 present image.
    // 10. input poller over the window and the DATA source.
    // 11. sound device (44100 Hz, 2 channels, 16 bits); silent when it fails.
    // 12. sound-effect player (mute, volume, system effects with SystemSE).
    // 13. music player (mute, volume).
    // 14. voice player (mute, volume).
    // 15. full-screen movie player.
    // 16. cursor slots: every slot the system arrow, then ChangeCursor(0).
    mnCursorIndex = 0;
    // 17. full screen when chosen.

    // 18. The first screen.
    StartGame();
    // 19.
    mhWnd->Show();
    // 20. The debug companion.
    mbDebugWndAttach = ReadIniInt("MainWindow", "DebugWndAttach", "0") != 0;
    debugcompanion::Load(this);
    return true;
}

void CMainWindow::StartGame()
{
    TRACE("CMainWindow::StartGame");
    // screen flow: created and initialised here, then GetStartGameScreen and the
    // first change of screen (effect 1 for 1 ms when the screen asks for none).
    CDIBBaseScreen* first = nullptr;
    if (mpRootFlow) first = GetStartGameScreen();
    if (!mpRootFlow || !first) {
        // Nothing to show: end through the normal shut-down, without the question.
        mbForceClose = 1;
        if (mhWnd) mhWnd->Post(WM_CLOSE);
        return;
    }
    mbRunning = 1;
    mnFrameStart = NowMs();
}

bool CMainWindow::HasCurrentScreen() const { return mpRootFlow && mpRootFlow->GetCurrentScreen(); }

void CMainWindow::ReadSystemIni()
{
    TRACE("CMainWindow::ReadSystemIni");
    mbNoneEffect = ReadIniInt("System", "NoneEffect", "0") != 0;
    bool digits = false;
    int speed = ReadIniInt("System", "FrameSpeed", "1", &digits);
    mnFrameSpeed = (digits && speed >= 1) ? speed : 1;
    mbAltAndEnter = ReadIniInt("System", "AltAndEnter", "0") != 0;
    mbSystemSE = ReadIniInt("System", "SystemSE", "1") != 0;
    mbNonePause = ReadIniInt("System", "NonePause", "0") != 0;
    gbBGMSmallVolume = ReadIniInt("System", "BGMSmallVolume", "0") != 0;
    gbAlphaFlip = ReadIniInt("System", "AlphaFlip", "0") != 0;
}

void CMainWindow::WriteSystemIni()
{
    TRACE("CMainWindow::WriteSystemIni");
    WriteIniInt("System", "NoneEffect", mbNoneEffect);
    WriteIniInt("System", "FrameSpeed", mnFrameSpeed >= 1 ? mnFrameSpeed : 1);
    WriteIniInt("System", "AltAndEnter", mbAltAndEnter);
    WriteIniInt("System", "SystemSE", mbSystemSE);
    WriteIniInt("System", "NonePause", mbNonePause);
    WriteIniInt("System", "BGMSmallVolume", gbBGMSmallVolume ? 1 : 0);
    WriteIniInt("System", "AlphaFlip", gbAlphaFlip ? 1 : 0);
}

bool CMainWindow::LeaveFullScreenForBox()
{
    TRACE("CMainWindow::LeaveFullScreenForBox");
    if (!mbFullScreen || !mhWnd) return false;
    mhWnd->Send(WM_CHANGESCREENMODE, 0, 0);
    mhWnd->Minimize();
    mbMinimizedByDeactivate = 1;
    return true;
}

void CMainWindow::RestoreAfterBox(bool left)
{
    TRACE("CMainWindow::RestoreAfterBox");
    if (left && mhWnd) mhWnd->Restore();
}

int CMainWindow::ShowBox(const std::string& text, BoxIcon icon, BoxButtons buttons)
{
    TRACE("CMainWindow::ShowBox");
    bool left = LeaveFullScreenForBox();
    int answer = ShowMessageBox(text, game::Title(), icon, buttons);
    RestoreAfterBox(left);
    return answer;
}

void CMainWindow::ErrorMsg(const char* format, ...)
{
    TRACE("CMainWindow::ErrorMsg");
    char text[kMessageBytes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format ? format : "", args);
    va_end(args);
    ShowBox(text, BoxIcon::kError, BoxButtons::kOk);
}

void CMainWindow::ErrorRead(const char* objectName, const char* fileName)
{
    TRACE("CMainWindow::ErrorRead");
    char text[kMessageBytes];
    std::snprintf(text, sizeof(text), Sj(msg::kErrorRead).c_str(), objectName ? objectName : "",
                  fileName ? fileName : "");
    ShowBox(text, BoxIcon::kError, BoxButtons::kOk);
}

void CMainWindow::ErrorMemory(const char* objectName, const char* memberName)
{
    TRACE("CMainWindow::ErrorMemory");
    char text[kMessageBytes];
    std::snprintf(text, sizeof(text), Sj(msg::kErrorMemory).c_str(), objectName ? objectName : "",
                  memberName ? memberName : "");
    ShowBox(text, BoxIcon::kError, BoxButtons::kOk);
}

void CMainWindow::ErrorETC(const char* objectName, const char* detail)
{
    TRACE("CMainWindow::ErrorETC");
    char text[kMessageBytes];
    std::snprintf(text, sizeof(text), Sj(msg::kErrorETC).c_str(), objectName ? objectName : "",
                  detail ? detail : "");
    ShowBox(text, BoxIcon::kError, BoxButtons::kOk);
}

void CMainWindow::PlaySysSE(int index)
{
    TRACE("CMainWindow::PlaySysSE");
    if (index < 0 || index > 2 || mnSysSE[index] == 0 || !mpSEBuffer) return;
    mpSEBuffer->Play(mnSysSE[index], 0, false);
}

void CMainWindow::PauseGame(bool pause)
{
    TRACE("CMainWindow::PauseGame");
    if (pause) {
        if (++mnPauseCount > 1) return;
    } else {
        if (--mnPauseCount > 0) return;
    }
    if (mpSEBuffer) mpSEBuffer->SetPause(pause);
    if (mpBGMBuffer) mpBGMBuffer->SetPause(pause);
    if (mpVoiceBuffer) mpVoiceBuffer->SetPause(pause);
    // movie player: paused here once CVideoPlayer lands.
    mbPause = pause;
    mnFrameStart = NowMs();
}

void CMainWindow::EndGame()
{
    TRACE("CMainWindow::EndGame");
    // screen flow: deleted here with all its screens once CRootFlow lands.
    mpRootFlow = nullptr;
}

void CMainWindow::PostQuit()
{
    TRACE("CMainWindow::PostQuit");
    mbForceClose = 1;
    if (mhWnd) mhWnd->Post(WM_CLOSE);
}

void CMainWindow::StoreWindowRect()
{
    TRACE("CMainWindow::StoreWindowRect");
    if (!mhWnd) return;
    Rect r = mhWnd->GetOuterRect();
    mWindowRect[0] = r.left;
    mWindowRect[1] = r.top;
    mWindowRect[2] = r.right;
    mWindowRect[3] = r.bottom;
}

intptr_t CMainWindow::OnClose()
{
    TRACE("CMainWindow::OnClose");
    if (!mbForceClose && HasCurrentScreen()) {
        PauseGame(true);
        bool left = LeaveFullScreenForBox();
        int answer = ShowMessageBox(Sj(msg::kQuitQuestion), game::Title(), BoxIcon::kQuestion, BoxButtons::kYesNo);
        if (answer != kBoxYes) {
            RestoreAfterBox(left);
            PauseGame(false);
            return 0;
        }
        EndGame();
    }
    return CAppBaseWindow::OnClose();
}

intptr_t CMainWindow::OnDestroy()
{
    TRACE("CMainWindow::OnDestroy");
    // 1. The debug companion first.
    debugcompanion::Release(this);
    // 2.
    EndGame();
    // 3. Settings.
    char pos[32];
    std::snprintf(pos, sizeof(pos), "%d,%d", mWindowRect[0], mWindowRect[1]);
    Profile::WriteString("MainWindow", "Pos", pos, IniHostPath());
    WriteSystemIni();
    // 4. No menu.
    // 5. The settings save.
    if (mpSaveData) mpSaveData->SaveConfig();
    // 6. Services, each pointer cleared.
    delete mpSaveData;
    mpSaveData = nullptr;
    // movie player: deleted here once CVideoPlayer lands.
    delete mpVoiceBuffer;
    mpVoiceBuffer = nullptr;
    delete mpBGMBuffer;
    mpBGMBuffer = nullptr;
    for (int32_t& handle : mnSysSE) {
        if (handle != 0 && mpSEBuffer) mpSEBuffer->Free(handle);
        handle = 0;
    }
    delete mpSEBuffer;
    mpSEBuffer = nullptr;
    delete mpDSound;
    mpDSound = nullptr;
    // input poller: deleted here once CInput lands.
    // dirty-region manager: deleted here once CDIBDirtyRgn lands.
    delete mpSpriteCache;
    mpSpriteCache = nullptr;
    for (CFileJoin*& source : mpFileJoin) {
        delete source;
        source = nullptr;
    }
    // 7. cursor slots: cleared here (the cursors are not destroyed).
    // 8. presentation device: released here.
    // 9.
    MessageQueue::Instance().PostQuit(0);
    return CAppBaseWindow::OnDestroy();
}

intptr_t CMainWindow::OnMove(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnMove");
    if (!mbFullScreen && mhWnd && !mhWnd->IsMinimized()) StoreWindowRect();
    return CAppBaseWindow::OnMove(wParam, lParam);
}

intptr_t CMainWindow::OnSysCommand(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnSysCommand");
    if ((wParam & 0xFFF0) == SC_SCREENSAVE) return 0;
    return CAppBaseWindow::OnSysCommand(wParam, lParam);
}

intptr_t CMainWindow::OnSysChar(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnSysChar");
    if (wParam == 13) return 0;  // Alt+Enter: no beep
    return CAppBaseWindow::OnSysChar(wParam, lParam);
}

intptr_t CMainWindow::OnMouseWheel(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnMouseWheel");
    // input poller: key flags LoWord(wParam), delta int16_t(HiWord(wParam)) and the
    // position (signed words of lParam) go to CInput::OnMouseWheel here.
    return CAppBaseWindow::OnMouseWheel(wParam, lParam);
}
