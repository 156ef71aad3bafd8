// Image control: one cell, focus by focus moves, chosen with Enter.
#include "framework/CDIBImageCtrl.h"

#include "graphics/CDIBSprite.h"
#include "platform/ByteStream.h"
#include "core/Trace.h"

// Draws a single cell that keeps its look whatever the focus. Initialize or Load supplies the cell
// number, UpdateVertex turns it and the position into a quad, and region marking and blitting both
// work from that quad.
CDIBImageCtrl::CDIBImageCtrl(CBaseGame* parent) : CDIBBaseCtrl(parent) {}

CDIBImageCtrl::~CDIBImageCtrl() { TRACE("CDIBImageCtrl::~CDIBImageCtrl"); }

bool CDIBImageCtrl::Initialize(CtrlParam* param)
{
    TRACE("CDIBImageCtrl::Initialize");
    if (!CDIBBaseCtrl::Initialize(param)) return false;
    mnType = CTRL_IMAGE;
    mnCell = param->image.nCell;
    mbUpdate = 1;
    UpdateVertex();
    return true;
}

// Tail after the base record: cell (i32).
void CDIBImageCtrl::Save(ByteWriter& out)
{
    TRACE("CDIBImageCtrl::Save");
    CDIBBaseCtrl::Save(out);
    out.I32(mnCell);
}

bool CDIBImageCtrl::Load(ByteReader& in)
{
    TRACE("CDIBImageCtrl::Load");
    bool ok = CDIBBaseCtrl::Load(in);
    mnCell = in.I32();
    // The quad is not saved, so it is rebuilt from the loaded cell and the base data.
    UpdateVertex();
    return ok && in.Ok();
}

void CDIBImageCtrl::UpdateVertex()
{
    TRACE("CDIBImageCtrl::UpdateVertex");
    if (mpParts) mpParts->SetVertex(&mVertex, mnCell, mPos.x, mPos.y, mnColor);
}

void CDIBImageCtrl::UpdateRGN(CDIBImage* image)
{
    TRACE("CDIBImageCtrl::UpdateRGN");
    AddQuadsToRGN(image, &mVertex, 1);
}

void CDIBImageCtrl::Draw(CDIBImage* target, bool force)
{
    TRACE("CDIBImageCtrl::Draw");
    // A redraw happens only after a change or on force. The flag is cleared afterwards even if Blt
    // drew nothing because the control is hidden.
    if (mbUpdate || force) Blt(target);
    mbUpdate = 0;
}

void CDIBImageCtrl::Blt(CDIBImage* target)
{
    TRACE("CDIBImageCtrl::Blt");
    if (!mbShow || !target || !mpParts) return;
    mpParts->StretchBltBlend(target, &mVertex, false);
}
