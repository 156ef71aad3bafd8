// The screen flow: changes, calls and returns between screens.
#include "shell/CRootFlow.h"

#include <algorithm>
#include <new>

#include "framework/CDIBBaseScreen.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "media/CBGMBuffer.h"
#include "scenario/CSnrBuffer.h"
#include "framework/CInput.h"
#include "shell/CMainWindow.h"
#include "core/GameConst.h"
#include "core/Trace.h"

// Runs one screen at a time and moves from screen to screen behind picture effects and an optional
// music change. ChangeScreen or ReturnScreen picks mpNext and sets mbChange, StartChange prepares
// the two pictures, and later Move calls advance effect and music until EndChange makes mpNext
// current. While a change runs, the current screen gets no Move and further requests start
// nothing. The flow owns the screens it holds; those given up wait in mDropped for deletion.
CRootFlow::CRootFlow() { mOVParam2.Clear(); }

CRootFlow::~CRootFlow()
{
    TRACE("CRootFlow::~CRootFlow");
    CRootFlow::Release();
}

bool CRootFlow::Initialize()
{
    TRACE("CRootFlow::Initialize");
    // A repeated call begins empty. After a failure below, what was already allocated stays in the
    // members until the next Release.
    Release();
    if (!CheckStartScenario()) {
        if (gpMainWindow) gpMainWindow->ErrorMsg("%s", Sj("データを読み込めませんでした。").c_str());
        return false;
    }
    mpOverlap = new (std::nothrow) CDIBOverlap();
    if (!mpOverlap) {
        if (gpMainWindow) gpMainWindow->ErrorMemory("CRootFlow", "mpOverlap");
        return false;
    }
    for (CDIBImage*& image : mpOVImage) {
        image = new (std::nothrow) CDIBImage();
        if (!image || !image->Create(game::kClientWidth, game::kClientHeight)) {
            if (gpMainWindow) gpMainWindow->ErrorMemory("CRootFlow", "mpOVImage");
            return false;
        }
    }
    return true;
}

void CRootFlow::Release()
{
    TRACE("CRootFlow::Release");
    delete mpCurrent;
    mpCurrent = nullptr;
    delete mpNext;
    mpNext = nullptr;
    for (int32_t i = mnStackCount - 1; i >= 0; --i) {
        delete mpStack[i];
        mpStack[i] = nullptr;
    }
    mnStackCount = 0;
    DeleteDropped();
    delete mpOverlap;
    mpOverlap = nullptr;
    for (CDIBImage*& image : mpOVImage) {
        delete image;
        image = nullptr;
    }
    mbKeep = 0;
    mbDelay = 0;
    mbBGMChange = 0;
    mnBGMState = 0;
    mbBGMSkip = 0;
    mbChange = 0;
}

// Compares pointers only. A null argument matches an empty mpCurrent or mpNext, so Drop and
// ChangeScreen test for null first.
bool CRootFlow::Owns(const CDIBBaseScreen* screen) const
{
    if (screen == mpCurrent || screen == mpNext) return true;
    for (int32_t i = 0; i < mnStackCount; ++i)
        if (mpStack[i] == screen) return true;
    return std::find(mDropped.begin(), mDropped.end(), screen) != mDropped.end();
}

void CRootFlow::Drop(CDIBBaseScreen* screen)
{
    if (screen && !Owns(screen)) mDropped.push_back(screen);
}

void CRootFlow::DeleteDropped()
{
    TRACE("CRootFlow::DeleteDropped");
    // Deleting may run a screen's destructor, which must not see the list mid-walk.
    std::vector<CDIBBaseScreen*> dropped;
    // Screens that a destructor drops during the loop land in the emptied mDropped and wait for
    // the next call.
    dropped.swap(mDropped);
    for (CDIBBaseScreen* screen : dropped) delete screen;
}

void CRootFlow::StartEffect(const OVPARAM* record)
{
    if (!mpOverlap || !record) return;
    mpOverlap->InitEffect(mpOVImage[0], mpOVImage[1], record);
}

// With second, the change has two parts: the old picture to mnFillColor, then, started from Move,
// mnFillColor to the next screen. Without it, one effect leads straight from the old picture to
// the new.
void CRootFlow::StartChange(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, bool callFirst)
{
    TRACE("CRootFlow::StartChange");
    CDIBImage* from = mpOVImage[0];
    CDIBImage* to = mpOVImage[1];
    if (from) {
        if (mpCurrent)
            mpCurrent->CopyImage(from);
        else
            from->FillFull(mnFillColor);
    }
    if (second) {
        if (to) to->FillFull(mnFillColor);
        StartEffect(effect);
        mbDelay = 1;
        // Copied because the second effect starts in a later Move, when the caller's record may be
        // gone.
        mOVParam2 = *second;
    } else {
        if (mpNext) {
            if (callFirst) mpNext->OnChangeScreen1st();
            if (to) mpNext->CopyImage(to);
        } else if (to) {
            to->FillFull(mnFillColor);
        }
        StartEffect(effect);
        mbDelay = 0;
    }
    if (bgm) {
        mbBGMChange = 1;
        mBGMChange = *bgm;
        // Ends the copy so that a name filling all kBGMNameBytes still reads as a C string.
        mBGMChange.szName[kBGMNameBytes - 1] = '\0';
        mnBGMCount = 0;
        mbBGMSkip = 0;
        mnBGMState = 0;
        if (mBGMChange.nFlag & BGM_PLAY) BGMCache(mBGMChange.szName);
    } else {
        mbBGMChange = 0;
    }
}

void CRootFlow::ChangeScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, CDIBBaseScreen* next,
                             bool keep)
{
    TRACE("CRootFlow::ChangeScreen");
    if (mbChange) {
        // The screen was handed over all the same; it goes when the running change ends.
        Drop(next);
        return;
    }
    if (next && Owns(next)) {
        // A screen the flow already holds would end up both deleted and current.
        TRACE("CRootFlow::ChangeScreen screen already held");
        return;
    }
    if (!keep) {
        while (mnStackCount > 0) {
            // The count goes down before Drop, because Owns searches the stack up to mnStackCount:
            // a screen still counted would not be listed and so never deleted.
            --mnStackCount;
            Drop(mpStack[mnStackCount]);
            mpStack[mnStackCount] = nullptr;
        }
    }
    // Null is accepted: EndChange then has no screen to show and posts the quit.
    mpNext = next;
    mbKeep = keep ? 1 : 0;
    mbChange = 1;
    StartChange(effect, second, bgm, true);
}

void CRootFlow::ReturnScreen(const OVPARAM* effect, const OVPARAM* second, const BGMCHANGE* bgm, int32_t count)
{
    TRACE("CRootFlow::ReturnScreen");
    if (mbChange) return;
    // Discards the screens in between. With three stacked and count 2, index 2 is dropped, index 1
    // becomes mpNext and index 0 stays; a count of 0 or 1 drops nothing.
    for (int32_t i = 1; i < count && mnStackCount > 0; ++i) {
        --mnStackCount;
        Drop(mpStack[mnStackCount]);
        mpStack[mnStackCount] = nullptr;
    }
    if (mnStackCount == 0) return;
    --mnStackCount;
    mpNext = mpStack[mnStackCount];
    mpStack[mnStackCount] = nullptr;
    mbKeep = 0;
    mbChange = 1;
    StartChange(effect, second, bgm, false);
}

bool CRootFlow::SkipRequested()
{
    if (gpMainWindow && gpMainWindow->mbNoneEffect) return true;
    CInput* input = gpMainWindow ? gpMainWindow->mpInput : nullptr;
    return input && input->CheckKeyTbl(kSkipKeyTbl);
}

void CRootFlow::Move(int32_t ms)
{
    TRACE("CRootFlow::Move");
    bool active = mpOverlap && mpOverlap->mbActive;
    // A ReturnScreen count above the stack depth drops every stacked screen and starts no change,
    // so no EndChange follows; those screens are deleted here.
    if (!mbChange && !mDropped.empty()) DeleteDropped();
    if (!active && !mbBGMChange && !mbChange) {
        if (mpCurrent) {
            // A screen may ask for a change in here. ChangeScreen and ReturnScreen leave mpCurrent
            // in place, so the two calls below still have their screen; EndChange replaces it in a
            // later Move.
            mpCurrent->Move(ms);
            mpCurrent->UpdateForcus();
            mpCurrent->Update();
        }
        return;
    }

    bool proceed = true;
    if (mbBGMChange) MoveBGM(proceed, ms);
    // Comes after MoveBGM, so the music step sees mbBGMSkip in the next call, while the overlap
    // gets its flag before its Move below.
    if (SkipRequested()) {
        if (mpOverlap) mpOverlap->mbSkip = 1;
        mbBGMSkip = 1;
    }
    if (mpOverlap) mpOverlap->Move(ms);

    if (!(mpOverlap && mpOverlap->mbActive)) {
        if (mbDelay) {
            // False while the old track is being stopped, which holds back the second effect; the
            // music delay in state 0 does not.
            if (proceed) {
                if (mpOVImage[0]) mpOVImage[0]->FillFull(mnFillColor);
                if (mpNext) {
                    mpNext->OnChangeScreen1st();
                    if (mpOVImage[1]) mpNext->CopyImage(mpOVImage[1]);
                } else if (mpOVImage[1]) {
                    mpOVImage[1]->FillFull(mnFillColor);
                }
                StartEffect(&mOVParam2);
                mbDelay = 0;
            }
        } else if (!mbBGMChange) {
            EndChange();
        }
    }
    AddAllDirty();
}

void CRootFlow::AddAllDirty()
{
    if (gpMainWindow && gpMainWindow->mpDirtyRgn) gpMainWindow->mpDirtyRgn->AddAll();
}

void CRootFlow::EndChange()
{
    TRACE("CRootFlow::EndChange");
    CDIBBaseScreen* old = mpCurrent;
    mpCurrent = nullptr;
    if (old) {
        if (mbKeep && mnStackCount < kRootFlowStack) {
            mpStack[mnStackCount++] = old;
        } else {
            // Called deeper than the stack holds: the caller cannot be returned to.
            if (mbKeep) TRACE("CRootFlow::EndChange stack full");
            delete old;
        }
    }
    mbKeep = 0;
    mbChange = 0;
    DeleteDropped();
    if (mpNext) {
        CDIBBaseScreen* next = mpNext;
        // Cleared, like mbChange above, before the hook: a change that OnChangeScreen2nd starts is
        // accepted and keeps its own mpNext.
        mpNext = nullptr;
        next->OnChangeScreen2nd();
        mpCurrent = next;
        mpCurrent->ResetForcusInAll();
    } else if (gpMainWindow) {
        // No screen is current, so the close asks no question.
        gpMainWindow->PostQuit();
    }
}

// Takes one state per call: 0 runs the delay, 10 stops the old track if asked, 11 waits for
// silence, 20 starts the new track, 21 waits for its fade-in, 30 ends the change.
void CRootFlow::MoveBGM(bool& proceed, int32_t ms)
{
    TRACE("CRootFlow::MoveBGM");
    if (mbBGMSkip) {
        BGMFinishFade();
        mnBGMCount = mBGMChange.nDelay;
    }
    switch (mnBGMState) {
    case 0:
        // With nDelay 100 and ms 30 the count goes 30, 60, 90, 100, and the fifth call enters
        // state 10. The 64-bit sum cannot overflow before it is capped.
        if (mnBGMCount < mBGMChange.nDelay)
            mnBGMCount = static_cast<int32_t>(std::min<int64_t>(int64_t(mnBGMCount) + ms, mBGMChange.nDelay));
        else
            mnBGMState = 10;
        break;
    case 10:
        if (mBGMChange.nFlag & BGM_STOP) {
            BGMStop(mBGMChange.nFadeOut);
            mnBGMState = 11;
        } else {
            mnBGMState = 20;
        }
        proceed = false;
        break;
    case 11:
        if (BGMIsPlaying() || BGMIsFading())
            proceed = false;
        else
            mnBGMState = 20;
        break;
    case 20:
        if ((mBGMChange.nFlag & BGM_PLAY) && (mBGMChange.nFlag & BGM_RESTART)) {
            bool ok = BGMRead(mBGMChange.szName) && BGMPlay(mBGMChange.nFadeIn, true);
            mnBGMState = ok ? 21 : 30;
        } else if (mBGMChange.nFlag & BGM_PLAY) {
            // The same track already playing goes on unbroken. After a successful start the state
            // stays 20, so the next call asks here again.
            if (BGMCheckPlaying(mBGMChange.szName))
                mnBGMState = 30;
            else if (!BGMRead(mBGMChange.szName) || !BGMPlay(mBGMChange.nFadeIn, true))
                mnBGMState = 30;  // a track that does not start ends the music change
        } else {
            mnBGMState = 30;
        }
        break;
    case 21:
        // A track that stopped by itself does not keep the change waiting.
        if (!BGMIsPlaying() || !BGMIsFading()) mnBGMState = 30;
        break;
    case 30:
    default:
        mnBGMState = 0;
        mbBGMSkip = 0;
        mbBGMChange = 0;
        break;
    }
}

void CRootFlow::Draw(CDIBImage* target)
{
    TRACE("CRootFlow::Draw");
    if (!target) return;
    if (mpOverlap && mpOverlap->mbActive) {
        mpOverlap->Draw(target);
        return;
    }
    if (!mpCurrent || mpNext) return;
    if (mbBGMChange) {
        // Only a closing change gets here (mpNext is null), with its effect over but its music
        // change still running.
        target->FillFull(0);
        return;
    }
    // A closing change whose effect did not start: keep the last frame.
    if (mbChange) return;
    mpCurrent->Draw(target);
}

// The music player as the flow's music change sees it. Without a player
// (gpMainWindow->mpBGMBuffer null) they see "no music playing": nothing reads,
// plays or fades, so a music change runs its delay and ends without holding the
// change of screen back.
namespace {
CBGMBuffer* BGM() { return gpMainWindow ? gpMainWindow->mpBGMBuffer : nullptr; }
// A negative time counts as 0; cast directly, -1 would become 4294967295 ms.
uint32_t Ms(int32_t ms) { return ms > 0 ? static_cast<uint32_t>(ms) : 0u; }
}  // namespace

bool CRootFlow::BGMCache(const char* name) { return BGM() && BGM()->Cache(name); }
bool CRootFlow::BGMRead(const char* name) { return BGM() && BGM()->Read(name); }
bool CRootFlow::BGMPlay(int32_t fadeIn, bool loop) { return BGM() && BGM()->Play(Ms(fadeIn), loop); }
void CRootFlow::BGMStop(int32_t fadeOut)
{
    if (BGM()) BGM()->Stop(Ms(fadeOut));
}
bool CRootFlow::BGMCheckPlaying(const char* name) { return BGM() && BGM()->CheckPlaying(name); }
bool CRootFlow::BGMIsPlaying() { return BGM() && BGM()->mbPlay != 0; }
bool CRootFlow::BGMIsFading() { return BGM() && BGM()->mnFadeMode != 0; }
void CRootFlow::BGMFinishFade()
{
    // Only raises a flag: mnFadeMode is unchanged, so BGMIsFading can still be true later in the
    // same MoveBGM call.
    if (BGM()) BGM()->mbFadeSkip = 1;
}

bool CRootFlow::CheckStartScenario()
{
    TRACE("CRootFlow::CheckStartScenario");
    // The reader is local: the scenario is read only to learn whether it can be, and Initialize
    // gives up if not.
    CSnrBuffer reader;
    return reader.Initialize() && reader.Read("START");
}
