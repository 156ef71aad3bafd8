// The choice screen.
#include "game/CDIBSelectScreen.h"

#include <algorithm>
#include <new>

#include "core/Services.h"
#include "core/Trace.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"

namespace {

// Builds one button for each choice item named in the parameter, then waits for a pick or a
// cancel. Initialize copies the parameter into mParam, and OnDecide and OnClose later check
// against that copy. Pick and cancel both end in OnClose, which writes one number into the game
// state's variable table and hands the screen back to its caller.
constexpr int32_t kReturnFadeMs = 300;

}  // namespace

CDIBSelectScreen::CDIBSelectScreen(CBaseGame* parent) : CDIBGameScreen(parent)
{
    TRACE("CDIBSelectScreen::CDIBSelectScreen");
}

CDIBSelectScreen::~CDIBSelectScreen() { TRACE("CDIBSelectScreen::~CDIBSelectScreen"); }

bool CDIBSelectScreen::Initialize(const SelectParam* param)
{
    TRACE("CDIBSelectScreen::Initialize");
    Services& services = GetServices();
    const bool based = CDIBBaseScreen::Initialize();
    // A null parameter leaves mParam as it was; on a new screen that is all zeros, so the count of
    // 0 fails the check below.
    if (param) mParam = *param;
    mParam.szImage[kSelectImageBytes - 1] = '\0';
    CSaveData* save = services.GetSaveData();
    if (!based || !save || mParam.nCount < 1) {
        services.ErrorETC("CDIBSelectScreen", "CDIBBaseScreen::Initialize()");
        return false;
    }
    mParam.nCount = std::min(mParam.nCount, kSelectItemMax);
    // Each button from a clear descriptor: its cells are copied, not blended.
    auto* p = new (std::nothrow) CtrlParam;
    bool ok = p != nullptr;
    for (int32_t i = 0; ok && i < mParam.nCount; ++i) {
        // The indices come from the caller, so each is checked before it is used on the item
        // table; one bad index fails the whole screen.
        const int32_t index = mParam.nItem[i];
        if (index < 0 || index >= kSaveSlotCount) {
            ok = false;
            break;
        }
        const SelectItem& item = save->mSelectItem[index];
        p->Clear();
        CopyFixed(p->szParts, sizeof p->szParts, std::string_view(item.parts, FixedLength(item.parts, sizeof item.parts)));
        CopyFixed(p->szHitMap, sizeof p->szHitMap, std::string_view(item.hit, FixedLength(item.hit, sizeof item.hit)));
        // This id comes back in OnDecide and is stored as the result. With 3 items shown, only ids
        // 0 to 2 can be picked; a button with id 5 is made but does nothing.
        p->nID = item.id;
        p->nHitNo = item.id;
        p->bShow = 1;
        p->bEnable = item.enabled ? 1 : 0;
        p->nX = item.x;
        p->nY = item.y;
        p->nColor = 0xFFFFFFFF;
        p->bEnterSE = 1;
        p->bOncurSE = 1;
        p->nJumpCount = 1;
        for (int d = 0; d < kJumpDirs; ++d) p->nJump[0][d] = item.jump[d];
        for (int c = 0; c < 5; ++c) p->button.nCell[c] = item.cells[c];
        p->bCancelSE = 0;
        p->button.bBlend = 0;
        ok = MakeControl(CTRL_BUTTON, p) != nullptr;
    }
    // Freed before the result is tested, so the failure path releases it too.
    delete p;
    if (!ok) {
        services.ErrorETC("CDIBSelectScreen", "MakeControl()");
        return false;
    }
    if (mParam.szImage[0]) {
        CSpriteCache* cache = services.GetSpriteCache();
        mpBaseSprite = cache ? cache->Read(mParam.szImage) : nullptr;
        if (!mpBaseSprite) {
            services.ErrorRead("CDIBSelectScreen", mParam.szImage);
            return false;
        }
    }
    UpdateBaseImage(true);
    CopyImage(mpDrawImage);
    services.ResetLossTime();
    return true;
}

void CDIBSelectScreen::Move(int32_t ms)
{
    TRACE("CDIBSelectScreen::Move");
    MoveDialog(ms);
}

// No sound: the cancel of a choice is silent.
void CDIBSelectScreen::OnCancel() { OnClose(kSelectCancel); }

void CDIBSelectScreen::OnDecide(int32_t id)
{
    // A button whose id is not one of the values shown is not a pick.
    if (id >= 0 && id < mParam.nCount) OnClose(id);
}

void CDIBSelectScreen::OnClose(int32_t value)
{
    TRACE("CDIBSelectScreen::OnClose");
    Services& services = GetServices();
    CSaveData* save = services.GetSaveData();
    // Stored before the return is requested, so the script finds the value when it goes on.
    if (save && mParam.nValue >= 0 && mParam.nValue < kSaveValueCount) save->mnValue[mParam.nValue] = value;
    const OVPARAM fade = FadeParam(kReturnFadeMs);
    services.ReturnScreen(&fade, nullptr, nullptr, 1);
}
