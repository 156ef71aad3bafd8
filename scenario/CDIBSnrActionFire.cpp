// The fire kind: a simulated fire image stretched over the layer's rectangle,
// behind or in front of the layer.
#include <new>

#include "graphics/CDIBFireEx.h"
#include "graphics/CDIBImage.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "core/Trace.h"

// Owns one fire simulation, built by PrepareFire for both setup and load, advanced by MoveFire and
// drawn by DrawFire. Saving writes nothing, so a loaded fire starts afresh from mParam, which must
// be filled before LoadFire. PrepareFire overwrites the pointer without deleting an earlier fire,
// so ReleaseFire has to come before a repeated setup.
bool CDIBSnrAction::PrepareFire()
{
    TRACE("CDIBSnrAction::PrepareFire");
    CDIBFireEx* f = new (std::nothrow) CDIBFireEx;
    if (!f) return false;
    if (!f->Initialize()) {
        delete f;
        return false;
    }
    f->SetMove(true, true);
    f->mnHeatBase = mParam.fire.nHeatBase;
    f->mnCenter = mParam.fire.nCenter;
    f->mnWidth = mParam.fire.nWidth;
    // Warm up, so that the fire is burning when it first shows.
    f->Move(1000);
    f->SetDrawParam(0, 0, 0, 0, 0, 0, 0, 0);
    f->mQuad = DIBVERTEX{};
    // Stored only once fully set up; a failure above leaves the member untouched.
    mKind.pFire = f;
    return true;
}

bool CDIBSnrAction::SetupFire(const SnrActionParam* param)
{
    TRACE("CDIBSnrAction::SetupFire");
    mParam = *param;
    return PrepareFire();
}

void CDIBSnrAction::ReleaseFire()
{
    TRACE("CDIBSnrAction::ReleaseFire");
    delete mKind.pFire;
    mKind.pFire = nullptr;
}

void CDIBSnrAction::SaveFire(ByteWriter&) const { TRACE("CDIBSnrAction::SaveFire"); }

void CDIBSnrAction::LoadFire(ByteReader& in)
{
    TRACE("CDIBSnrAction::LoadFire");
    if (!in.Failed()) PrepareFire();
}

void CDIBSnrAction::MoveFire(int32_t f)
{
    TRACE("CDIBSnrAction::MoveFire");
    // Stopping takes effect in one Move, with no fade, and the simulation no longer advances.
    if (!mbPlaying) {
        mbStopped = 1;
        mbActive = 0;
        mbUpdated = 1;
        return;
    }
    mbStarted = 1;
    if (mKind.pFire) mKind.pFire->Move(f);
    mbUpdated = 1;
}

void CDIBSnrAction::DrawFire(const SnrDrawParam* param)
{
    TRACE("CDIBSnrAction::DrawFire");
    CDIBFireEx* fire = mKind.pFire;
    // Once stopped, the fire keeps its last rectangle and colour.
    if (fire && mbPlaying)
        fire->SetDrawParam(param->nX, param->nY, param->nWidth, param->nHeight, param->nColor, 0, 0, 0);
    DIBVERTEX layer;
    MakeQuad(param, &layer);
    // Whichever is drawn later covers the other.
    if (mParam.fire.nFront != 0) {
        DrawQuad(param, &layer);
        if (fire) fire->Draw(param->pTarget);
    } else {
        if (fire) fire->Draw(param->pTarget);
        DrawQuad(param, &layer);
    }
}
