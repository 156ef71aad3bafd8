// Message window: the operation loop, typing, pages, clearing and the glyph drawing.
#include <algorithm>
#include <cstring>

#include "core/KeyCodes.h"
#include "core/Services.h"
#include "core/Trace.h"
#include "game/CDIBMesWnd.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "scenario/CMesTextBuffer.h"
#include "scenario/CSaveData.h"

namespace {

// Message speed 0-255 as characters per second: 10 to 100, 100 shows a run at once.
int32_t TypingSpeed()
{
    CSaveData* save = GetServices().GetSaveData();
    const int32_t mes = std::clamp(save ? save->mConfig.nMesSpeed : kDefaultConfig.nMesSpeed, 0, 255);
    return std::max(mes * 100 / 255, 10);
}

int32_t SaturatedSum(int32_t a, int64_t b)
{
    return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

}  // namespace

void CDIBMesWnd::MoveText(int32_t ms)
{
    TRACE("CDIBMesWnd::MoveText");
    if (WheelUp()) {
        // Into the backlog (when it holds a page); nothing is played this frame.
        OnClickBLPREVBTN();
    } else {
        mbContinue = 0;
        do {
            if (mnPC < 0 || mnPC >= kMesTextOpSlots) {
                mnPC = kMesTextOpSlots - 1;
                mOps[mnPC] = MESTEXTOP{};
            }
            switch (mOps[mnPC].nType) {
            case MESOP_END: MovePutNull(); break;
            case MESOP_PAGE: MovePutPage(ms); break;
            case MESOP_CHAR: MovePutWord(ms); break;
            case MESOP_CLEAR: MovePutClear(); break;
            case MESOP_CLICK: MovePutClick(); break;
            case MESOP_BACKLOG_ON:
                mbBLRecord = 1;
                ++mnPC;
                mbContinue = 1;
                break;
            case MESOP_BACKLOG_OFF:
                mbBLRecord = 0;
                ++mnPC;
                mbContinue = 1;
                break;
            default:  // paragraph and every other signal pass at once
                ++mnPC;
                mbContinue = 1;
                break;
            }
        } while (mbContinue);
        if (mbAuto) mnAutoWait = SaturatedSum(mnAutoWait, -int64_t(ms));
    }
    UpdataNameVB();
}

void CDIBMesWnd::MovePutNull()
{
    TRACE("CDIBMesWnd::MovePutNull");
    mbContinue = 0;
    if (mnMesID >= 0)
        if (CSaveData* save = GetServices().GetSaveData()) save->SetKidokuFlag(mnMesID);
    // The next message's operations are written over this one.
    mbRun = 0;
}

void CDIBMesWnd::MovePutWord(int32_t ms)
{
    TRACE("CDIBMesWnd::MovePutWord");
    const int32_t speed = TypingSpeed();
    mbContinue = 0;
    mbClicked = 0;
    int32_t run = 0;
    while (mnPC + run < kMesTextOpSlots && mOps[mnPC + run].nType == MESOP_CHAR) ++run;
    if (mnTypeCount == 0) {
        mnTypeTarget = 10 * run;
        mnDrawCount = 0;
    }
    if (mbSkip || KeyHeld(VK_CONTROL)) {
        mnTypeCount = mnTypeTarget;
        mbContinue = 1;
    } else {
        // The click that completes a run does not also end the wait after it.
        if (!mbClickUsed && ClickPressed() && !IsForcusInAll()) {
            mnTypeCount = mnTypeTarget;
            mbClickUsed = 1;
        }
        if (speed == 100) {
            mnTypeCount = mnTypeTarget;
            mbContinue = 1;
        }
    }

    // Only the characters not drawn yet; a run completed at once is drawn
    // whole over the runs drawn before it on the page.
    const int32_t shown = std::min(mnTypeCount / 10, run);
    if (shown > mnDrawCount) {
        UpdateTextImage(mnTextImage, mnPC + mnDrawCount, shown - mnDrawCount, false);
        mnDrawCount = shown;
    }
    UpdateWndImage(false);

    if (mnTypeCount < mnTypeTarget) {
        mnTypeCount = int32_t(std::min<int64_t>(int64_t(mnTypeCount) + int64_t(ms) * speed / 100, mnTypeTarget));
        return;
    }
    PushBLBuffer();
    mnPC += mnDrawCount;
    mnTypeCount = 0;
}

void CDIBMesWnd::MovePutPage(int32_t ms)
{
    TRACE("CDIBMesWnd::MovePutPage");
    mbContinue = 0;
    const int32_t scrollTime = sLayout.nScrollTime;
    switch (mnPagePhase) {
    case 0:
        mbWaitShow = 1;
        if (OnClickWait()) {
            mbWaitShow = 0;
            mbClicked = 0;
            AddBLBuffer();
            UpdateEnableBLUpDownBtn();
            mnScrollCount = 0;
            mnScrollOffset = 0;
            mnPagePhase = 1;
        }
        break;
    case 1: {
        if (mnScrollCount >= scrollTime) {
            mnScrollOffset = 0;
            mnPagePhase = 2;
            return;
        }
        mnScrollCount = int32_t(std::min<int64_t>(int64_t(mnScrollCount) + ms, scrollTime));
        const int64_t height = mpTextImage[mnTextImage] ? mpTextImage[mnTextImage]->GetHeight() : 0;
        mnScrollOffset = int32_t(int64_t(mnScrollCount) * height / scrollTime);
        UpdateWndImage(true);
        break;
    }
    default:
        ++mnPC;
        mnAutoWait = CalcAutoTime(mnPC);
        mnPagePhase = 0;
        ClearTextImage(mnTextImage);
        UpdateWndImage(true);
        break;
    }
}

void CDIBMesWnd::MovePutClear()
{
    TRACE("CDIBMesWnd::MovePutClear");
    AddBLBuffer();
    UpdateEnableBLUpDownBtn();
    // The operations after this one, up to and including the next end, go to slot 0.
    const int32_t from = mnPC + 1;
    int32_t count = 0;
    bool ended = false;
    while (from + count < kMesTextOpSlots) {
        ++count;
        if (mOps[from + count - 1].nType == MESOP_END) {
            ended = true;
            break;
        }
    }
    if (count > 0) std::memmove(mOps, mOps + from, size_t(count) * sizeof(MESTEXTOP));
    if (!ended) mOps[std::min(count, kMesTextOpSlots - 1)] = MESTEXTOP{};
    mnPC = 0;
    ClearTextImage(mnTextImage);
    UpdateWndImage(true);
    mbClicked = 0;
    mbContinue = 1;
}

void CDIBMesWnd::MovePutClick()
{
    TRACE("CDIBMesWnd::MovePutClick");
    mbContinue = 0;
    mbWaitShow = 1;
    if (OnClickWait()) {
        ++mnPC;
        mbContinue = 1;
        mbWaitShow = 0;
    }
}

// ---- text image ----

void CDIBMesWnd::ClearTextImage(int index)
{
    TRACE("CDIBMesWnd::ClearTextImage");
    CDIBImage* image = GetTextImage(index);
    if (!image || !image->GetRGN()) return;
    const DIBRECT box = image->GetRGN()->GetBox();
    if (!box.IsEmpty()) image->FillBox(0, box.left, box.top, box.right - box.left, box.bottom - box.top);
    image->ClearRGN();
}

void CDIBMesWnd::UpdateTextImage(int index, int32_t slot)
{
    TRACE("CDIBMesWnd::UpdateTextImage");
    if (slot < 0 || slot >= kMesTextOpSlots) return;
    DrawTextOps(index, &mOps[slot], kMesTextOpSlots - slot, true);
}

void CDIBMesWnd::UpdateTextImage(int index, int32_t slot, int32_t count, bool clear)
{
    TRACE("CDIBMesWnd::UpdateTextImage");
    if (slot < 0 || slot >= kMesTextOpSlots) return;
    DrawTextOps(index, &mOps[slot], std::clamp(count, 0, kMesTextOpSlots - slot), clear);
}

void CDIBMesWnd::DrawTextOps(int index, const MESTEXTOP* ops, int32_t count, bool clear)
{
    TRACE("CDIBMesWnd::DrawTextOps");
    if (clear) ClearTextImage(index);
    for (int32_t i = 0; i < count && ops[i].nType == MESOP_CHAR; ++i) DrawChar(index, ops[i]);
}

bool CDIBMesWnd::SelectFont(int index, const MESTEXTOP& op)
{
    TRACE("CDIBMesWnd::SelectFont");
    CDIBImage* image = GetTextImage(index);
    if (!image) return false;
    const int32_t face = std::clamp(op.nFontIndex, 0, kMesFontFaceCount - 1);
    const int32_t size = std::clamp(op.nSize, kMesFontSizeMin, kMesFontSizeMax);
    const int32_t weight = op.bBold ? 700 : 400;
    FontSel& sel = mFontSel[index];
    if (sel.valid && sel.face == face && sel.size == size && sel.weight == weight) return true;
    // The font stays selected in the image for the characters that follow.
    sel.valid = image->BeginDrawString(mszFace[face], size, weight, 0, 0, 0, 0);
    sel.face = face;
    sel.size = size;
    sel.weight = weight;
    return sel.valid;
}

// One character into the text image: the frame pixels under its box, then the
// glyph or icon with its shadow; of the box, the pixels still equal in colour to
// the frame become transparent and all others opaque, so the text image holds
// only the text, antialiased over the frame.
void CDIBMesWnd::DrawChar(int index, const MESTEXTOP& op)
{
    TRACE("CDIBMesWnd::DrawChar");
    CDIBImage* image = GetTextImage(index);
    if (!image || image->IsEmpty() || !mpTextBuffer) return;
    const MESTEXTLAYOUT& layout = mpTextBuffer->GetLayout();
    const int32_t size = std::clamp(op.nSize, kMesFontSizeMin, kMesFontSizeMax);
    const int64_t tx = int64_t(op.nX) - layout.nLeft, ty = int64_t(op.nY) - layout.nTop;
    const int64_t x0 = std::max<int64_t>(tx, 0), y0 = std::max<int64_t>(ty, 0);
    const int64_t x1 = std::min<int64_t>(tx + size + 2, image->GetWidth());
    const int64_t y1 = std::min<int64_t>(ty + size + 2, image->GetHeight());
    if (x0 >= x1 || y0 >= y1) return;

    // The frame pixels under a row of the box: element 0 of the parts sprite
    // laid at the window image's top left; nothing (0) outside it.
    const SprtInfo* frame = mpPartsSprite ? mpPartsSprite->GetSprtInfo(0) : nullptr;
    struct FrameSpan {
        const uint32_t* row = nullptr;  // row[x + offset] for from <= x < to
        int64_t offset = 0, from = 0, to = 0;
        uint32_t At(int64_t x) const { return (x >= from && x < to) ? row[x + offset] : 0; }
    };
    auto frameSpan = [&](int64_t y) {
        FrameSpan span;
        if (!frame) return span;
        const int64_t fy = y + layout.nTop, sy = fy + frame->y;
        if (fy < 0 || fy >= frame->height || sy < 0 || sy >= mpPartsSprite->GetHeight()) return span;
        span.row = mpPartsSprite->GetRow(int32_t(sy));
        span.offset = int64_t(layout.nLeft) + frame->x;
        span.from = std::max({x0, -int64_t(layout.nLeft), -span.offset});
        span.to = std::min({x1, int64_t(frame->width) - layout.nLeft, int64_t(mpPartsSprite->GetWidth()) - span.offset});
        return span;
    };
    for (int64_t y = y0; y < y1; ++y) {
        const FrameSpan span = frameSpan(y);
        uint32_t* row = image->GetRow(int32_t(y));
        for (int64_t x = x0; x < x1; ++x) row[x] = span.At(x);
    }
    const DIBRECT box = {int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
    image->AddRGN(&box);

    const bool haveFont = SelectFont(index, op);
    const int32_t dx = int32_t(tx), dy = int32_t(ty);
    if (op.szText[0] == kMesIconByte) {
        // Icon n is element n - 1 of the icon sprite; 0 and numbers past its
        // table name no icon.
        const int32_t icon = static_cast<uint8_t>(op.szText[1]);
        if (mpIconSprite && icon >= 1 && icon <= mpIconSprite->GetSprtCount()) {
            DIBVERTEX quad;
            if (op.bShadow) {
                mpIconSprite->SetStretchVertex(&quad, icon - 1, dx + 3, dy + 3, size, size, op.nShadowColor);
                mpIconSprite->StretchBltBlend(image, &quad, false);
            }
            mpIconSprite->SetStretchVertex(&quad, icon - 1, dx + 1, dy + 1, size, size, op.nColor);
            mpIconSprite->StretchBltBlend(image, &quad, false);
        }
    } else if (haveFont) {
        char text[sizeof op.szText + 1] = {};
        std::memcpy(text, op.szText, sizeof op.szText);
        if (op.bShadow)
            image->DrawStringS(dx, dy, 2, 2, op.nColor, op.nShadowColor, text, 0, 0);
        else
            image->DrawString(dx, dy, op.nColor, text, 0, 0);
    }

    for (int64_t y = y0; y < y1; ++y) {
        const FrameSpan span = frameSpan(y);
        uint32_t* row = image->GetRow(int32_t(y));
        for (int64_t x = x0; x < x1; ++x) {
            if (((row[x] ^ span.At(x)) & 0x00FFFFFFu) == 0)
                row[x] = 0;
            else
                row[x] |= 0xFF000000u;
        }
    }
}

// With a full refresh the frame is copied in again first; then the text image's
// changed box is blended over it at the text rectangle, raised by the scroll.
void CDIBMesWnd::UpdateWndImage(bool full)
{
    TRACE("CDIBMesWnd::UpdateWndImage");
    if (!mpWndImage) return;
    if (full && mpPartsSprite)
        if (const SprtInfo* frame = mpPartsSprite->GetSprtInfo(0))
            mpPartsSprite->Copy(mpWndImage, 0, 0, frame->x, frame->y, frame->width, frame->height);
    CDIBImage* text = GetTextImage(mnTextImage);
    if (!text || !text->GetRGN() || !mpTextBuffer) return;
    const DIBRECT box = text->GetRGN()->GetBox();
    if (box.IsEmpty()) return;
    const int32_t offset = mbBLView ? 0 : mnScrollOffset;
    const int64_t height = int64_t(box.bottom) - box.top - offset;
    if (height <= 0) return;
    const MESTEXTLAYOUT& layout = mpTextBuffer->GetLayout();
    const int32_t x = SaturatedSum(layout.nLeft, box.left), y = SaturatedSum(layout.nTop, box.top);
    // A character's box takes back the frame over its neighbour's edge in the
    // text image; the frame goes under the box first, so that the window shows
    // the text image as it is, whichever frames its characters came in.
    if (!full && mpPartsSprite)
        if (const SprtInfo* frame = mpPartsSprite->GetSprtInfo(0)) {
            const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
            const int64_t x1 = std::min<int64_t>(int64_t(x) + box.right - box.left, frame->width);
            const int64_t y1 = std::min<int64_t>(int64_t(y) + height, frame->height);
            if (x0 < x1 && y0 < y1)
                mpPartsSprite->Copy(mpWndImage, int32_t(x0), int32_t(y0), int32_t(frame->x + x0),
                                    int32_t(frame->y + y0), int32_t(x1 - x0), int32_t(y1 - y0));
        }
    text->BltBlend(mpWndImage, x, y, box.left, SaturatedSum(box.top, offset), box.right - box.left, int32_t(height),
                   0xFFFFFFFF);
}
