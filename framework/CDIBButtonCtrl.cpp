// Push button: state cells, blended or plain drawing, caption sprite.
#include "framework/CDIBButtonCtrl.h"

#include <algorithm>
#include <new>

#include "framework/CBaseGame.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace ctrl_input {
// Defined in CDIBBaseCtrl.cpp; the two signatures must stay the same.
bool LeftHeld();
}

namespace {

// The caption sprite places the button's cells in its own element table.
class CCaptionSprite : public CDIBSprite {
public:
    // An element outside the table, or a table not yet made, is ignored.
    void SetElement(int32_t element, const SprtInfo& info)
    {
        if (mpSprtInfo && element >= 0 && element < mnSprtCount) mpSprtInfo[element] = info;
    }
};

}  // namespace

CDIBButtonCtrl::CDIBButtonCtrl(CBaseGame* parent) : CDIBBaseCtrl(parent) {}

CDIBButtonCtrl::~CDIBButtonCtrl()
{
    TRACE("CDIBButtonCtrl::~CDIBButtonCtrl");
    CDIBButtonCtrl::Release();
}

// The base runs first because it resets the kind and fills the position, colour and enabled flag
// used below. UpdateVertex comes last, as it needs the cells and the state as well.
bool CDIBButtonCtrl::Initialize(CtrlParam* param)
{
    TRACE("CDIBButtonCtrl::Initialize");
    if (!CDIBBaseCtrl::Initialize(param)) return false;
    mnType = CTRL_BUTTON;
    std::copy(param->button.nCell, param->button.nCell + 5, mnCell);
    mbUpdate = 1;
    mnState = mbEnable ? BTN_NORMAL : BTN_DISABLE;
    mbBlend = param->button.bBlend ? 1 : 0;
    UpdateVertex();
    return true;
}

// The caption sprite was made for this button alone, so it is discarded, while the shared parts
// sprite is handed back by the base.
void CDIBButtonCtrl::Release()
{
    TRACE("CDIBButtonCtrl::Release");
    CDIBBaseCtrl::Release();
    if (mpCaption) {
        if (CSpriteCache* cache = GetServices().GetSpriteCache()) cache->Discard(mpCaption);
        mpCaption = nullptr;
    }
}

// Tail after the base record: cells (5 x i32), state (i32).
void CDIBButtonCtrl::Save(ByteWriter& out)
{
    TRACE("CDIBButtonCtrl::Save");
    CDIBBaseCtrl::Save(out);
    for (int32_t c : mnCell) out.I32(c);
    out.I32(mnState);
}

// The tail is read even if the base part failed, and both results are combined. The quad is not in
// the record, so it is worked out again from the loaded values.
bool CDIBButtonCtrl::Load(ByteReader& in)
{
    TRACE("CDIBButtonCtrl::Load");
    bool ok = CDIBBaseCtrl::Load(in);
    for (int32_t& c : mnCell) c = in.I32();
    mnState = in.I32();
    UpdateVertex();
    return ok && in.Ok();
}

// Tests the quad from the last UpdateVertex, so after SetPos the old place still counts until the
// next one.
bool CDIBButtonCtrl::IsHit()
{
    TRACE("CDIBButtonCtrl::IsHit");
    return IsHitQuad(mVertex);
}

// The caption sprite replaces the parts sprite when there is one; both use the same cell numbers,
// so mnCell serves either. State changes need not call this, since AddQuadsToRGN does so before
// the redraw.
void CDIBButtonCtrl::UpdateVertex()
{
    TRACE("CDIBButtonCtrl::UpdateVertex");
    CDIBSprite* sprite = mpCaption ? mpCaption : mpParts;
    if (!sprite || mnState < 0 || mnState > 4) return;
    sprite->SetVertex(&mVertex, mnCell[mnState], mPos.x, mPos.y, mnColor);
}

// The state is worked out afresh from focus and enabled flag, which also ends a pushed look.
void CDIBButtonCtrl::SetEnable(bool enable)
{
    TRACE("CDIBButtonCtrl::SetEnable");
    CDIBBaseCtrl::SetEnable(enable);
    mnState = mbForcus ? (mbEnable ? BTN_FORCUS : BTN_FORCUS_DISABLE) : (mbEnable ? BTN_NORMAL : BTN_DISABLE);
}

void CDIBButtonCtrl::Move()
{
    TRACE("CDIBButtonCtrl::Move");
    CDIBBaseCtrl::Move();
}

void CDIBButtonCtrl::UpdateRGN(CDIBImage* image)
{
    TRACE("CDIBButtonCtrl::UpdateRGN");
    AddQuadsToRGN(image, &mVertex, 1);
}

void CDIBButtonCtrl::Draw(CDIBImage* target, bool force)
{
    TRACE("CDIBButtonCtrl::Draw");
    if (mbUpdate || force) Blt(target);
    mbUpdate = 0;
}

void CDIBButtonCtrl::Blt(CDIBImage* target)
{
    TRACE("CDIBButtonCtrl::Blt");
    if (!mbShow || !target) return;
    CDIBSprite* sprite = mpCaption ? mpCaption : mpParts;
    if (!sprite) return;
    if (mbBlend)
        sprite->StretchBltBlend(target, &mVertex, false);
    else
        sprite->StretchBltCopy(target, &mVertex, false);
}

// The base decides whether the focus may be taken; if it refuses, the picture must stay as it was.
// The other focus and press handlers follow the same pattern.
bool CDIBButtonCtrl::OnGetForcus()
{
    TRACE("CDIBButtonCtrl::OnGetForcus");
    if (!CDIBBaseCtrl::OnGetForcus()) return false;
    mnState = mbEnable ? BTN_FORCUS : BTN_FORCUS_DISABLE;
    return true;
}

bool CDIBButtonCtrl::OnKillForcus()
{
    TRACE("CDIBButtonCtrl::OnKillForcus");
    if (!CDIBBaseCtrl::OnKillForcus()) return false;
    mnState = mbEnable ? BTN_NORMAL : BTN_DISABLE;
    return true;
}

// Runs on each step while input is off, so a button shut off with the focus gives it up as soon as
// the owner is not locked.
void CDIBButtonCtrl::OnLockInput()
{
    TRACE("CDIBButtonCtrl::OnLockInput");
    OnKillForcus();
}

bool CDIBButtonCtrl::OnChangeInputType()
{
    TRACE("CDIBButtonCtrl::OnChangeInputType");
    if (!CDIBBaseCtrl::OnChangeInputType()) return false;
    mnState = mbEnable ? BTN_NORMAL : BTN_DISABLE;
    return true;
}

bool CDIBButtonCtrl::OnKeyEnterDown()
{
    TRACE("CDIBButtonCtrl::OnKeyEnterDown");
    if (!CDIBBaseCtrl::OnKeyEnterDown()) return false;
    mnState = BTN_PUSH;
    return true;
}

bool CDIBButtonCtrl::OnKeyEnterUp()
{
    TRACE("CDIBButtonCtrl::OnKeyEnterUp");
    if (!CDIBBaseCtrl::OnKeyEnterUp()) return false;
    // The base has already refused a disabled button, so the plain focus look is right here.
    mnState = BTN_FORCUS;
    return true;
}

bool CDIBButtonCtrl::OnKeyUpBtn() { return CDIBBaseCtrl::OnKeyUpBtn(); }
bool CDIBButtonCtrl::OnKeyDownBtn() { return CDIBBaseCtrl::OnKeyDownBtn(); }
bool CDIBButtonCtrl::OnKeyLeftBtn() { return CDIBBaseCtrl::OnKeyLeftBtn(); }
bool CDIBButtonCtrl::OnKeyRightBtn() { return CDIBBaseCtrl::OnKeyRightBtn(); }
bool CDIBButtonCtrl::OnKeyTabBtn() { return CDIBBaseCtrl::OnKeyTabBtn(); }

bool CDIBButtonCtrl::OnMouseLBtnDown()
{
    TRACE("CDIBButtonCtrl::OnMouseLBtnDown");
    if (!CDIBBaseCtrl::OnMouseLBtnDown()) return false;
    mnState = BTN_PUSH;
    return true;
}

bool CDIBButtonCtrl::OnMouseLBtnUp()
{
    TRACE("CDIBButtonCtrl::OnMouseLBtnUp");
    // No state is set here: the base calls OnKillForcus virtually, and the version above puts the
    // normal look back.
    return CDIBBaseCtrl::OnMouseLBtnUp();
}

bool CDIBButtonCtrl::OnMouseMove()
{
    TRACE("CDIBButtonCtrl::OnMouseMove");
    // Read before the base call, which may release the lock and so hide that a drag was going on.
    const bool dragging = PushLocked() && ctrl_input::LeftHeld();
    if (!CDIBBaseCtrl::OnMouseMove()) return false;
    // During a drag the button looks pushed only while the cursor is over it, showing whether
    // letting go would choose it.
    if (dragging) mnState = IsHit() ? BTN_PUSH : BTN_NORMAL;
    return true;
}

// Makes a private sprite with the state cells stacked in one column, so captions can be drawn
// without altering the shared parts. The column is as wide as the widest cell and as high as all
// of them together: five cells of 20 need 100. Captions must be drawn after this, as a new call
// discards the old sprite.
bool CDIBButtonCtrl::InitCaption()
{
    TRACE("CDIBButtonCtrl::InitCaption");
    CSpriteCache* cache = GetServices().GetSpriteCache();
    if (mpCaption) {
        if (cache) cache->Discard(mpCaption);
        mpCaption = nullptr;
    }
    if (!mpParts || !cache) return false;
    int32_t w = 0, h = 0;
    for (int32_t cell : mnCell) {
        const SprtInfo* info = mpParts->GetSprtInfo(cell);
        if (!info) continue;
        w = std::max<int32_t>(w, info->width);
        h += info->height;
    }
    CCaptionSprite* sprite = new (std::nothrow) CCaptionSprite();
    if (!sprite) return false;
    // The element table gets as many entries as the parts sprite has, so the original cell numbers
    // stay valid.
    if (w <= 0 || h <= 0 || !sprite->Create(w, h) || !sprite->InitSprtInfo(mpParts->GetSprtCount(), 6)) {
        delete sprite;
        return false;
    }
    int32_t y = 0;
    for (int32_t cell : mnCell) {
        const SprtInfo* from = mpParts->GetSprtInfo(cell);
        if (!from || !sprite->GetSprtInfo(cell)) continue;
        SprtInfo placed = *from;
        placed.x = 0;
        placed.y = static_cast<int16_t>(y);
        // A cell used by two states is placed twice and the later place wins. With cells 0, 1, 2,
        // 0, 3 of height 20, cell 0 ends at y = 60.
        sprite->SetElement(cell, placed);
        y += from->height;
    }
    sprite->SetUniqueName();
    // Until the cache accepts the sprite it belongs to this method, which must delete it;
    // afterwards it is given up through Discard.
    if (!cache->Add(sprite)) {
        delete sprite;
        return false;
    }
    // Set before the two calls below, since ResCaption returns at once without a caption sprite.
    mpCaption = sprite;
    ResCaption();
    UpdateVertex();
    return true;
}

// Paints the cells from the parts sprite again. It must walk them in the same order as
// InitCaption, adding the same heights, or the pictures would not line up with the element table.
void CDIBButtonCtrl::ResCaption()
{
    TRACE("CDIBButtonCtrl::ResCaption");
    if (!mpCaption || !mpParts) return;
    int32_t y = 0;
    for (int32_t cell : mnCell) {
        const SprtInfo* info = mpParts->GetSprtInfo(cell);
        if (!info) continue;
        DIBVERTEX quad;
        // Drawn in plain white at full value, because the control's own colour is applied later by
        // UpdateVertex.
        mpParts->SetVertex(&quad, cell, 0, y, 0xFFFFFFFFu);
        mpParts->Copy(mpCaption, &quad);
        y += info->height;
    }
    mbUpdate = 1;
}

// Draws text into the cell of one state. States that share a cell also share its caption, and
// without InitCaption the call does nothing.
void CDIBButtonCtrl::SetCaption(const CtrlFontParam* font, int32_t state, int32_t x, int32_t y, uint32_t color,
                                const char* text, bool glyphs)
{
    TRACE("CDIBButtonCtrl::SetCaption");
    if (!mpCaption || !font || !text || state < 0 || state > 4) return;
    const SprtInfo* cell = mpCaption->GetSprtInfo(mnCell[state]);
    if (!cell) return;
    mpCaption->BeginDrawString(font->szFace, font->nHeight, font->nWeight, font->bItalic, font->bUnderline,
                               font->bStrikeOut, font->nEscapement);
    // The caller's position is relative to the cell: y = 5 in a cell at 40 lands on 45.
    const int32_t px = x + cell->x;
    const int32_t py = y + cell->y;
    if (glyphs)
        mpCaption->DrawString(px, py, color, text, 0, 0);
    else
        mpCaption->DrawString2(px, py, color, text);
    mpCaption->EndDrawString();
    mbUpdate = 1;
}

void CDIBButtonCtrl::SetCaption(int32_t state, CDIBImage* source, const DIBVERTEX* quad)
{
    TRACE("CDIBButtonCtrl::SetCaption");
    if (!mpCaption || !source || !quad || state < 0 || state > 4) return;
    const SprtInfo* cell = mpCaption->GetSprtInfo(mnCell[state]);
    if (!cell) return;
    // Works on a copy, as the caller's quad is given relative to the cell and must not be changed.
    DIBVERTEX q = *quad;
    for (auto& p : q.pos) {
        p.x = static_cast<int16_t>(p.x + cell->x);
        p.y = static_cast<int16_t>(p.y + cell->y);
    }
    source->StretchBltBlend(mpCaption, &q, false);
    mbUpdate = 1;
}
