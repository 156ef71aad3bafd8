// Main window: creation and tear-down of the services, settings, error boxes,
// pause, closing.
#include "shell/CMainWindow.h"

#include <cstdio>

#include "framework/CDIBBaseScreen.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBMovieSprite.h"
#include "graphics/CSpriteCache.h"
#include "graphics/OVPARAM.h"
#include "media/CBGMBuffer.h"
#include "media/CDIBMovie.h"
#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "media/CVideoPlayer.h"
#include "media/CVoiceBuffer.h"
#include "platform/Clock.h"
#include "platform/Display.h"
#include "platform/FileIo.h"
#include "platform/Library.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/SoundDevice.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "shell/AppMain.h"
#include "framework/CInput.h"
#include "shell/CRootFlow.h"
#include "core/DebugCompanion.h"
#include "core/InstallPath.h"
#include "core/Trace.h"

using namespace platform;

// Brings the services up in dependency order, runs the first screen and takes everything down by
// one of two routes. Create reads the settings, data sources and save first, because the window,
// screen mode and players are set up from them. When a step makes it return false, what exists so
// far is left to the destructor. A normal end goes through OnClose and OnDestroy, which write the
// settings back before freeing; the destructor frees without writing. Both routes null the service
// pointers they delete, so the destructor can follow OnDestroy without deleting anything twice.
CMainWindow* gpMainWindow = nullptr;

namespace {

std::string IniHostPath() { return EnginePathToHost(GetIniPath()); }

// The settings file's number rule: decimal text, 0 when it is not a number.
int ReadIniInt(const char* section, const char* key, const char* def, bool* hadDigits = nullptr)
{
    std::string text = Profile::GetString(section, key, def, IniHostPath(), 256);
    return Profile::ParseInt(text, hadDigits);
}

bool WriteIniInt(const char* section, const char* key, int value)
{
    // The longest int, -2147483648, takes 11 characters and the terminator, so 16 bytes always
    // suffice.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    return Profile::WriteString(section, key, text, IniHostPath());
}

// Takes the pointer by reference so that the owner's member itself becomes null. A null pointer is
// accepted, which lets the teardowns run over services that were never made.
template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

// What both teardowns free after the music and voice players, in this order
// (the sound device after its effect player).
void DeleteDevices(CMainWindow& w)
{
    DeleteAndClear(w.mpSEBuffer);
    DeleteAndClear(w.mpDSound);
    DeleteAndClear(w.mpInput);
    DeleteAndClear(w.mpDirtyRgn);
    DeleteAndClear(w.mpSpriteCache);
    // The sources go last: the sprite cache, the input and the sound players were all initialised
    // with pointers taken from this array.
    for (CFileJoin*& source : w.mpFileJoin) DeleteAndClear(source);
}

}  // namespace

CMainWindow::CMainWindow() : mpMovieMaker(new (std::nothrow) CDIBMovieFactory())
{
    TRACE("CMainWindow::CMainWindow");
    InstallServices(this);
}

CMainWindow::~CMainWindow()
{
    TRACE("CMainWindow::~CMainWindow");
    // Reached with a live window only on the failure paths (failed start-up, a
    // failed frame): the window goes without its destroy handling, so nothing is
    // written back; the services still held are freed.
    if (mhWnd && Window::IsWindow(mhWnd)) {
        // Detaching has to come before Destroy. With the object still attached, the destroy
        // message would run OnDestroy, which saves the settings and posts the quit message.
        Window* w = ClsDetach();
        Window::Destroy(w);
    }
    ReleaseDebugLib();
    // After a normal close these pointers are already null and the deletes do nothing. After a
    // failed Create, those behind the failing step are null because they were never made.
    DeleteAndClear(mpRootFlow);
    DeleteAndClear(mpSaveData);
    DeleteAndClear(mpVideoPlayer);
    DeleteAndClear(mpVoiceBuffer);
    DeleteAndClear(mpBGMBuffer);
    DeleteDevices(*this);
    // Only this object's own entries are withdrawn; if another window object has been registered
    // since, its entries stay.
    if (gpMainWindow == this) gpMainWindow = nullptr;
    if (IsServicesInstalled(this)) InstallServices(nullptr);
}

bool CMainWindow::Create()
{
    TRACE("CMainWindow::Create");
    // No COM apartment on this platform.

    // Presentation choice, window position and the "System" keys.
    mbD3D = ReadIniInt("MainWindow", "d3d", GetOSVersionCode() == 512 ? "1" : "0") != 0;
    {
        Rect desk = Window::DesktopRect();
        // Centres the client area, not the outer frame: on a desktop 1920 wide starting at 0, a
        // client 800 wide would start at x = 560.
        int32_t x = desk.left + (desk.Width() - game::kClientWidth) / 2;
        int32_t y = desk.top + (desk.Height() - game::kClientHeight) / 2;
        std::string pos = Profile::GetString("MainWindow", "Pos", "", IniHostPath(), 256);
        size_t comma = pos.find(',');
        bool okX = false, okY = false;
        // The whole text is passed for x, which relies on ParseInt stopping at the comma: "120,45"
        // gives 120 here and 45 from the part after the comma. Without a comma okY stays false and
        // neither number is used.
        int px = Profile::ParseInt(pos, &okX);
        int py = comma == std::string::npos ? 0 : Profile::ParseInt(pos.substr(comma + 1), &okY);
        // A value that is not "x,y" leaves the window centred.
        if (okX && okY) {
            x = px;
            y = py;
        }
        // A place off every display (a display gone, a hand-edited or damaged
        // value up to the int limits) comes back where the title bar can be taken.
        KeepTitleBarOnDesktop(x, y, game::kClientWidth, Window::DesktopRects());
        // Provisional values: right and bottom are only corner plus client size. StoreWindowRect
        // replaces all four with the real outer rectangle once the window exists.
        mWindowRect[0] = x;
        mWindowRect[1] = y;
        mWindowRect[2] = x + game::kClientWidth;
        mWindowRect[3] = y + game::kClientHeight;
    }
    // Has to precede CreateSoundPlayers, which looks at mbSystemSE to decide whether the system
    // effects are read.
    ReadSystemIni();

    // The six data sources, in the game table's order.
    for (int i = 0; i < game::kDataSourceCount; ++i) {
        const game::DataSourceEntry& e = game::kDataSources[i];
        // Stored in the member before Initialize is tried, so a source that fails to open is still
        // freed by the destructor.
        mpFileJoin[i] = new (std::nothrow) CFileJoin();
        if (!mpFileJoin[i] || !mpFileJoin[i]->Initialize(GetInstallPath().c_str(), e.name, e.extension)) {
            // The box names only the source: say where it was looked for.
            std::fprintf(stderr, "keva10: no data source %s (a folder or an archive) in %s (%s %s)\n", e.name,
                         EnginePathToHost(GetInstallPath()).c_str(),
                         InstallPathFromRegistry() ? "InstPath in" : "the current folder, as no InstPath is in",
                         Registry(game::kRegistryFolder).FilePath().c_str());
            ErrorMsg(Sj(msg::kFileJoinFailed).c_str(), e.name);
            // No window yet: the close request is a thread message, dropped by the loop.
            MessageQueue::Instance().Post(mhWnd, WM_CLOSE, 0, 0);
            return false;
        }
    }

    // The game state, with the settings save (its result is not looked at).
    mpSaveData = new (std::nothrow) CSaveData();
    if (!mpSaveData) return false;
    mpSaveData->Initialize();

    // Screen mode, corrected in the settings record. Full screen is always
    // possible here: without an 800 x 600 mode the desktop is covered and the
    // picture scaled into it.
    ConfigRecord& config = mpSaveData->mConfig;
    if (!mbD3D) {
        DisplayMode current;
        if (!GetDisplay().GetCurrentMode(current)) return false;
        // The limits are strict: 850 x 650 at 16 bits is the smallest desktop that allows a
        // window, and 800 x 600 does not.
        const bool windowPossible = current.width > 849 && current.height > 649 && current.bitsPerPixel > 15;
        FindFullScreenMode();
        // config refers to the record inside mpSaveData, so this correction is also what
        // SaveConfig works from at the end.
        if (config.nScreenMode == 0 && !windowPossible) config.nScreenMode = 1;
    }
    const bool fullScreen = config.nScreenMode == 1;

    // The window.
    if (!CreateWnd(game::Title().c_str(), game::kWindowClass, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                                                  WS_CLIPCHILDREN,
                   mWindowRect[0], mWindowRect[1], game::kClientWidth, game::kClientHeight, nullptr, nullptr, 107, 107))
        return false;
    mhWnd->SetClientSize(game::kClientWidth, game::kClientHeight);
    // CreateWnd places the client area, while the Pos setting is written from the outer rectangle,
    // so the corner is set again in outer terms after the size is fixed.
    mhWnd->MoveOuterTo(mWindowRect[0], mWindowRect[1]);
    StoreWindowRect();

    // The renderer presenter (falls back to the window surface).
    if (mbD3D) InitDirect3D();

    mpSpriteCache = new (std::nothrow) CSpriteCache();
    if (!mpSpriteCache || !mpSpriteCache->Initialize(mpFileJoin[game::MGD], mpMovieMaker.get())) return false;
    mpDirtyRgn = new (std::nothrow) CDIBDirtyRgn();
    if (!mpDirtyRgn || !mpDirtyRgn->Initialize()) return false;
    mpInput = new (std::nothrow) CInput();
    if (!mpInput || !mpInput->Initialize(mhWnd, mpFileJoin[game::DATA])) return false;
    if (!CreateSoundPlayers(nullptr)) return false;
    if (!CreateVideoPlayer()) return false;

    // Every cursor slot the system arrow, slot 0 current.
    InitCursorList();
    if (fullScreen) ChangeScreenMode(1);

    // The first screen.
    StartGame();
    // StartGame returns no result. If it found no first screen, Create still returns true, and the
    // WM_CLOSE posted there ends the program from the message loop.
    mhWnd->Show();
    // The debug companion.
    mbDebugWndAttach = ReadIniInt("MainWindow", "DebugWndAttach", "0") != 0;
    LoadDebugLib();
    return true;
}

bool CMainWindow::CreateSoundPlayers(std::unique_ptr<SoundDevice> device)
{
    TRACE("CMainWindow::CreateSoundPlayers");
    if (!mpSaveData) return false;
    const ConfigRecord& config = mpSaveData->mConfig;
    // No sound device: the players stay silent.
    mpDSound = new (std::nothrow) CDSound();
    const bool opened = mpDSound && (device ? mpDSound->InitializeWithDevice(this, std::move(device), 44100, 2, 16)
                                            : mpDSound->Initialize(this, 44100, 2, 16));
    if (mpDSound && !opened) {
        // From here on a null mpDSound stands for "no sound": the effect, music, voice and movie
        // players are all initialised with it, and this is not a failure.
        delete mpDSound;
        mpDSound = nullptr;
    }
    mpSEBuffer = new (std::nothrow) CSEBuffer();
    if (!mpSEBuffer || !mpSEBuffer->Initialize(mpDSound, mpFileJoin[game::SE])) return false;
    // Mute and volume are set independently, so a player switched off in the settings still
    // receives its stored volume.
    if (!config.bSE) mpSEBuffer->SetMute(true);
    mpSEBuffer->SetVolume(config.nSEVolume);
    if (mbSystemSE) {
        // A handle of 0 means no effect. With SystemSE off the loop is skipped and the handles
        // keep their initial 0, which PlaySysSE treats as silence.
        for (int i = 0; i < 3; ++i)
            mnSysSE[i] = game::kSystemSE[i][0] ? mpSEBuffer->Read(game::kSystemSE[i]) : 0;
    }
    mpBGMBuffer = new (std::nothrow) CBGMBuffer();
    if (!mpBGMBuffer || !mpBGMBuffer->Initialize(mpDSound, mpFileJoin[game::BGM])) return false;
    if (!config.bBGM) mpBGMBuffer->SetMute(true);
    mpBGMBuffer->SetVolume(config.nBGMVolume);
    mpVoiceBuffer = new (std::nothrow) CVoiceBuffer();
    if (!mpVoiceBuffer || !mpVoiceBuffer->Initialize(mpDSound, mpFileJoin[game::VOICE])) return false;
    if (!config.bVoice) mpVoiceBuffer->SetMute(true);
    mpVoiceBuffer->SetVolume(config.nVoiceVolume);
    return true;
}

bool CMainWindow::CreateVideoPlayer()
{
    TRACE("CMainWindow::CreateVideoPlayer");
    mpVideoPlayer = new (std::nothrow) CVideoPlayer();
    return mpVideoPlayer && mpVideoPlayer->Initialize(mpDSound);
}

void CMainWindow::StartGame()
{
    TRACE("CMainWindow::StartGame");
    mpRootFlow = new (std::nothrow) CRootFlow();
    CDIBBaseScreen* first = nullptr;
    if (mpRootFlow && mpRootFlow->Initialize()) first = GetStartGameScreen();
    if (first) {
        OVPARAM effect;
        effect.Clear();
        first->GetCallEffectParam(&effect);
        // A first screen that asks for no effect gets a plain OV_BLT with a time of 1 instead, so
        // ChangeScreen is never started from here with OV_NONE.
        if (effect.nEffect == OV_NONE) {
            effect.nEffect = OV_BLT;
            effect.time.nTime = 1;
        }
        mpRootFlow->ChangeScreen(&effect, nullptr, nullptr, first, false);
    }
    if (!mpRootFlow || !first) {
        // Nothing to show: end through the normal shut-down, without the question.
        mbForceClose = 1;
        if (mhWnd) mhWnd->Post(WM_CLOSE);
        return;
    }
    // Reached only with a first screen handed to the flow. The frame clock is taken after the
    // set-up, so loading time does not count towards the first frame.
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
    // Missing digits and values below 1 both fall back to 1: "3" gives 3, while "0", "-2" and
    // "abc" give 1.
    mnFrameSpeed = (digits && speed >= 1) ? speed : 1;
    mbAltAndEnter = ReadIniInt("System", "AltAndEnter", "0") != 0;
    mbSystemSE = ReadIniInt("System", "SystemSE", "1") != 0;
    mbNonePause = ReadIniInt("System", "NonePause", "0") != 0;
    gbBGMSmallVolume = ReadIniInt("System", "BGMSmallVolume", "0") != 0;
    gbAlphaFlip = ReadIniInt("System", "AlphaFlip", "0") != 0;
}

bool CMainWindow::WriteSystemIni()
{
    TRACE("CMainWindow::WriteSystemIni");
    // Writes the same keys that ReadSystemIni reads, so a key added there needs its line here too.
    // Keys ahead of one that fails have already been written.
    return WriteIniInt("System", "NoneEffect", mbNoneEffect) &&
           WriteIniInt("System", "FrameSpeed", mnFrameSpeed >= 1 ? mnFrameSpeed : 1) &&
           WriteIniInt("System", "AltAndEnter", mbAltAndEnter) && WriteIniInt("System", "SystemSE", mbSystemSE) &&
           WriteIniInt("System", "NonePause", mbNonePause) &&
           WriteIniInt("System", "BGMSmallVolume", gbBGMSmallVolume ? 1 : 0) &&
           WriteIniInt("System", "AlphaFlip", gbAlphaFlip ? 1 : 0);
}

bool CMainWindow::LeaveFullScreenForBox()
{
    TRACE("CMainWindow::LeaveFullScreenForBox");
    if (!mbFullScreen || !mhWnd) return false;
    // Sent, not posted: the mode change has to be finished before the window is minimised and the
    // box appears.
    mhWnd->Send(WM_CHANGESCREENMODE, 0, 0);
    mhWnd->Minimize();
    mbMinimizedByDeactivate = 1;
    return true;
}

void CMainWindow::RestoreAfterBox(bool left)
{
    TRACE("CMainWindow::RestoreAfterBox");
    // Only brings the window back from its minimised state; the return to full screen is left to
    // the activation handling.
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

void CMainWindow::ShowErrorBox(const std::string& text) { ShowBox(text, BoxIcon::kError, BoxButtons::kOk); }

void CMainWindow::PlaySysSE(int index)
{
    TRACE("CMainWindow::PlaySysSE");
    // The zero test covers effects switched off, slots without a name and the time after OnDestroy
    // has cleared the handles.
    if (index < 0 || index > 2 || mnSysSE[index] == 0 || !mpSEBuffer) return;
    mpSEBuffer->Play(mnSysSE[index], 0, false);
}

// Pauses are counted, so nested callers do not resume each other's pause. Two pauses and two
// resumes take the count through 1, 2, 1, 0, and only the first and last calls reach the players.
// Each true needs its matching false.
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
    if (mpVideoPlayer) mpVideoPlayer->SetPause(pause);
    mbPause = pause;
    // Restarts the frame clock on both edges, so the time spent paused is not taken for one long
    // frame.
    mnFrameStart = NowMs();
}

void CMainWindow::EndGame()
{
    TRACE("CMainWindow::EndGame");
    // The member is cleared before the delete, so anything the flow's destruction calls back into,
    // such as ChangeScreen or IsScreenChanging, finds no flow instead of a half-destroyed one.
    CRootFlow* flow = mpRootFlow;
    mpRootFlow = nullptr;
    delete flow;
}

void CMainWindow::PostQuit()
{
    TRACE("CMainWindow::PostQuit");
    mbForceClose = 1;
    // Posted so that the caller, which may be a screen of the flow, returns before the window and
    // the flow are destroyed. OnClose then skips the question because of mbForceClose.
    if (mhWnd) mhWnd->Post(WM_CLOSE);
}

void CMainWindow::ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm,
                               CDIBBaseScreen* next, bool keep)
{
    // Ownership of next passes in with the call. Without a flow the screen is deleted here, so the
    // caller must not touch it afterwards in either case.
    if (mpRootFlow) mpRootFlow->ChangeScreen(effect, second, bgm, next, keep);
    else delete next;
}

void CMainWindow::ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count)
{
    if (mpRootFlow) mpRootFlow->ReturnScreen(effect, second, bgm, count);
}

bool CMainWindow::IsScreenChanging() const { return mpRootFlow && mpRootFlow->IsChanging(); }

// Folds the mode to two values: 1 is full screen, and anything else is sent as 0, windowed.
void CMainWindow::SendScreenMode(int32_t mode) { SendSelf(WM_CHANGESCREENMODE, mode == 1 ? 1 : 0, 0); }

void CMainWindow::LoadDebugLib()
{
    TRACE("CMainWindow::LoadDebugLib");
    if (mpDebugLib) return;
    mpDebugLib = debugcompanion::Load((mbDebugWndAttach && mhWnd) ? mhWnd->Id() : 0);
}

void CMainWindow::ReleaseDebugLib()
{
    TRACE("CMainWindow::ReleaseDebugLib");
    // Runs from OnDestroy and again from the destructor, so mpDebugLib may already be empty here.
    debugcompanion::Release(mpDebugLib);
}

void* CMainWindow::FindDebugExport(const char* symbol) const
{
    return mpDebugLib ? mpDebugLib->Find(symbol) : nullptr;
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
        // The game stands still while the question is open. A "no" undoes both steps and returns 0
        // without the base handler, which keeps the window. A "yes" leaves the pause in force,
        // since the flow is deleted next.
        PauseGame(true);
        bool left = LeaveFullScreenForBox();
        int answer = ShowMessageBox(Sj(msg::kQuitQuestion), game::Title(), BoxIcon::kQuestion, BoxButtons::kYesNo);
        if (answer != kBoxYes) {
            RestoreAfterBox(left);
            PauseGame(false);
            return 0;
        }
        // With the flow gone HasCurrentScreen is false, so a further WM_CLOSE does not ask again.
        EndGame();
    }
    return CAppBaseWindow::OnClose();
}

intptr_t CMainWindow::OnDestroy()
{
    TRACE("CMainWindow::OnDestroy");
    // The debug companion first.
    ReleaseDebugLib();
    // The flow goes while the save, the players and the sprite cache still exist, because its
    // screens reach them through Services.
    EndGame();
    // Settings. A file that cannot be written keeps its old contents, and the
    // player is told once.
    char pos[32];
    // Two ints of up to 11 characters, the comma and the terminator need 24 bytes at most.
    std::snprintf(pos, sizeof(pos), "%d,%d", mWindowRect[0], mWindowRect[1]);
    // If Pos cannot be written, the || skips WriteSystemIni, so one failure leads to one message.
    if (!Profile::WriteString("MainWindow", "Pos", pos, IniHostPath()) || !WriteSystemIni())
        ErrorWrite("CMainWindow", GetIniPath().c_str());
    // No menu.
    // The settings save.
    if (mpSaveData) mpSaveData->SaveConfig();
    // Services, each pointer cleared.
    DeleteAndClear(mpSaveData);
    // The movie, voice and music players were initialised with mpDSound and must be gone before
    // DeleteDevices frees it.
    DeleteAndClear(mpVideoPlayer);
    DeleteAndClear(mpVoiceBuffer);
    DeleteAndClear(mpBGMBuffer);
    // The handles belong to mpSEBuffer and are given back before DeleteDevices deletes it; they
    // are zeroed even when there is no player.
    for (int32_t& handle : mnSysSE) {
        if (handle != 0 && mpSEBuffer) mpSEBuffer->Free(handle);
        handle = 0;
    }
    DeleteDevices(*this);
    // Cursor slots cleared, the presenter released.
    ReleaseFrame();
    MessageQueue::Instance().PostQuit(0);
    return CAppBaseWindow::OnDestroy();
}

intptr_t CMainWindow::OnMove(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnMove");
    // Full-screen and minimised positions are ignored, so mWindowRect keeps the last windowed
    // place, which OnDestroy saves as Pos.
    if (!mbFullScreen && mhWnd && !mhWnd->IsMinimized()) StoreWindowRect();
    return CAppBaseWindow::OnMove(wParam, lParam);
}

intptr_t CMainWindow::OnSysCommand(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnSysCommand");
    // The low four bits of a system command are used by the system itself and are masked off:
    // 0xF142 still matches SC_SCREENSAVE, 0xF140. Returning 0 without passing it on keeps the
    // screen saver from starting.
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
    // The casts to int16_t restore the sign: a high word of 0xFF88 is a wheel turn of -120, not
    // 65416, and coordinates are negative on a display left of or above the main one.
    if (mpInput)
        mpInput->OnMouseWheel(LoWord(wParam), static_cast<int16_t>(HiWord(wParam)),
                              static_cast<int16_t>(LoWord(static_cast<uintptr_t>(lParam))),
                              static_cast<int16_t>(HiWord(static_cast<uintptr_t>(lParam))));
    return CAppBaseWindow::OnMouseWheel(wParam, lParam);
}
