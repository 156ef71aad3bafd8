// In-screen window base: timed open and close.
#include "framework/CDIBBaseWnd.h"

#include <algorithm>

#include "core/Trace.h"

// Runs a window's timed open and close and switches its controls' input to match. Open and Close
// start the count, and Move advances it until the time is reached.
CDIBBaseWnd::CDIBBaseWnd(CBaseGame* parent) : CBaseGame(parent) {}

CDIBBaseWnd::~CDIBBaseWnd()
{
    TRACE("CDIBBaseWnd::~CDIBBaseWnd");
    CDIBBaseWnd::Release();
}

bool CDIBBaseWnd::Initialize()
{
    TRACE("CDIBBaseWnd::Initialize");
    return CBaseGame::Initialize();
}

void CDIBBaseWnd::Release()
{
    TRACE("CDIBBaseWnd::Release");
    CBaseGame::Release();
}

void CDIBBaseWnd::Move(int32_t ms)
{
    TRACE("CDIBBaseWnd::Move");
    MoveOpenClose(ms);
}

void CDIBBaseWnd::Draw(CDIBImage*) { TRACE("CDIBBaseWnd::Draw"); }

// The count restarts at zero even when a running animation is reversed.
void CDIBBaseWnd::StartOpenClose(bool open, bool animate)
{
    TRACE("CDIBBaseWnd::StartOpenClose");
    mnAnimeCount = 0;
    mbOpen = open ? 1 : 0;
    mbAnime = animate ? 1 : 0;
    if (!animate) {
        // The count jumps to its end, so progress reads as complete.
        mnAnimeCount = mnAnimeTime;
        SetAllCtrlInput(open);
    } else {
        SetAllCtrlInput(false);
    }
}

void CDIBBaseWnd::Open(bool animate)
{
    TRACE("CDIBBaseWnd::Open");
    StartOpenClose(true, animate);
}

void CDIBBaseWnd::Close(bool animate)
{
    TRACE("CDIBBaseWnd::Close");
    StartOpenClose(false, animate);
}

void CDIBBaseWnd::Blt(CDIBImage*) { TRACE("CDIBBaseWnd::Blt"); }

void CDIBBaseWnd::MoveOpenClose(int32_t ms)
{
    TRACE("CDIBBaseWnd::MoveOpenClose");
    if (!mbAnime) return;
    if (mnAnimeCount < mnAnimeTime) {
        // Added in 64 bits and capped at the total. With a time of 200 and steps of 150, the count
        // goes 150, 200, and the third call finishes.
        mnAnimeCount = static_cast<int32_t>(std::min<int64_t>(int64_t(mnAnimeCount) + ms, mnAnimeTime));
        return;
    }
    // A closed window's controls stay locked.
    if (mbOpen) SetAllCtrlInput(true);
    mbAnime = 0;
}
