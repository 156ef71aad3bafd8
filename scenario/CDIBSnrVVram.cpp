/*
 * Keeps two pages of sixteen layers, a front one that is shown and a back one, and composes each
 * into its own image. Once a frame Move advances cameras, animations and layers, redraws the pages
 * that changed, then runs the transition, whose end flips mnFront and so swaps the pages without
 * copying pixels. Draw and Blt only present the result: the running transition, the front page
 * through a page animation, or the front page as it is. Both pages share one animation table,
 * which layers refer to by number. Initialize must come first; a null mpOverlap makes Move, Draw,
 * Blt and Load do nothing.
 */
#include "scenario/CDIBSnrVVram.h"

#include <new>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBMovieSprite.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "platform/ByteStream.h"
#include "framework/CInput.h"
#include "core/DebugCompanion.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

CDIBDirtyRgn* DirtyRgn() { return GetServices().GetDirtyRgn(); }

void AddAllDirty()
{
    if (CDIBDirtyRgn* rgn = DirtyRgn()) rgn->AddAll();
}

}  // namespace

CDIBSnrVVram::CDIBSnrVVram() = default;

CDIBSnrVVram::~CDIBSnrVVram()
{
    TRACE("CDIBSnrVVram::~CDIBSnrVVram");
    // The qualified name runs this class's own Release; any derived part is already gone by now.
    CDIBSnrVVram::Release();
}

// Can be called again, since it releases everything first. On false the objects created so far
// stay until Release or the destructor, so mpOverlap may be set while later entries are null; the
// other methods therefore test each pointer.
bool CDIBSnrVVram::Initialize()
{
    TRACE("CDIBSnrVVram::Initialize");
    Release();
    mpOverlap = new (std::nothrow) CDIBOverlap();
    if (!mpOverlap) return false;
    for (CDIBImage*& image : mpImage) {
        image = new (std::nothrow) CDIBImage();
        if (!image || !image->Create(kSnrPageWidth, kSnrPageHeight)) return false;
    }
    mnFront = 0;
    for (CDIBSnrAction*& action : mpAction) {
        action = new (std::nothrow) CDIBSnrAction();
        if (!action || !action->Initialize()) return false;
    }
    for (CDIBSnrLayer*& layer : mpLayer) {
        // The layer keeps the address of the table, not of one animation, and looks its number up
        // at each use. The table is a member, so that address holds as long as this object does.
        layer = new (std::nothrow) CDIBSnrLayer(mpAction);
        if (!layer || !layer->Initialize()) return false;
    }
    for (CDIBCamera*& camera : mpCamera) {
        camera = new (std::nothrow) CDIBCamera();
        if (!camera || !camera->Initialize()) return false;
    }
    for (int32_t i = 0; i < kSnrLayerCount; ++i) {
        SendToDebug_LayerInfo(0, i);
        SendToDebug_LayerInfo(1, i);
    }
    return true;
}

// Each pointer is set to null after its delete, so a second call finds nothing to free.
void CDIBSnrVVram::Release()
{
    TRACE("CDIBSnrVVram::Release");
    delete mpOverlap;
    mpOverlap = nullptr;
    for (CDIBImage*& image : mpImage) {
        delete image;
        image = nullptr;
    }
    // Layers first: they hold sprite references and name the animations.
    for (CDIBSnrLayer*& layer : mpLayer) {
        delete layer;
        layer = nullptr;
    }
    for (CDIBSnrAction*& action : mpAction) {
        delete action;
        action = nullptr;
    }
    for (CDIBCamera*& camera : mpCamera) {
        delete camera;
        camera = nullptr;
    }
}

// Numbers start at 1: 1 is mpAction[0], and 0 means none. The range check also covers
// mnScreenAction, which Load takes from the record as it stands.
CDIBSnrAction* CDIBSnrVVram::GetAction(int32_t n) const
{
    return (n >= 1 && n <= kSnrActionCount) ? mpAction[n - 1] : nullptr;
}

// Any one of three sources is enough: the caller's flag, a key from the skip table, or effects
// being switched off.
bool CDIBSnrVVram::IsPageSkip(bool skip) const
{
    TRACE("CDIBSnrVVram::IsPageSkip");
    if (skip) return true;
    CInput* input = GetServices().GetInput();
    if (input && input->CheckKeyTbl(kSkipKeyTbl)) return true;
    return GetServices().IsNoneEffect();
}

// The page number is not checked; callers pass 0 or 1.
void CDIBSnrVVram::RedrawPage(int32_t page)
{
    TRACE("CDIBSnrVVram::RedrawPage");
    CDIBImage* image = mpImage[page];
    if (!image) return;
    // Clearing first removes what layers left at their old places. The layers are then drawn in
    // index order, so a higher index paints over a lower one.
    image->FillFull(0);
    for (int32_t i = 0; i < kSnrLayerCount; ++i)
        if (CDIBSnrLayer* layer = Layer(page, i)) layer->Draw(image, mpCamera[page]);
}

void CDIBSnrVVram::Move(bool skipFlag, int32_t ms)
{
    TRACE("CDIBSnrVVram::Move");
    if (!mpOverlap) return;
    const bool skip = IsPageSkip(skipFlag);
    bool redraw[kSnrPageCount] = {false, false};

    // 1. Cameras, front first.
    for (int32_t page : {mnFront, 1 - mnFront}) {
        if (CDIBCamera* camera = mpCamera[page]) {
            camera->Move(skip, ms);
            // A moved camera changes the projection of the whole page, so the page is redrawn even
            // if none of its layers is dirty.
            if (camera->mbUpdate) redraw[page] = true;
        }
    }
    // 2. Every animation, in number order.
    for (CDIBSnrAction* action : mpAction)
        if (action) action->Move(skip, ms);
    // 3. Layers: a dirty one makes its page redraw; Move decides the next flag.
    for (int32_t page = 0; page < kSnrPageCount; ++page)
        for (int32_t i = 0; i < kSnrLayerCount; ++i)
            if (CDIBSnrLayer* layer = Layer(page, i)) {
                // Must be read before layer->Move, which overwrites the flag. A setter called
                // since the last frame is seen here; an animation that advanced in step 2 sets the
                // flag for the next frame's redraw.
                if (layer->IsDirty()) redraw[page] = true;
                layer->Move(ms);
            }
    // 4. Redraw the pages that changed.
    for (int32_t page = 0; page < kSnrPageCount; ++page)
        if (redraw[page]) RedrawPage(page);

    // 5. The transition; its end exchanges the pages.
    if (mpOverlap->mbActive) {
        if (skip) mpOverlap->mbSkip = 1;
        mpOverlap->Move(ms);
        // Asked again because Move may just have finished the transition.
        if (!mpOverlap->mbActive) {
            debugcompanion::OnLayOverlap();
            for (int32_t i = 0; i < kSnrLayerCount; ++i)
                if (CDIBSnrLayer* layer = Layer(mnFront, i)) layer->SetDefaultProp();
            // The order matters: before the flip mnFront still names the outgoing page, whose
            // layers were just reset. After it, 1 - mnFront names that same page, so its camera is
            // reset and its layers are reported as back layers.
            mnFront = 1 - mnFront;
            if (CDIBCamera* camera = mpCamera[1 - mnFront]) camera->Reset();
            for (int32_t i = 0; i < kSnrLayerCount; ++i) SendToDebug_LayerInfo(1 - mnFront, i);
        }
        // Also reached in the frame that ends the transition, when the new front page has to
        // replace the last blended picture.
        AddAllDirty();
    } else {
        // 6. The front page or the page animation changed the screen.
        const CDIBSnrAction* screen = mnScreenAction != 0 ? GetAction(mnScreenAction) : nullptr;
        // A redraw of the back page alone leaves the screen unchanged and marks nothing.
        if (redraw[mnFront] || (screen && screen->IsUpdated())) AddAllDirty();
    }

    // 7. A movie shown on several layers advances once per frame.
    for (CDIBSnrLayer* layer : mpLayer)
        if (CDIBMovieSprite* movie = layer ? CDIBMovieSprite::From(layer->GetProp().pImage) : nullptr)
            movie->ClearMoved();
}

void CDIBSnrVVram::Draw(CDIBImage* target)
{
    TRACE("CDIBSnrVVram::Draw");
    if (!target || !mpOverlap) return;
    if (mpOverlap->mbActive) {
        mpOverlap->Draw(target);
        return;
    }
    CDIBImage* front = GetFrontImage();
    if (!front) return;
    if (mnScreenAction != 0) {
        // Cleared before the lookup, so a number that names no animation leaves an empty target.
        target->FillFull(0);
        if (CDIBSnrAction* action = GetAction(mnScreenAction)) {
            // The finished front page is the source, at the origin and in its own size, with no
            // modulation colour, blending or smoothing. No camera is passed: the layers were
            // already projected when the page was composed.
            SnrDrawParam param{target, 0, 0, 0, front, front->GetWidth(), front->GetHeight(), 0xFFFFFFFFu, 0, 0,
                               nullptr};
            action->Draw(&param);
        }
        return;
    }
    const CDIBDirtyRgn* rgn = DirtyRgn();
    if (rgn && rgn->mpRgnData) {
        // Region rectangles have exclusive right and bottom edges.
        for (const DIBRECT& r : rgn->mpRgnData->rects)
            front->Copy(target, r.left, r.top, r.left, r.top, r.right - r.left, r.bottom - r.top);
    } else {
        front->Copy(target, 0, 0, 0, 0, front->GetWidth(), front->GetHeight());
    }
}

// Shows the same picture as Draw but ignores the dirty region and copies the whole front page. The
// two cases handed to Draw do not consult the region either.
void CDIBSnrVVram::Blt(CDIBImage* target)
{
    TRACE("CDIBSnrVVram::Blt");
    if (!target || !mpOverlap) return;
    if (mpOverlap->mbActive || mnScreenAction != 0) {
        Draw(target);
        return;
    }
    if (CDIBImage* front = GetFrontImage()) front->Copy(target, 0, 0, 0, 0, front->GetWidth(), front->GetHeight());
}

void CDIBSnrVVram::SendToDebug_LayerInfo(int32_t page, int32_t index) const
{
    TRACE("CDIBSnrVVram::SendToDebug_LayerInfo");
    const CDIBSnrLayer* layer = Layer(page, index);
    if (!layer) return;
    // The debugger is told front (0) or back (1), not the page number: with mnFront at 1, page 0
    // is reported as 1.
    const int32_t back = page != mnFront ? 1 : 0;
    const SnrLayerProp& p = layer->GetProp();
    if (p.pImage)
        debugcompanion::OnUpdateLayImage(back, index, layer->GetImageName(), p.pImage->GetWidth(),
                                         p.pImage->GetHeight(), p.pImage->GetBits());
    else
        debugcompanion::OnUpdateLayImage(back, index, "", 0, 0, nullptr);
    debugcompanion::OnUpdateLayDrawPos(back, index, p.nX, p.nY, p.nZ);
    debugcompanion::OnUpdateLayDrawSize(back, index, p.nWidth, p.nHeight);
    debugcompanion::OnUpdateLayColor(back, index, p.nColor);
    debugcompanion::OnUpdateLayBlend(back, index, p.bBlend);
    debugcompanion::OnUpdateLayAnti(back, index, p.bAnti);
    debugcompanion::OnUpdateLayActListNo(back, index, p.nAction);
    debugcompanion::OnUpdateLayCamera(back, index, p.bCamera);
    debugcompanion::OnUpdateLayCamBill(back, index, p.bBillboard);
    debugcompanion::OnUpdateLayCamXYRate(back, index, p.fXYRate);
    debugcompanion::OnUpdateLayCamWRate(back, index, p.fWRate);
}

// ---------------------------------------------------------------------------
// The pages' record, little-endian:
//   size              field
//   4                 i32 front page (0 or 1)
//   4                 i32 page animation (animation number + 1, 0 none)
//   256 records       the animations, number order (CDIBSnrAction::Save)
//   32 records        the layers: page 0's layers 0-15, then page 1's (CDIBSnrLayer::Save)
//   2 x 168           the cameras, page 0's first (CDIBCamera::Save)
// ---------------------------------------------------------------------------
void CDIBSnrVVram::Save(ByteWriter& out) const
{
    TRACE("CDIBSnrVVram::Save");
    // No record carries a length or tag, so Load must read in exactly this order. The 32 layer
    // records take 3360 bytes, plus 5 for each movie name. A running transition is not stored.
    out.I32(mnFront);
    out.I32(mnScreenAction);
    for (const CDIBSnrAction* action : mpAction) {
        if (action) {
            action->Save(out);
        } else {
            // Never the case after Initialize; keeps the record in step anyway.
            CDIBSnrAction().Save(out);
        }
    }
    for (const CDIBSnrLayer* layer : mpLayer) {
        if (layer) {
            layer->Save(out);
        } else {
            // Save does not look at the animation table, so a temporary layer without one can
            // write the default record.
            CDIBSnrLayer(nullptr).Save(out);
        }
    }
    for (const CDIBCamera* camera : mpCamera) {
        if (camera) {
            camera->Save(out);
        } else {
            CDIBCamera rest;
            rest.Initialize();
            rest.Save(out);
        }
    }
}

bool CDIBSnrVVram::Load(ByteReader& in)
{
    TRACE("CDIBSnrVVram::Load");
    if (!mpOverlap) return false;
    const int32_t front = in.I32();
    const int32_t screen = in.I32();
    // A front page other than 0 or 1 would index past the pages.
    if (in.Failed() || (front != 0 && front != 1)) return false;
    // Up to here nothing has changed. A failure further on returns false with the parts already
    // read in place and the pages not redrawn.
    mnFront = front;
    mnScreenAction = screen;
    for (CDIBSnrAction* action : mpAction)
        if (!action || !action->Load(in)) return false;
    for (CDIBSnrLayer* layer : mpLayer)
        if (!layer || !layer->Load(in)) return false;
    for (CDIBCamera* camera : mpCamera)
        if (!camera || !camera->Load(in)) return false;
    // The record holds no pixels, so both pages are composed anew, and only after the cameras,
    // through which the layers are drawn.
    for (int32_t page = 0; page < kSnrPageCount; ++page) RedrawPage(page);
    return true;
}
