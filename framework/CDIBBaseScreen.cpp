// Full-screen base: back and draw images, per-frame redraw of changed regions.
#include "framework/CDIBBaseScreen.h"

#include <new>

#include "framework/CDIBBaseCtrl.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "core/GameConst.h"
#include "core/Services.h"
#include "core/Trace.h"

// Keeps a full-screen picture up to date by redrawing only what changed. Move empties the draw
// image's region and steps the controls; Update then collects the changed areas, restores them
// from the back image, draws the controls and passes the rectangles to the shared dirty region.
// Draw copies those rectangles to the target, so it must follow Update. The controls are reached
// through the base's linked list.
CDIBBaseScreen::CDIBBaseScreen(CBaseGame* parent) : CBaseGame(parent) {}

CDIBBaseScreen::~CDIBBaseScreen()
{
    TRACE("CDIBBaseScreen::~CDIBBaseScreen");
    CDIBBaseScreen::Release();
}

// A failure may leave images already made; Release frees them.
bool CDIBBaseScreen::Initialize()
{
    TRACE("CDIBBaseScreen::Initialize");
    if (!CBaseGame::Initialize()) return false;
    mpBackImage = new (std::nothrow) CDIBImage();
    if (!mpBackImage || !mpBackImage->Create(game::kClientWidth, game::kClientHeight)) {
        GetServices().ErrorMemory("CDIBBaseScreen", "mpBackImage");
        return false;
    }
    mpDrawImage = new (std::nothrow) CDIBImage();
    if (!mpDrawImage || !mpDrawImage->Create(game::kClientWidth, game::kClientHeight)) {
        GetServices().ErrorMemory("CDIBBaseScreen", "mpDrawImage");
        return false;
    }
    // Only the draw image gets a region, as changes are gathered there.
    mpDrawImage->CreateRGN();
    return true;
}

// Both pointers are cleared, so the destructor may run this again.
void CDIBBaseScreen::Release()
{
    TRACE("CDIBBaseScreen::Release");
    CBaseGame::Release();
    delete mpBackImage;
    mpBackImage = nullptr;
    delete mpDrawImage;
    mpDrawImage = nullptr;
}

OVPARAM* CDIBBaseScreen::GetCallEffectParam(OVPARAM* out)
{
    TRACE("CDIBBaseScreen::GetCallEffectParam");
    if (out) out->Clear();
    return out;
}

void CDIBBaseScreen::Move(int32_t)
{
    TRACE("CDIBBaseScreen::Move");
    // Emptied before the controls step, so the region holds this frame's changes alone.
    if (mpDrawImage) mpDrawImage->ClearRGN();
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) c->Move();
}

void CDIBBaseScreen::Update()
{
    TRACE("CDIBBaseScreen::Update");
    if (!mpDrawImage || !mpBackImage) return;
    // Must precede the Draw loop below, which clears the update flags this pass depends on.
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) c->UpdateRGN(mpDrawImage);

    // Erase the old pictures of the changed controls with the back image.
    mpDrawImage->UpdateRegionData();
    if (const DIBREGIONDATA* data = mpDrawImage->GetRegionData())
        for (const DIBRECT& r : data->rects)
            mpBackImage->Copy(mpDrawImage, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top);

    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext()) c->Draw(mpDrawImage, false);

    mpDrawImage->UpdateRegionData();
    CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn();
    const DIBREGIONDATA* data = mpDrawImage->GetRegionData();
    if (!dirty || !data) return;
    for (const DIBRECT& r : data->rects) {
        // Region rectangles exclude their right and bottom edges, while the dirty manager takes
        // inclusive ones: left 10, right 20 is 10 wide and becomes 10 to 19.
        DIBINCLRECT inclusive = {r.left, r.top, r.right - 1, r.bottom - 1};
        dirty->AddRect(&inclusive);
    }
}

void CDIBBaseScreen::Draw(CDIBImage* target)
{
    TRACE("CDIBBaseScreen::Draw");
    if (!mpDrawImage || !target) return;
    CDIBDirtyRgn* dirty = GetServices().GetDirtyRgn();
    const DIBREGIONDATA* data = dirty ? dirty->mpRgnData : nullptr;
    if (data) {
        for (const DIBRECT& r : data->rects)
            mpDrawImage->Copy(target, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top);
        return;
    }
    // With no dirty data to go by, the whole picture is copied.
    mpDrawImage->Copy(target, 0, 0, 0, 0, mpDrawImage->GetWidth(), mpDrawImage->GetHeight());
}

// Builds the picture straight from the back image and the shown controls. Calling Blt rather than
// Draw leaves the update flags, and so the pending redraws, untouched.
void CDIBBaseScreen::CopyImage(CDIBImage* target)
{
    TRACE("CDIBBaseScreen::CopyImage");
    if (!target || !mpBackImage) return;
    mpBackImage->Copy(target, 0, 0, 0, 0, mpBackImage->GetWidth(), mpBackImage->GetHeight());
    for (CDIBBaseCtrl* c = mpCtrlTop; c; c = c->GetNext())
        if (c->IsShow()) c->Blt(target);
}
