// Message window: the backlog ring of pages, its view and the voice replay.
//
// The ring keeps the last 99 pages: next is where the next page goes; when next
// catches up with oldest, oldest moves on. It holds pages when next differs from
// oldest.
#include <algorithm>
#include <cstring>

#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "game/CDIBMesWnd.h"
#include "media/CBGMBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/ByteStream.h"

namespace {

// R, G and B each 64 darker (not below 0); alpha stays.
uint32_t Darken(uint32_t color)
{
    uint32_t out = color & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t v = (color >> shift) & 0xFF;
        out |= (v > 64 ? v - 64 : 0) << shift;
    }
    return out;
}

int32_t RingPrev(int32_t i) { return (i + kBackLogPages - 1) % kBackLogPages; }
int32_t RingNext(int32_t i) { return (i + 1) % kBackLogPages; }
bool InRing(int32_t page) { return page >= 0 && page < kBackLogPages; }

}  // namespace

int32_t CDIBMesWnd::GetBLPageCount(int32_t page) const { return InRing(page) ? mnBLPageCount[page] : 0; }
const MESTEXTOP* CDIBMesWnd::GetBLPage(int32_t page) const { return InRing(page) ? mBLPage[page] : nullptr; }
const char* CDIBMesWnd::GetBLVoice(int32_t page) const { return InRing(page) ? mszBLVoice[page] : ""; }
int32_t CDIBMesWnd::GetBLName(int32_t page) const { return InRing(page) ? mnBLName[page] : -1; }

void CDIBMesWnd::PushBLBuffer()
{
    TRACE("CDIBMesWnd::PushBLBuffer");
    if (!mbBLRecord) return;
    for (int32_t i = 0; i < mnDrawCount && mnPC + i < kMesTextOpSlots && mnBLCurCount < kMesTextOpSlots; ++i) {
        MESTEXTOP op = mOps[mnPC + i];
        op.nColor = Darken(op.nColor);
        op.nShadowColor = Darken(op.nShadowColor);
        mBLCur[mnBLCurCount++] = op;
    }
    CopyFixed(mszBLCurVoice, sizeof mszBLCurVoice, mszVoice);
    mnBLCurName = mnName;
}

void CDIBMesWnd::AddBLBuffer()
{
    TRACE("CDIBMesWnd::AddBLBuffer");
    if (mnBLCurCount <= 0) return;
    const int32_t page = mnBLNext;
    std::memcpy(mBLPage[page], mBLCur, sizeof(MESTEXTOP) * size_t(mnBLCurCount));
    mnBLPageCount[page] = mnBLCurCount;
    CopyFixed(mszBLVoice[page], kMesNameBytes, mszBLCurVoice);
    mnBLName[page] = mnBLCurName;
    mnBLCurCount = 0;
    mszBLCurVoice[0] = '\0';
    mnBLCurName = -1;
    mnBLNext = RingNext(mnBLNext);
    if (mnBLNext == mnBLOldest) mnBLOldest = RingNext(mnBLOldest);
}

void CDIBMesWnd::UpdateEnableBLUpDownBtn()
{
    TRACE("CDIBMesWnd::UpdateEnableBLUpDownBtn");
    auto enable = [this](int32_t id, bool on) {
        if (CDIBBaseCtrl* c = GetCtrl(id)) c->SetEnable(on);
    };
    if (mbBLView) {
        enable(MESBTN_VOICE, mszBLVoice[mnBLView][0] != '\0');
        enable(MESBTN_BLPREV, mnBLView != mnBLOldest);
        enable(MESBTN_BLNEXT, true);
    } else {
        enable(MESBTN_VOICE, mszVoice[0] != '\0');
        enable(MESBTN_BLPREV, mnBLNext != mnBLOldest);
        enable(MESBTN_BLNEXT, false);
    }
}

// A stored page into the text image shown while viewing, with its plate.
void CDIBMesWnd::ShowBLPage(int32_t page)
{
    TRACE("CDIBMesWnd::ShowBLPage");
    DrawTextOps(mnTextImage, mBLPage[page], mnBLPageCount[page], true);
    UpdateWndImage(true);
    mnShowName = mnBLName[page];
    UpdataNameVB();
}

void CDIBMesWnd::LeaveBackLog()
{
    TRACE("CDIBMesWnd::LeaveBackLog");
    mnTextImage ^= 1;
    mnBLView = mnBLNext;
    mbBLView = 0;
    UpdateWndImage(true);
    mnShowName = mnName;
    UpdataNameVB();
}

void CDIBMesWnd::OnClickBLPREVBTN()
{
    TRACE("CDIBMesWnd::OnClickBLPREVBTN");
    if (!mbBLView) {
        // Choices wait while the backlog is viewed; choice mode enables them again.
        if (mnRunMode == 1)
            for (int32_t id = MESBTN_SELECT; id < kMesWndCtrls; ++id)
                if (CDIBBaseCtrl* c = GetCtrl(id)) c->SetEnable(false);
        if (mnBLNext == mnBLOldest) return;
        mbBLView = 1;
        mnBLView = RingPrev(mnBLNext);
        mnTextImage ^= 1;
        ShowBLPage(mnBLView);
        UpdateEnableBLUpDownBtn();
        return;
    }
    if (mnBLView != mnBLOldest) {
        mnBLView = RingPrev(mnBLView);
        ShowBLPage(mnBLView);
    }
    UpdateEnableBLUpDownBtn();
}

void CDIBMesWnd::OnClickBLNEXTBTN()
{
    TRACE("CDIBMesWnd::OnClickBLNEXTBTN");
    if (!mbBLView) return;
    const int32_t newer = RingNext(mnBLView);
    if (newer == mnBLNext) {
        LeaveBackLog();
    } else {
        mnBLView = newer;
        ShowBLPage(mnBLView);
    }
    UpdateEnableBLUpDownBtn();
}

void CDIBMesWnd::MoveBackLog()
{
    TRACE("CDIBMesWnd::MoveBackLog");
    mbWaitShow = 0;
    if (WheelUp())
        OnClickBLPREVBTN();
    else if (WheelDown() || ((KeyPush(VK_RETURN) || KeyPush(VK_LBUTTON)) && !IsForcusInAll()))
        OnClickBLNEXTBTN();
}

void CDIBMesWnd::OnClickVOICEBTN()
{
    TRACE("CDIBMesWnd::OnClickVOICEBTN");
    const char* name = mbBLView ? mszBLVoice[mnBLView] : mszVoice;
    if (!name[0]) return;
    Services& services = GetServices();
    CVoiceBuffer* voice = services.GetVoiceBuffer();
    if (!voice || !voice->Read(name)) return;
    voice->Play(0, false);
    if (CBGMBuffer* bgm = services.GetBGMBuffer()) bgm->mbSmallVolume = 1;
}
