// Message window: click waits, auto and skip, the right button, opening and
// closing, the plate and the wait cell, the window's buttons.
#include <algorithm>
#include <cmath>

#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBCheckCtrl.h"
#include "framework/CInput.h"
#include "game/CDIBMesWnd.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "scenario/CSaveData.h"

namespace {

const KEYTBL kRightKeys[] = {{VK_RBUTTON, 1}, {VK_ESCAPE, 1}, {0, 0}};
const KEYTBL kOpenSkipKeys[] = {{VK_LBUTTON, 1}, {VK_RETURN, 1}, {VK_CONTROL, 2}, {VK_SHIFT, 2}, {0, 0}};

bool KeyTable(const KEYTBL* table)
{
    const CInput* input = GetServices().GetInput();
    return input && input->CheckKeyTbl(table);
}

}  // namespace

bool CDIBMesWnd::OnClickWait()
{
    TRACE("CDIBMesWnd::OnClickWait");
    CSaveData* save = GetServices().GetSaveData();
    const bool read = mnMesID >= 0 && save && save->CheckKidokuFlag(mnMesID);
    const int32_t skipMode = save ? save->mConfig.nSkipMode : kDefaultConfig.nSkipMode;
    if (mbSkip && (skipMode == 0 || read)) return true;
    if (KeyHeld(VK_CONTROL)) return true;
    if (KeyHeld(VK_SHIFT) && read) return true;
    // One press ends one wait: a press already used in this frame (a completed
    // run, an earlier wait) does not end the next one.
    if (!IsForcusInAll() && !mbClickUsed && ClickPressed()) {
        mbClicked = 1;
        mbClickUsed = 1;
        return true;
    }
    return mbAuto && mnAutoWait <= 0;
}

int32_t CDIBMesWnd::CalcAutoTime(int32_t slot)
{
    TRACE("CDIBMesWnd::CalcAutoTime");
    int64_t ops = 0;
    for (int32_t i = std::max(slot, 0); i < kMesTextOpSlots; ++i) {
        const int32_t type = mOps[i].nType;
        if (type == MESOP_END || type == MESOP_PAGE || type == MESOP_CLICK) break;
        ++ops;
    }
    CSaveData* save = GetServices().GetSaveData();
    const int64_t speed = std::clamp(save ? save->mConfig.nAutoSpeed : kDefaultConfig.nAutoSpeed, 0, 255);
    int64_t t = (255 - speed) * int64_t(sLayout.nAutoPerOp) * ops / 255;
    t = std::min<int64_t>(t, sLayout.nAutoMax);
    t = std::max<int64_t>(t, sLayout.nAutoMin);
    return int32_t(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

CDIBCheckCtrl* CDIBMesWnd::GetCheck(int32_t id)
{
    CDIBBaseCtrl* c = GetCtrl(id);
    return (c && c->GetType() == CTRL_CHECK) ? static_cast<CDIBCheckCtrl*>(c) : nullptr;
}

void CDIBMesWnd::SyncModes()
{
    CDIBCheckCtrl* skip = GetCheck(MESBTN_SKIP);
    CDIBCheckCtrl* autoMode = GetCheck(MESBTN_AUTO);
    mbSkip = (skip && skip->GetCheck()) ? 1 : 0;
    mbAuto = (autoMode && autoMode->GetCheck()) ? 1 : 0;
}

// Check box `id` set to *on (or left as it toggled itself when on is null);
// when it is on, the other mode's box goes off. Then both modes follow the boxes.
void CDIBMesWnd::SetModeCheck(int32_t id, int32_t other, const bool* on)
{
    TRACE("CDIBMesWnd::SetModeCheck");
    CDIBCheckCtrl* box = GetCheck(id);
    if (box && on) box->SetCheck(*on);
    if (box ? box->GetCheck() : (on && *on))
        if (CDIBCheckCtrl* otherBox = GetCheck(other)) otherBox->SetCheck(false);
    SyncModes();
}

void CDIBMesWnd::SetMesSkip(bool on)
{
    TRACE("CDIBMesWnd::SetMesSkip");
    SetModeCheck(MESBTN_SKIP, MESBTN_AUTO, &on);
}

void CDIBMesWnd::SetMesAuto(bool on)
{
    TRACE("CDIBMesWnd::SetMesAuto");
    SetModeCheck(MESBTN_AUTO, MESBTN_SKIP, &on);
}

void CDIBMesWnd::OnClickSKIPBTN()
{
    TRACE("CDIBMesWnd::OnClickSKIPBTN");
    SetModeCheck(MESBTN_SKIP, MESBTN_AUTO, nullptr);
}

void CDIBMesWnd::OnClickAUTOBTN()
{
    TRACE("CDIBMesWnd::OnClickAUTOBTN");
    SetModeCheck(MESBTN_AUTO, MESBTN_SKIP, nullptr);
}

// The right button (or Escape) takes back one thing at a time: the hidden
// window, the backlog, skip, auto; else it hides the open window.
bool CDIBMesWnd::MoveRightButton()
{
    TRACE("CDIBMesWnd::MoveRightButton");
    if (!KeyTable(kRightKeys) || IsForcusInAll()) return false;
    if (!mbVisible) {
        mbVisible = 1;
    } else if (mbBLView) {
        LeaveBackLog();
        UpdateEnableBLUpDownBtn();
    } else if (mbSkip) {
        SetMesSkip(false);
    } else if (mbAuto) {
        SetMesAuto(false);
    } else if (mbOpen && !mbAnime) {
        mbVisible = 0;
    } else {
        return false;
    }
    return true;
}

// The first decided button acts; then every control reads its input.
bool CDIBMesWnd::MoveButtons()
{
    TRACE("CDIBMesWnd::MoveButtons");
    using Handler = void (*)(CDIBMesWnd&);
    static constexpr Handler kHandlers[kMesWndButtons] = {
        [](CDIBMesWnd& w) { w.OnClickVOICEBTN(); },  [](CDIBMesWnd& w) { w.OnClickBLPREVBTN(); },
        [](CDIBMesWnd& w) { w.OnClickBLNEXTBTN(); }, [](CDIBMesWnd& w) { w.OnClickQSAVEBTN(); },
        [](CDIBMesWnd& w) { w.OnClickQLOADBTN(); },  [](CDIBMesWnd& w) { w.OnClickSAVEBTN(); },
        [](CDIBMesWnd& w) { w.OnClickLOADBTN(); },   [](CDIBMesWnd& w) { w.OnClickSKIPBTN(); },
        [](CDIBMesWnd& w) { w.OnClickAUTOBTN(); },   [](CDIBMesWnd& w) { w.OnClickSYSTEMBTN(); },
        [](CDIBMesWnd& w) { w.OnClickTOTITLEBTN(); }, [](CDIBMesWnd& w) { w.OnClickEXITBTN(); },
    };
    bool acted = false;
    for (int32_t id = 0; id < kMesWndButtons; ++id) {
        CDIBBaseCtrl* c = GetCtrl(id);
        if (c && c->IsDecide()) {
            kHandlers[id](*this);
            acted = true;
            break;
        }
    }
    // Choice buttons take input once their slide has ended.
    const int32_t moving = mnSelSlide < kMesSelectSlideMs ? kMesWndButtons : kMesWndCtrls;
    for (int32_t id = 0; id < moving; ++id)
        if (CDIBBaseCtrl* c = GetCtrl(id)) c->Move();
    UpdateForcus();
    return acted;
}

void CDIBMesWnd::AddDirtyRects()
{
    TRACE("CDIBMesWnd::AddDirtyRects");
    CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn();
    if (!dirty) return;
    dirty->AddVertex(&mWndVertex);
    for (int32_t id = 0; id < kMesWndCtrls; ++id)
        if (CDIBBaseCtrl* c = GetCtrl(id)) c->UpdateRGN(nullptr);
    if (mbWaitShow) dirty->AddVertex(&mWaitVertex);
    if (mnShowName >= 0) dirty->AddVertex(&mNameVertex);
}

// The window slides up over the whole time and fades in during its second
// half; it closes fading out in the first half while sliding down.
void CDIBMesWnd::MoveOpenClose(int32_t ms)
{
    TRACE("CDIBMesWnd::MoveOpenClose");
    const int32_t time = std::max(mnAnimeTime, 0);
    // Below 2 ms there is no half to fade over: the change is made at once.
    if (mbSkip || KeyTable(kOpenSkipKeys) || GetServices().IsNoneEffect() || time < 2) mnAnimeCount = time;
    bool ended = false;
    if (mnAnimeCount < time) {
        mnAnimeCount = int32_t(std::min<int64_t>(int64_t(mnAnimeCount) + std::max(ms, 0), time));
    } else {
        if (mbOpen) SetAllCtrlInput(true);
        mbAnime = 0;
        ended = true;
    }

    const int64_t slide = sLayout.nSlide, count = std::clamp(mnAnimeCount, 0, time);
    int64_t alpha = 0, offset = 0;
    if (time < 2) {
        alpha = mbOpen ? 255 : 0;
        offset = mbOpen ? 0 : slide;
    } else {
        const int64_t half = time / 2;
        if (mbOpen) {
            // An odd time ends one past 255 by this rule: held at 255.
            alpha = count < half ? 0 : std::min<int64_t>((count - half) * 255 / half, 255);
            offset = slide - count * slide / time;
        } else {
            alpha = count <= half ? 255 - count * 255 / half : 0;
            offset = count * slide / time;
        }
    }
    mnAnimeAlpha = int32_t(alpha);
    mnAnimeOffset = int32_t(std::clamp<int64_t>(offset, INT16_MIN, INT16_MAX));
    const uint32_t color = uint32_t(mnAnimeAlpha) << 24 | 0xFFFFFFu;
    for (int32_t id = 0; id < kMesWndButtons; ++id) {
        if (CDIBBaseCtrl* c = GetCtrl(id)) {
            c->SetPos(mBasePos[id].x, mBasePos[id].y + mnAnimeOffset);
            c->SetColor(color);
            c->UpdateVertex();
        }
    }
    mbReady = 1;
    UpdateWndImageVB();
    UpdataNameVB();
    if (ended) {
        if (!mbOpen) mnName = mnShowName = -1;
        ClearTextImage(0);
        ClearTextImage(1);
        UpdateWndImage(true);
    }
}

void CDIBMesWnd::UpdateWndImageVB()
{
    TRACE("CDIBMesWnd::UpdateWndImageVB");
    const SprtInfo* frame = mpPartsSprite ? mpPartsSprite->GetSprtInfo(0) : nullptr;
    if (!mpWndImage || !frame) return;
    mpWndImage->SetVertex(&mWndVertex, mnWndX, mnWndY + mnAnimeOffset, 0, 0, frame->width, frame->height,
                          uint32_t(mnAnimeAlpha) << 24 | 0xFFFFFFu);
}

void CDIBMesWnd::UpdataNameVB()
{
    TRACE("CDIBMesWnd::UpdataNameVB");
    if (mnShowName < 0 || !mpNameSprite) return;
    const uint32_t tint = mbBLView ? 0xBFBFBFu : 0xFFFFFFu;
    mpNameSprite->SetVertex(&mNameVertex, mnShowName, sLayout.nNameX, sLayout.nNameY + mnAnimeOffset,
                            uint32_t(mnAnimeAlpha) << 24 | tint);
}

void CDIBMesWnd::MoveWaitAnime(int32_t ms)
{
    TRACE("CDIBMesWnd::MoveWaitAnime");
    if (!mbWaitShow) {
        mnWaitCount = 0;
        return;
    }
    mnWaitCount = int32_t((int64_t(mnWaitCount) + std::max(ms, 0)) % 1000);
    // 0 to 10 and back once a second.
    const float angle = float(mnWaitCount) * 0.0031415927f;
    const int32_t grow = int32_t(10.0f * std::sin(angle));
    const SprtInfo* cell = mpPartsSprite ? mpPartsSprite->GetSprtInfo(sLayout.nWaitCell) : nullptr;
    if (!cell) return;
    mpPartsSprite->SetStretchVertex(&mWaitVertex, sLayout.nWaitCell, sLayout.nWaitX - grow / 2,
                                    sLayout.nWaitY - grow / 2, cell->width + grow, cell->height + grow, 0xFFFFFFFF);
}
