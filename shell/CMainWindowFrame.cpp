// Frame routine and presentation of the main window, activation and painting.
#include <algorithm>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVideoPlayer.h"
#include "media/CVoiceBuffer.h"
#include "platform/Clock.h"
#include "platform/Cursor.h"
#include "platform/MessageQueue.h"
#include "platform/Presenter.h"
#include "scenario/CSaveData.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "core/Trace.h"

namespace {

constexpr int32_t kFrameMs = 30;
constexpr int32_t kMaxLossMs = 30;
constexpr uint32_t kLostDeviceSleepMs = 100;

const KEYTBL kAltHeld[] = {{VK_LMENU, 2}, {VK_RMENU, 2}, {0, 0}};
const KEYTBL kEnterPressed[] = {{VK_RETURN, 1}, {0, 0}};

}  // namespace

void CMainWindow::OnIdle()
{
    TRACE("CMainWindow::OnIdle");
    if (!mpRootFlow) return;

    // Timing: a frame when 30 ms have passed (at once while the full-screen
    // movie plays); a late frame receives its lateness, at most 30 ms more.
    const bool movie = IsMoviePlaying();
    // Unsigned: the clock only goes forward, so a span past 2^31 ms is a very
    // long stall (one 60 ms frame), not a frame start in the future to wait for.
    const uint32_t elapsed = platform::NowMs() - mnFrameStart;
    if (elapsed >= uint32_t(kFrameMs)) {
        mnLossTime = int32_t(std::min<uint32_t>(elapsed - kFrameMs, kMaxLossMs));
    } else if (movie) {
        mnLossTime = 0;
    } else {
        // Not yet: block on the message queue for the rest of the period instead
        // of letting the loop spin; any message ends the wait.
        FrameWait(uint32_t(kFrameMs) - elapsed);
        return;
    }
    mnLossTime = std::min(mnLossTime, kMaxLossMs);
    mnFrameTime = kFrameMs + mnLossTime;
    mnFrameStart = platform::NowMs();
    platform::Cursor::Animate(mnFrameStart);

    if (!mbPause) {
        bool presentOnly = false;
        if (mpInput) {
            mpInput->Poll();
            if (mbAltAndEnter && mpInput->CheckKeyTbl(kAltHeld) && mpInput->CheckKeyTbl(kEnterPressed)) {
                SendSelf(platform::WM_CHANGESCREENMODE, mbFullScreen ? 0 : 1, 0);
                if (mpSaveData) mpSaveData->mConfig.nScreenMode = mbFullScreen ? 1 : 0;
                presentOnly = true;  // this frame moves and draws nothing
            }
        }
        if (!presentOnly) {
            if (mpDirtyRgn) mpDirtyRgn->Flip();
            MovePlayers(mnFrameTime);
            if (mbRunning) {
                MoveFlow();
                if (mbRunning && mpDirtyRgn) mpDirtyRgn->MakeRgnData();
            }
            DrawFlow();
        }
        FramePresent(movie);
        // Once the movie is gone the screens' picture comes back whole.
        if (mbMovieShown && !movie) {
            if (mpDirtyRgn) mpDirtyRgn->AddAll();
            mbRepaintAll = 1;
        }
        mbMovieShown = movie ? 1 : 0;
    }

    // Wait for the rest of the period on both presentation paths (no spin
    // between frames). The full-screen movie's frames follow its pictures: the
    // wait lasts until the next one is due (a message still ends it early).
    if (!movie) {
        const int32_t used = int32_t(platform::NowMs() - mnFrameStart);
        if (used < kFrameMs) FrameWait(uint32_t(kFrameMs - used));
    } else if (const int32_t wait = MovieWaitMs(); wait > 0) {
        FrameWait(uint32_t(wait));
    }
}

void CMainWindow::ResetLossTime()
{
    TRACE("CMainWindow::ResetLossTime");
    mnLossTime = 0;
    mnFrameStart = platform::NowMs();
}

platform::Presenter* CMainWindow::GetPresenter()
{
    if (!mpPresenter && mhWnd && platform::Window::IsWindow(mhWnd)) {
        if (mbD3D) InitDirect3D();
        if (!mpPresenter) mpPresenter = platform::Presenter::CreateRectPresenter(mhWnd);
    }
    return mpPresenter.get();
}

void CMainWindow::FramePresent(bool movie)
{
    TRACE("CMainWindow::FramePresent");
    platform::Presenter* target = GetPresenter();
    if (!target) return;
    if (!mbD3D) {
        // Rectangle path: only the changed regions.
        if (movie) PresentMovie(target);
        else if (mpDirtyRgn) mpDirtyRgn->BltDC(target);
        return;
    }
    // Renderer path: the whole picture.
    if (target->IsLost()) {
        platform::SleepMs(kLostDeviceSleepMs);
        if (!target->Recover()) return;
        if (mpDirtyRgn) mpDirtyRgn->AddAll();
        mbRepaintAll = 1;
    }
    if (movie) {
        PresentMovie(target);
    } else if (mpDirtyRgn) {
        // When nothing was added in this frame the present image is the picture
        // already shown (the screens only redraw what changed): skip the upload,
        // so an idle window costs next to nothing. Repaint requests add the
        // whole screen and so present again.
        const CDIBRegion* added = mpDirtyRgn->mpRgn[mpDirtyRgn->mnCurrent];
        if (added && added->IsEmpty() && !mbRepaintAll) return;
        mbRepaintAll = 0;
        mpDirtyRgn->AddAll();
        mpDirtyRgn->BltDC(target);
    }
}

void CMainWindow::PresentMovie(platform::Presenter* target)
{
    // A repaint asked for (or a device rebuilt) shows the movie's picture again.
    if (mbRepaintAll && mpVideoPlayer) mpVideoPlayer->Paint(target);
    mbRepaintAll = 0;
    DrawMovie(target);
}

int32_t CMainWindow::InitDirect3D()
{
    TRACE("CMainWindow::InitDirect3D");
    mpPresenter.reset();
    if (mhWnd) mpPresenter = platform::Presenter::CreateRendererPresenter(mhWnd);
    if (mpPresenter) return 0;
    // No renderer: present through the window surface instead.
    mbD3D = 0;
    return -1;
}

void CMainWindow::ReleaseFrame()
{
    TRACE("CMainWindow::ReleaseFrame");
    mpPresenter.reset();
    platform::Cursor::Set(platform::Cursor::System(platform::IDC_ARROW));
    for (CursorSlot& s : mCursorSlot) s = CursorSlot{};
    mCursorStore.clear();
}

// ---- the steps that reach the players and the screen flow ----

bool CMainWindow::IsMoviePlaying()
{
    TRACE("CMainWindow::IsMoviePlaying");
    return mpVideoPlayer && mpVideoPlayer->IsPlaying();
}

void CMainWindow::MovePlayers(int32_t ms)
{
    TRACE("CMainWindow::MovePlayers");
    // Sound effects, music, voice, the full-screen movie.
    if (mpSEBuffer) mpSEBuffer->Move(uint32_t(ms));
    if (mpBGMBuffer) mpBGMBuffer->Move(uint32_t(ms));
    if (mpVoiceBuffer) mpVoiceBuffer->Move(uint32_t(ms));
    if (mpVideoPlayer) mpVideoPlayer->Move(ms);
}

void CMainWindow::PausePlayers(bool pause)
{
    TRACE("CMainWindow::PausePlayers");
    // Activation order: the movie, music, sound effects, voice.
    if (mpVideoPlayer) mpVideoPlayer->SetPause(pause);
    if (mpBGMBuffer) mpBGMBuffer->SetPause(pause);
    if (mpSEBuffer) mpSEBuffer->SetPause(pause);
    if (mpVoiceBuffer) mpVoiceBuffer->SetPause(pause);
}

void CMainWindow::MoveFlow()
{
    TRACE("CMainWindow::MoveFlow");
    if (mpRootFlow) mpRootFlow->Move(mnFrameTime);
}

void CMainWindow::DrawFlow()
{
    TRACE("CMainWindow::DrawFlow");
    if (mpRootFlow && mpDirtyRgn) mpRootFlow->Draw(mpDirtyRgn->mpImage);
}

void CMainWindow::DrawMovie(platform::Presenter* target)
{
    TRACE("CMainWindow::DrawMovie");
    if (mpVideoPlayer) mpVideoPlayer->Draw(target);
}

int32_t CMainWindow::MovieWaitMs() { return mpVideoPlayer ? mpVideoPlayer->GetFrameWaitMs() : 0; }

void CMainWindow::FrameWait(uint32_t ms) { platform::MessageQueue::Instance().WaitForMessage(ms); }

// ---- painting and activation ----

intptr_t CMainWindow::OnPaint(uintptr_t wParam)
{
    TRACE("CMainWindow::OnPaint");
    if (IsMoviePlaying()) {
        // The movie's picture (while paused in grab mode, its end frame).
        if (mhWnd) mhWnd->Validate();
        if (mpVideoPlayer) mpVideoPlayer->Paint(GetPresenter());
        return 0;
    }
    if (!mpDirtyRgn) return CAppBaseWindow::OnPaint(wParam);
    if (mhWnd) mhWnd->Validate();
    if (platform::Presenter* target = GetPresenter()) mpDirtyRgn->BltDC(target);
    return 0;
}

intptr_t CMainWindow::OnEraseBkGnd(uintptr_t)
{
    TRACE("CMainWindow::OnEraseBkGnd");
    if (mpDirtyRgn) mpDirtyRgn->AddAll();
    mbRepaintAll = 1;
    return 0;
}

intptr_t CMainWindow::OnActivate(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnActivate");
    const intptr_t answer = CAppBaseWindow::OnActivate(wParam, lParam);
    const uint16_t state = platform::LoWord(wParam);
    const bool minimized = platform::HiWord(wParam) != 0;
    const uint8_t active = (state != 0 && !minimized) ? 1 : 0;

    if (active != mbLastActivation) {
        if (mpInput) {
            mpInput->Clear();
            mpInput->mbEnable = active;
            if (active) mpInput->mnEnableTime = platform::NowMs();  // input counts 500 ms later
        }
        if (mpDirtyRgn) mpDirtyRgn->AddAll();
        mbRepaintAll = 1;
        if (!mbNonePause) PausePlayers(!active);
    }
    if (state == 0) {
        mbWindowActive = 0;
        if (!mbAppActive) ChangeActivate(false);
    } else if (!minimized) {
        mbWindowActive = 1;
        if (mbAppActive) ChangeActivate(true);
    }
    mbLastActivation = active;
    if (!mbNonePause) mbRunning = active;
    return answer;
}

intptr_t CMainWindow::OnActivateApp(uintptr_t wParam, intptr_t lParam)
{
    TRACE("CMainWindow::OnActivateApp");
    const intptr_t answer = CAppBaseWindow::OnActivateApp(wParam, lParam);
    if (wParam) {
        mbAppActive = 1;
        if (mbWindowActive) ChangeActivate(true);
    } else {
        mbAppActive = 0;
        if (!mbWindowActive) ChangeActivate(false);
    }
    return answer;
}

void CMainWindow::ChangeActivate(bool active)
{
    TRACE("CMainWindow::ChangeActivate");
    // No input method is attached to the game window: there are no input-method
    // windows to hide or show on activation, nor pauses around them.
    if (active) {
        if (mbDeactivated != 0) {
            if (mbMinimizedByDeactivate) {
                ChangeScreenMode(1);
                mbMinimizedByDeactivate = 0;
            }
            mbDeactivated = 0;
        }
    } else if (mbDeactivated != 1) {
        if (mbFullScreen) {
            ChangeScreenMode(0);
            if (mhWnd) mhWnd->Minimize();
            mbMinimizedByDeactivate = 1;
        }
        mbDeactivated = 1;
    }
}
