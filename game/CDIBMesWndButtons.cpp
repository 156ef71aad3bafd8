// Message window: the buttons that save, load and open other screens, the
// answers of its questions, and the choices shown inside the window.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/DebugCompanion.h"
#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "framework/CDIBBaseCtrl.h"
#include "game/CDIBGameScreen.h"
#include "game/CDIBMesWnd.h"
#include "game/CDIBSnrScreen.h"
#include "game/SaveSlots.h"
#include "game/ScreenOpeners.h"
#include "graphics/CDIBImage.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrVVram.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSaveData.h"

namespace {

constexpr const char* kTextLoadFailed = "セーブデータの読み込みに失敗しました。";
constexpr const char* kQuickSaveFile = "GAME999.SAV";

bool SceneReplay()
{
    CSaveData* save = GetServices().GetSaveData();
    return save && save->mbSceneReplay;
}

}  // namespace

// ---- saving and loading ----

void CDIBMesWnd::MakeSaveSum()
{
    TRACE("CDIBMesWnd::MakeSaveSum");
    CSaveData* save = GetServices().GetSaveData();
    if (!save) return;
    // The picture without the window: the front page of the owner's pages.
    auto* owner = dynamic_cast<CDIBSnrBaseScreen*>(mpParent);
    CDIBSnrVVram* pages = owner ? owner->GetVVram() : nullptr;
    save->CreateSaveSum(pages ? pages->GetFrontImage() : nullptr);
}

void CDIBMesWnd::OnClickQSAVEBTN()
{
    TRACE("CDIBMesWnd::OnClickQSAVEBTN");
    MakeSaveSum();
    // A failed write keeps the previous quick save; the player is told.
    if (!SaveSlot(kQuickSaveSlot)) GetServices().ErrorWrite("CDIBMesWnd", kQuickSaveFile);
    UpdateEnableQLoadBtn();
}

void CDIBMesWnd::OnClickQLOADBTN()
{
    TRACE("CDIBMesWnd::OnClickQLOADBTN");
    Services& services = GetServices();
    if (!IsSlotReadable(kQuickSaveSlot)) {
        // The quick save went away since the button was enabled: the game goes on.
        services.ErrorMsg("%s", Sj(kTextLoadFailed).c_str());
        UpdateEnableQLoadBtn();
        return;
    }
    const MesWndLayout& l = sLayout;
    const OVPARAM out = FadeParam(l.nTitleFade[0]), in = FadeParam(l.nTitleFade[1]);
    // The music fades in by the first time and out by the second, the other
    // way round from the way back to the title.
    const BGMCHANGE bgm = MusicChange("", BGM_STOP, l.nTitleFade[0], l.nTitleFade[1]);
    CallMadeScreen(CDIBSnrScreen::MakeLoadGame(kQuickSaveSlot, TitleMusic()), &out, &in, &bgm, false);
}

void CDIBMesWnd::UpdateEnableQLoadBtn()
{
    TRACE("CDIBMesWnd::UpdateEnableQLoadBtn");
    if (CDIBBaseCtrl* c = GetCtrl(MESBTN_QLOAD)) c->SetEnable(!SceneReplay() && IsSlotReadable(kQuickSaveSlot));
}

void CDIBMesWnd::OnClickSAVEBTN()
{
    TRACE("CDIBMesWnd::OnClickSAVEBTN");
    const ScreenMakers& makers = GetScreenMakers();
    if (!makers.saveLoad) return;
    MakeSaveSum();
    // The window is the owner, and it has no picture of its own: the save
    // screen shows its base image over an empty back image.
    CDIBBaseScreen* screen = makers.saveLoad(this, true);
    // Slot 999 may be readable when the save screen returns.
    mbQLoadRefresh = 1;
    const OVPARAM fade = FadeParam(sLayout.nSaveFade);
    CallMadeScreen(screen, &fade, nullptr, nullptr, true);
}

void CDIBMesWnd::OnClickLOADBTN()
{
    TRACE("CDIBMesWnd::OnClickLOADBTN");
    const ScreenMakers& makers = GetScreenMakers();
    if (!makers.saveLoad) return;
    const OVPARAM fade = FadeParam(sLayout.nLoadFade);
    CallMadeScreen(makers.saveLoad(this, false), &fade, nullptr, nullptr, true);
}

// ---- the other screens and the questions ----

void CDIBMesWnd::OnClickSYSTEMBTN()
{
    TRACE("CDIBMesWnd::OnClickSYSTEMBTN");
    const ScreenMakers& makers = GetScreenMakers();
    if (!makers.option) return;
    const OVPARAM fade = FadeParam(sLayout.nOptionFade);
    CallMadeScreen(makers.option(mpParent), &fade, nullptr, nullptr, true);
}

void CDIBMesWnd::AskConf(int32_t mode, int32_t tag)
{
    TRACE("CDIBMesWnd::AskConf");
    const ScreenMakers& makers = GetScreenMakers();
    if (!makers.conf) return;
    // Shown over the scenario screen; the answer comes back here.
    const ConfParam param = {mode, this, tag};
    const OVPARAM fade = FadeParam(sLayout.nConfFade);
    CallMadeScreen(makers.conf(mpParent, param), &fade, nullptr, nullptr, true);
}

void CDIBMesWnd::OnClickTOTITLEBTN()
{
    TRACE("CDIBMesWnd::OnClickTOTITLEBTN");
    AskConf(SceneReplay() ? CONF_MODE_REPLAY_TITLE : CONF_MODE_TITLE, 0);
}

void CDIBMesWnd::OnClickEXITBTN()
{
    TRACE("CDIBMesWnd::OnClickEXITBTN");
    AskConf(CONF_MODE_QUIT, 1);
}

// Every answer ends in a call to the flow, the last thing done here.
int32_t CDIBMesWnd::Reaction(int32_t tag, int32_t result)
{
    TRACE("CDIBMesWnd::Reaction");
    Services& services = GetServices();
    const MesWndLayout& l = sLayout;
    if (tag == 1) {
        if (result) {
            // No screen follows: the flow closes the program without asking.
            const OVPARAM fade = FadeParam(l.nExitFade[0]);
            const BGMCHANGE bgm = MusicChange("", BGM_STOP, 0, l.nExitFade[0]);
            services.ChangeScreen(&fade, nullptr, &bgm, nullptr, false);
        } else {
            const OVPARAM fade = FadeParam(l.nExitFade[1]);
            services.ReturnScreen(&fade, nullptr, nullptr, 1);
        }
        return 0;
    }
    if (!result) {
        const OVPARAM fade = FadeParam(l.nTitleFade[2]);
        services.ReturnScreen(&fade, nullptr, nullptr, 1);
        return 0;
    }
    if (SceneReplay()) {
        // Past the scenario screen to the screen that started the replay.
        auto* owner = dynamic_cast<CDIBSnrBaseScreen*>(mpParent);
        const std::string music =
            owner ? std::string(owner->mParam.szBGM, FixedLength(owner->mParam.szBGM, sizeof owner->mParam.szBGM))
                  : std::string();
        const BGMCHANGE bgm = ReturnMusicChange(music, l.nTitleFade[1], l.nTitleFade[0]);
        const OVPARAM out = FadeParam(l.nTitleFade[0]), in = FadeParam(l.nTitleFade[1]);
        services.ReturnScreen(&out, &in, &bgm, 2);
        return 0;
    }
    const BGMCHANGE bgm = MusicChange(TitleMusic(), BGM_STOP | BGM_PLAY, l.nTitleFade[1], l.nTitleFade[0]);
    return ChangeToTitle(l.nTitleFade[0], l.nTitleFade[1], bgm) ? 0 : -1;
}

// ---- choices ----

bool CDIBMesWnd::MakeSelData(int32_t i, bool enabled, int32_t x, int32_t y, const int32_t* cells)
{
    TRACE("CDIBMesWnd::MakeSelData");
    if (i < 0 || i >= kMesSelectMax) return false;
    SelData& d = mSel[i];
    d.x = x;
    d.y = y;
    for (int c = 0; c < 5; ++c) d.cells[c] = cells ? cells[c] : 0;
    d.enabled = enabled ? 1 : 0;
    return true;
}

bool CDIBMesWnd::SelectStart(int32_t value, int32_t count, const char* parts, const char* hitMap)
{
    TRACE("CDIBMesWnd::SelectStart");
    if (count < 1 || count > kMesSelectMax || value < 0 || value >= kSaveValueCount) return false;
    DeleteChoices();
    mnSelValue = value;
    mnSelCount = count;
    CopyFixed(mszSelParts, sizeof mszSelParts, parts ? parts : "");
    CopyFixed(mszSelHit, sizeof mszSelHit, hitMap ? hitMap : "");
    // The descriptor is 5 KiB of jump rows: kept off the stack.
    auto* p = new (std::nothrow) CtrlParam;
    bool ok = p != nullptr;
    for (int32_t i = 0; ok && i < count; ++i) {
        const SelData& d = mSel[i];
        *p = ButtonTemplate();
        CopyFixed(p->szParts, sizeof p->szParts, mszSelParts);
        CopyFixed(p->szHitMap, sizeof p->szHitMap, mszSelHit);
        p->nID = MESBTN_SELECT + i;
        p->nHitNo = i;
        p->bEnable = d.enabled;
        p->nX = d.x;
        p->nY = d.y;
        std::memcpy(p->button.nCell, d.cells, sizeof p->button.nCell);
        // No keyboard focus moves between choices.
        p->nJumpCount = 0;
        ok = MakeControl(CTRL_BUTTON, p) != nullptr;
    }
    delete p;
    if (!ok) {
        DeleteChoices();
        mnSelCount = 0;
        return false;
    }
    mnSelSlide = 0;
    PlaceChoices();
    StartRun(1);
    return true;
}

// Choices 1 and after come out of choice 0's place while they fade in.
void CDIBMesWnd::PlaceChoices()
{
    const int64_t t = std::clamp(mnSelSlide, 0, kMesSelectSlideMs);
    const uint32_t color = uint32_t(t * 255 / kMesSelectSlideMs) << 24 | 0xFFFFFFu;
    const CtrlPos p0 = {mSel[0].x, mSel[0].y};
    for (int32_t i = 0; i < mnSelCount; ++i) {
        CDIBBaseCtrl* c = GetCtrl(MESBTN_SELECT + i);
        if (!c) continue;
        if (i == 0) {
            c->SetPos(p0.x, p0.y);
            c->SetColor(0xFFFFFFFF);
        } else {
            const int64_t x = p0.x + (int64_t(mSel[i].x) - p0.x) * t / kMesSelectSlideMs;
            const int64_t y = p0.y + (int64_t(mSel[i].y) - p0.y) * t / kMesSelectSlideMs;
            c->SetPos(int32_t(x), int32_t(y));
            c->SetColor(color);
        }
        c->UpdateVertex();
    }
}

void CDIBMesWnd::DeleteChoices()
{
    for (int32_t id = MESBTN_SELECT; id < kMesWndCtrls; ++id)
        if (GetCtrl(id)) DeleteControl(id);
}

void CDIBMesWnd::MoveSelect(int32_t ms)
{
    TRACE("CDIBMesWnd::MoveSelect");
    if (WheelUp()) {
        // Into the backlog when it holds a page; nothing else this frame.
        OnClickBLPREVBTN();
        UpdataNameVB();
        return;
    }
    if (mnSelSlide < kMesSelectSlideMs) {
        if (mbSkip || KeyHeld(VK_CONTROL)) mnSelSlide = kMesSelectSlideMs;
        mnSelSlide = int32_t(std::min<int64_t>(int64_t(mnSelSlide) + std::max(ms, 0), kMesSelectSlideMs));
        PlaceChoices();
    }
    if (mnSelSlide >= kMesSelectSlideMs) {
        // The backlog may have disabled them.
        for (int32_t i = 0; i < mnSelCount; ++i)
            if (CDIBBaseCtrl* c = GetCtrl(MESBTN_SELECT + i)) c->SetEnable(mSel[i].enabled != 0);
        for (int32_t id = 0; id < kMesWndCtrls; ++id) {
            CDIBBaseCtrl* c = GetCtrl(id);
            if (!c || !c->IsDecide()) continue;
            if (id >= MESBTN_SELECT) {
                const int32_t picked = c->GetHitNo();
                if (CSaveData* save = GetServices().GetSaveData()) save->mnValue[mnSelValue] = picked;
                debugcompanion::OnUpdateValue(mnSelValue, picked);
                mbRun = 0;
            }
            break;
        }
    }
    if (!mbRun) {
        DeleteChoices();
        mnSelCount = 0;
        mnSelSlide = 0;
    }
    UpdataNameVB();
}

// ---- text settings ----

int32_t CDIBMesWnd::HoldFontSize(int32_t size) const
{
    const CDIBImage* image = mpTextImage[0];
    const int32_t most = image && !image->IsEmpty() ? std::max(image->GetHeight(), kMesFontSizeMin) : kMesFontSizeMax;
    return std::clamp(size, kMesFontSizeMin, std::min(most, kMesFontSizeMax));
}

bool CDIBMesWnd::RestoreTextLayout(const MESTEXTLAYOUT& saved)
{
    TRACE("CDIBMesWnd::RestoreTextLayout");
    const CDIBImage* image = mpTextImage[0];
    if (!mpTextBuffer || !image || image->IsEmpty()) return false;
    const int64_t w = int64_t(saved.nRight) - saved.nLeft + 1, h = int64_t(saved.nBottom) - saved.nTop + 1;
    const bool fits = saved.nLeft >= 0 && saved.nTop >= 0 && w >= 1 && h >= 1 && w <= image->GetWidth() &&
                      h <= image->GetHeight();
    if (!fits || HoldFontSize(saved.nFontSize) != saved.nFontSize) return false;
    mpTextBuffer->SetLayout(saved);
    return true;
}
