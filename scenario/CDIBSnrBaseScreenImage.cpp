// Image, layer, transition, camera, cursor, animation and movie-sprite commands,
// and the pages' part of the interpreter's frame.
//
// Layer commands always change the back page. Slot, layer, animation and cursor
// numbers outside their tables are parameter errors.
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "graphics/CDIBCamera.h"
#include "graphics/CDIBMovieSprite.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "graphics/OVPARAM.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrAction.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CDIBSnrBaseScreenParams.h"
#include "scenario/CDIBSnrLayer.h"
#include "scenario/CDIBSnrVVram.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "core/DebugCompanion.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

constexpr int32_t kBackPage = 1;  // what the debug companion calls the back page
constexpr int32_t kSystemCursors = 16;

// The services are asked again on every use, and the result may be null, so each handler tests the
// cache and the game state before touching a slot.
CSpriteCache* Cache() { return GetServices().GetSpriteCache(); }
CSaveData* GameState() { return GetServices().GetSaveData(); }

// Called after the layer has been changed, so the size and bits come from the layer's present
// image, not from the parameters. A missing layer or one without an image is sent as 0 by 0 with
// null bits, while the name still goes out as given.
void SendLayerImage(int32_t layer, const CDIBSnrLayer* l, const char* name)
{
    const CDIBSprite* image = l ? l->GetProp().pImage : nullptr;
    if (image)
        debugcompanion::OnUpdateLayImage(kBackPage, layer, name, image->GetWidth(), image->GetHeight(),
                                         image->GetBits());
    else
        debugcompanion::OnUpdateLayImage(kBackPage, layer, name, 0, 0, nullptr);
}

}  // namespace

// ---- the pages' part ----

bool CDIBSnrBaseScreen::CreatePages()
{
    TRACE("CDIBSnrBaseScreen::CreatePages");
    // The pointer is overwritten without a delete, so no pages may exist at this point. If
    // Initialize fails the object is deleted and the pointer goes back to null, the state that the
    // other page methods and the layer commands test for.
    mpVVram = new (std::nothrow) CDIBSnrVVram();
    if (!mpVVram) return false;
    if (!mpVVram->Initialize()) {
        delete mpVVram;
        mpVVram = nullptr;
        return false;
    }
    return true;
}

// Deleting null is harmless, so this may be called twice or after a failed CreatePages. The
// pointer must be cleared, because the handlers take a non-null mpVVram to mean that the pages
// exist.
void CDIBSnrBaseScreen::DeletePages()
{
    TRACE("CDIBSnrBaseScreen::DeletePages");
    delete mpVVram;
    mpVVram = nullptr;
}

void CDIBSnrBaseScreen::MovePages(int32_t ms)
{
    TRACE("CDIBSnrBaseScreen::MovePages");
    if (mpVVram) mpVVram->Move(mbSkip != 0, ms);
}

void CDIBSnrBaseScreen::DrawPages(CDIBImage* target, bool whole)
{
    TRACE("CDIBSnrBaseScreen::DrawPages");
    if (!mpVVram || !target) return;
    if (whole) mpVVram->Blt(target);
    else mpVVram->Draw(target);
}

// Without pages nothing is written, not even a marker, and LoadPages without pages reads nothing
// and answers false. Save and load therefore need the pages created first to stay in step in the
// stream.
void CDIBSnrBaseScreen::SavePages(ByteWriter& out) const
{
    TRACE("CDIBSnrBaseScreen::SavePages");
    if (mpVVram) mpVVram->Save(out);
}

bool CDIBSnrBaseScreen::LoadPages(ByteReader& in)
{
    TRACE("CDIBSnrBaseScreen::LoadPages");
    return mpVVram && mpVVram->Load(in);
}

// ---- image slots ----

void CDIBSnrBaseScreen::MoveCmdIMREAD()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdIMREAD");
    SnrParams p(this, "IMREAD");
    int32_t slot = 0;
    std::string name;
    // The parameters are read in order by one cursor, so the order of these tests must match the
    // script. A failed test has already been reported, and the return leaves out StepOver, so the
    // command stays under the cursor. The other handlers follow the same pattern.
    if (!p.Exact(2) || !p.Index(slot, 0, kSaveSlotCount - 1) || !p.Str(name)) return;
    CSaveData* save = GameState();
    CSpriteCache* cache = Cache();
    if (save && cache) {
        // The slot owns one reference from Read, so the old one is given back before the pointer
        // is overwritten; otherwise nothing would be left to free it with.
        if (save->mpImage[slot]) cache->Free(save->mpImage[slot]);
        save->mpImage[slot] = cache->Read(name.c_str());
    }
    // A failed read is reported, but the script still goes on to the next command. The slot then
    // holds null, which LYIMAGE treats as an empty slot.
    if (!save || !save->mpImage[slot]) ErrorRead("IMREAD", name.c_str(), false);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdIMFREE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdIMFREE");
    SnrParams p(this, "IMFREE");
    int32_t slot = 0;
    if (!p.Exact(1) || !p.Index(slot, 0, kSaveSlotCount - 1)) return;
    CSaveData* save = GameState();
    if (save && save->mpImage[slot]) {
        if (CSpriteCache* cache = Cache()) cache->Free(save->mpImage[slot]);
        // Cleared even when there is no cache to free through, so that a later IMREAD or LYIMAGE
        // can't use a pointer whose reference has been given back.
        save->mpImage[slot] = nullptr;
    }
    StepOver(true);
}

// ---- back-page layers ----

void CDIBSnrBaseScreen::MoveCmdLYIMAGE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYIMAGE");
    SnrParams p(this, "LYIMAGE");
    int32_t layer = 0, slot = 0;
    bool isName = false;
    std::string name;
    if (!p.Exact(2) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.NumOrStr(isName, slot, name)) return;
    if (!isName) {
        // NumOrStr checks only the kind, so the range of a slot number is tested here, before it
        // indexes mpImage. The 2 is the 1-based position of the parameter in the command.
        if (slot < 0 || slot >= kSaveSlotCount) {
            p.FailParam(2);
            return;
        }
        CSaveData* save = GameState();
        CSpriteCache* cache = Cache();
        // A slot number is turned into the cached picture's name, so both forms load through
        // SetImage below and the layer never borrows the slot's pointer. An empty slot gives the
        // empty name and ends as a read error.
        const char* key = (save && cache && save->mpImage[slot]) ? cache->GetDataID(save->mpImage[slot]) : nullptr;
        name = key ? key : "";
    }
    CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr;
    // The empty name never names a picture. A failed read has already let the
    // old picture go: clearing the layer again flags it, so that the page is
    // redrawn without that picture.
    const bool ok = l && l->SetImage(name.c_str()) && !name.empty();
    if (!ok) {
        if (l) l->SetImage(nullptr);
        ErrorRead("LYIMAGE", name.c_str(), false);
    }
    SendLayerImage(layer, l, name.c_str());
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdLYPOS()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYPOS");
    SnrParams p(this, "LYPOS");
    int32_t layer = 0, x = 0, y = 0, z = 0;
    if (!p.Exact(4) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.Num(x) || !p.Num(y) || !p.Num(z)) return;
    // A missing page or layer is passed over without an error: the companion is still told and the
    // command still completes. The other layer setters do the same.
    if (CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr) l->SetPos(x, y, z);
    debugcompanion::OnUpdateLayDrawPos(kBackPage, layer, x, y, z);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdLYSIZE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYSIZE");
    SnrParams p(this, "LYSIZE");
    int32_t layer = 0, w = 0, h = 0;
    if (!p.Exact(3) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.Num(w) || !p.Num(h)) return;
    if (CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr) l->SetBaseSize(w, h);
    debugcompanion::OnUpdateLayDrawSize(kBackPage, layer, w, h);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdLYCOLOR()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYCOLOR");
    SnrParams p(this, "LYCOLOR");
    int32_t layer = 0, a = 0, r = 0, g = 0, b = 0;
    if (!p.Exact(5) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.Num(a) || !p.Num(r) || !p.Num(g) || !p.Num(b))
        return;
    if (CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr) l->SetColor(a, r, g, b);
    // The companion hears the values as given, joined without clamping.
    const uint32_t joined = (uint32_t(a) << 24) | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
    // With a=255, r=16, g=32 and b=48 the joined value is 0xFF102030. A part above 255 runs into
    // its neighbour: g=256 sets the lowest bit of red. The unsigned casts keep the shifts defined
    // for negative values.
    debugcompanion::OnUpdateLayColor(kBackPage, layer, joined);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdLYBLEND()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYBLEND");
    SnrParams p(this, "LYBLEND");
    int32_t layer = 0, flag = 0;
    if (!p.Exact(2) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.Num(flag)) return;
    if (CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr) l->SetBlend(flag != 0);
    debugcompanion::OnUpdateLayBlend(kBackPage, layer, flag != 0 ? 1 : 0);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdLYANTI()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYANTI");
    SnrParams p(this, "LYANTI");
    int32_t layer = 0, flag = 0;
    if (!p.Exact(2) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.Num(flag)) return;
    if (CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr) l->SetAnti(flag != 0);
    debugcompanion::OnUpdateLayAnti(kBackPage, layer, flag != 0 ? 1 : 0);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdLYACTION()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYACTION");
    SnrParams p(this, "LYACTION");
    int32_t layer = 0, action = 0;
    // Scripts count animations from 0 and use -1 for none, while layers store the number plus one
    // with 0 for none. So -1 is stored as 0 and 3 as 4. The companion receives the script's
    // number, without the shift.
    if (!p.Exact(2) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.Index(action, -1, kSnrActionCount - 1)) return;
    if (CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr) l->SetAction(action + 1);
    debugcompanion::OnUpdateLayActListNo(kBackPage, layer, action);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdLYCAMSTATE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLYCAMSTATE");
    SnrParams p(this, "LYCAMSTATE");
    int32_t layer = 0, camera = 0, billboard = 0, xy = 0, w = 0;
    if (!p.Exact(5) || !p.Index(layer, 0, kSnrLayerCount - 1) || !p.Num(camera) || !p.Num(billboard) ||
        !p.Num(xy) || !p.Num(w))
        return;
    // Scripts have whole numbers only, so both rates are given in hundredths: 100 becomes 1.0 and
    // 50 becomes 0.5. They are not clamped here.
    const float xyRate = float(xy) * 0.01f;
    const float wRate = float(w) * 0.01f;
    if (CDIBSnrLayer* l = mpVVram ? mpVVram->GetBackLayer(layer) : nullptr)
        l->SetCameraState(camera != 0, billboard != 0, xyRate, wRate);
    debugcompanion::OnUpdateLayCamera(kBackPage, layer, camera != 0 ? 1 : 0);
    debugcompanion::OnUpdateLayCamBill(kBackPage, layer, billboard != 0 ? 1 : 0);
    debugcompanion::OnUpdateLayCamXYRate(kBackPage, layer, xyRate);
    debugcompanion::OnUpdateLayCamWRate(kBackPage, layer, wRate);
    StepOver(true);
}

// ---- transition ----

// Phase 0 ends the frame so that the back page is drawn once before the
// transition takes its picture; phase 1 starts the transition; phase 2 waits
// for it to end (or finishes at once when it never became active).
void CDIBSnrBaseScreen::MoveCmdOVERLAP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdOVERLAP");
    // Cleared before the phases are told apart, so every call ends the frame's run, including the
    // one that finally steps to the next command.
    mbContinue = 0;
    if (mnRunStep == 0) {
        mnRunStep = 1;
        return;
    }
    if (mnRunStep == 1) {
        // The parameters are read in phase 1 only, so a wrong parameter is reported one call after
        // the command is first reached. Phase 2 needs none of them.
        SnrParams p(this, "OVERLAP");
        int32_t effect = 0;
        if (!p.AtLeast(1) || !p.Num(effect)) return;
        OVPARAM rec;
        rec.Clear();
        // The record holds the script's effect number plus one: effect 2 is stored as 3. The
        // switch below still works with the script's own number.
        rec.nEffect = effect + 1;
        std::string name;
        switch (effect) {
        case 0:
        case 1: {
            int32_t t = 0;
            if (!p.Exact(2) || !p.Num(t)) return;
            rec.time.nTime = t + 1;
            break;
        }
        case 2: {
            int32_t soft = 255;
            // The count includes the effect number itself: 4 parameters leave the softness at 255,
            // a fifth replaces it. The name is cut to kOverlapNameBytes - 1 bytes as it is read.
            if (!p.Range(4, 5) || !p.Num(rec.alpha.nTime) || !p.Num(rec.alpha.nType) ||
                !p.Str(name, kOverlapNameBytes))
                return;
            if (p.Count() == 5 && !p.Num(soft)) return;
            CopyFixed(rec.alpha.szRule, sizeof(rec.alpha.szRule), name);
            rec.alpha.nSoft = soft;
            break;
        }
        case 3:
            if (!p.Exact(4) || !p.Num(rec.wipe.nTime) || !p.Num(rec.wipe.nType) || !p.Str(name, kOverlapNameBytes))
                return;
            CopyFixed(rec.wipe.szShape, sizeof(rec.wipe.szShape), name);
            break;
        case 4:
        case 6:
        case 8:
        case 9:
        case 13:
        case 14:
            if (!p.Exact(3) || !p.Num(rec.mode.nTime) || !p.Num(rec.mode.nMode)) return;
            break;
        case 5:
            if (!p.Exact(6) || !p.Num(rec.lens.nTime) || !p.Str(name, kOverlapNameBytes) || !p.Num(rec.lens.nStart) ||
                !p.Num(rec.lens.nEnd) || !p.Num(rec.lens.nSide))
                return;
            CopyFixed(rec.lens.szFlare, sizeof(rec.lens.szFlare), name);
            break;
        case 7:
            if (!p.Exact(6) || !p.Num(rec.bound.nTime) || !p.Num(rec.bound.nMode) || !p.Num(rec.bound.nCount) ||
                !p.Num(rec.bound.nVecX) || !p.Num(rec.bound.nVecY))
                return;
            break;
        case 10:
        case 11:
            if (!p.Exact(2) || !p.Num(rec.time.nTime)) return;
            break;
        // The count is not checked for these numbers, so extra parameters pass unnoticed. The
        // record goes on with only its effect number set.
        default:
            // Film and the numbers without an effect read nothing more.
            break;
        }
        // The record is a local, so its address is good only during this call. Without pages or an
        // overlap object nothing starts, and phase 2 then finds nothing to wait for.
        if (mpVVram && mpVVram->GetOverlap())
            mpVVram->GetOverlap()->InitEffect(mpVVram->GetFrontImage(), mpVVram->GetBackImage(), &rec);
        mnRunStep = 2;
        return;
    }
    if (mpVVram && mpVVram->GetOverlap() && mpVVram->GetOverlap()->mbActive) return;
    // The phase counter is shared by all commands and must be back at 0 before the cursor moves,
    // or the next command would start in the middle of its own phases.
    mnRunStep = 0;
    mpBuffer->NextCommand();
}

// ---- camera ----

void CDIBSnrBaseScreen::MoveCmdCAMMOVE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdCAMMOVE");
    if (mnRunStep == 0) {
        SnrParams p(this, "CAMMOVE");
        int32_t page = 0, duration = 0;
        if (!p.AtLeast(6) || !p.Num(page) || !p.Num(duration)) return;
        // After the page and the duration each key takes four numbers: 6 parameters give one key,
        // 14 give three. A remainder is ignored, so 9 parameters still give one key and the last
        // three are never read.
        const int keys = (p.Count() - 2) / 4;
        float key[kCameraKeys][4] = {};
        for (int k = 0; k < keys; ++k)
            for (int c = 0; c < 4; ++c) {
                int32_t v = 0;
                if (!p.Num(v)) return;
                // Keys beyond the table are read but not stored, so a parameter of the wrong kind
                // among them is still reported and the array is never overrun.
                if (k < kCameraKeys) key[k][c] = float(v);
            }
        // The camera is touched only after all keys have been read, so a bad parameter leaves its
        // current move as it was. Page 0 is the front camera, any other number the back one.
        CDIBCamera* camera = mpVVram ? (page == 0 ? mpVVram->GetFrontCamera() : mpVVram->GetBackCamera()) : nullptr;
        if (camera) {
            camera->ResetMove();
            for (int k = 0; k < keys && k < kCameraKeys; ++k) camera->AddMove(key[k][0], key[k][1], key[k][2], key[k][3]);
            camera->StartMove(duration);
        }
        mnRunStep = 1;
        // The frame's run goes on with the cursor still on this command, so the wait test below
        // can be made without waiting for another frame.
        mbContinue = 1;
        return;
    }
    mbContinue = 0;
    // Only the front camera's move is waited for.
    CDIBCamera* front = mpVVram ? mpVVram->GetFrontCamera() : nullptr;
    // For a back-page move this tests a camera the command did not start: with the front camera at
    // rest the script goes on at once while the back camera still moves.
    if (front && front->mbMove) return;
    mnRunStep = 0;
    mpBuffer->NextCommand();
    mbContinue = 1;
}

// ---- cursor ----

void CDIBSnrBaseScreen::MoveCmdCURSOR()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdCURSOR");
    SnrParams p(this, "CURSOR");
    int32_t slot = 0, index = 0;
    bool isName = false;
    std::string name;
    if (!p.Exact(2) || !p.Index(slot, 0, kCursorSlots - 1) || !p.NumOrStr(isName, index, name)) return;
    // Only a number is checked, against the 16 system cursors 0 to 15. A name goes to the other
    // SetCursorList overload unchecked.
    if (!isName && (index < 0 || index >= kSystemCursors)) {
        p.FailParam(2);
        return;
    }
    if (isName) GetServices().SetCursorList(int(slot), name.c_str());
    else GetServices().SetCursorList(int(slot), int(index));
    StepOver(true);
}

// ---- animations ----

void CDIBSnrBaseScreen::MoveCmdACTMAKE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdACTMAKE");
    SnrParams p(this, "ACTMAKE");
    int32_t number = 0, kind = 0;
    if (!p.AtLeast(2) || !p.Index(number, 0, kSnrActionCount - 1) || !p.Num(kind)) return;
    SnrActionParam rec;
    // Fields that a kind does not read stay zero, including the scroll points after the last one
    // given.
    std::memset(&rec, 0, sizeof(rec));
    rec.nType = kind + 1;
    // An unknown kind clears this: the command is then stepped over without an error, and the
    // animation under that number keeps its earlier setup.
    bool make = true;
    switch (kind) {
    case 0:
        // The counts include the animation number and the kind, so 5 here means three values of
        // its own.
        if (!p.Exact(5) || !p.Num(rec.rot.nPeriod) || !p.Num(rec.rot.nRepeat) || !p.Num(rec.rot.nDirection)) return;
        break;
    case 1: {
        int32_t loop = 0, curve = 0;
        if (!p.AtLeast(8) || !p.Num(rec.scroll.nTime) || !p.Num(loop) || !p.Num(curve)) return;
        rec.scroll.bLoop = loop != 0 ? 1 : 0;
        rec.scroll.bCurve = curve != 0 ? 1 : 0;
        // Only whole points that lie inside the command are taken, at most 16.
        int points = (p.Count() - 5) / 3;
        // Five parameters come before the points, so 8 give one point and 10 still give one, the
        // last two being ignored. The cap keeps the loop inside the record's arrays.
        if (points > kSnrScrollPoints) points = kSnrScrollPoints;
        rec.scroll.nCount = points;
        for (int i = 0; i < points; ++i)
            if (!p.Num(rec.scroll.nX[i]) || !p.Num(rec.scroll.nY[i]) || !p.Num(rec.scroll.nZ[i])) return;
        break;
    }
    case 2:
        if (!p.Exact(7) || !p.Num(rec.raster.nPeriod) || !p.Num(rec.raster.nFadeIn) || !p.Num(rec.raster.nFadeOut) ||
            !p.Num(rec.raster.nAmplitude) || !p.Num(rec.raster.nMode))
            return;
        break;
    case 3: {
        std::string sprite;
        if (!p.Exact(7) || !p.Num(rec.rain.nFallTime) || !p.Num(rec.rain.nCount) || !p.Num(rec.rain.nSwing) ||
            !p.Num(rec.rain.nWind) || !p.Str(sprite, kSnrRainNameBytes))
            return;
        CopyFixed(rec.rain.szSprite, sizeof(rec.rain.szSprite), sprite);
        break;
    }
    case 4:
        rec.fire.nHeatBase = 10000;
        rec.fire.nCenter = 400;
        rec.fire.nWidth = 800;
        rec.fire.nFront = 1;
        // The kind takes either no values, which keeps the four defaults above, or all four. A
        // count of 3 to 5 is an error, not a partial override.
        if (p.Count() != 2) {
            if (!p.Exact(6) || !p.Num(rec.fire.nHeatBase) || !p.Num(rec.fire.nCenter) || !p.Num(rec.fire.nWidth) ||
                !p.Num(rec.fire.nFront))
                return;
        }
        break;
    default: make = false; break;
    }
    // The pages number their animations from 1, since 0 means none in a layer, so script number 0
    // is animation 1.
    if (make && mpVVram)
        if (CDIBSnrAction* a = mpVVram->GetAction(number + 1)) a->Setup(&rec);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdACTFREE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdACTFREE");
    SnrParams p(this, "ACTFREE");
    int32_t number = 0;
    if (!p.Exact(1) || !p.Index(number, 0, kSnrActionCount - 1)) return;
    CDIBSnrAction* a = mpVVram ? mpVVram->GetAction(number + 1) : nullptr;
    // An animation that was never set up is left alone, and then no layer is searched.
    if (a && a->IsSetup()) {
        a->Release();
        for (int i = 0; i < kSnrLayerCount; ++i) {
            CDIBSnrLayer* l = mpVVram->GetFrontLayer(i);
            // The front layers and the screen that used the animation are set to 0, so they no
            // longer refer to one that has just been released.
            if (l && l->GetProp().nAction == number + 1) l->SetAction(0);
        }
        if (mpVVram->GetScreenAction() == number + 1) mpVVram->SetScreenAction(0);
    }
    StepOver(false);
}

namespace {

// ACTPLAY and ACTSTOP: 1 to 10 animation numbers, all checked before any is used.
bool ReadActionList(SnrParams& p, int32_t* numbers, int& count)
{
    // The limit of 10 is also the size of both callers' arrays, so the three must change together.
    if (!p.Range(1, 10)) return false;
    count = p.Count();
    for (int i = 0; i < count; ++i)
        if (!p.Index(numbers[i], 0, kSnrActionCount - 1)) return false;
    return true;
}

}  // namespace

void CDIBSnrBaseScreen::MoveCmdACTPLAY()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdACTPLAY");
    SnrParams p(this, "ACTPLAY");
    int32_t numbers[10] = {};
    int count = 0;
    if (!ReadActionList(p, numbers, count)) return;
    // Numbers that are not set up are passed over without an error. A number given twice is simply
    // played twice.
    for (int i = 0; i < count && mpVVram; ++i) {
        CDIBSnrAction* a = mpVVram->GetAction(numbers[i] + 1);
        if (a && a->IsSetup()) a->Play();
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdACTSTOP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdACTSTOP");
    SnrParams p(this, "ACTSTOP");
    int32_t numbers[10] = {};
    int count = 0;
    if (!ReadActionList(p, numbers, count)) return;
    for (int i = 0; i < count && mpVVram; ++i) {
        CDIBSnrAction* a = mpVVram->GetAction(numbers[i] + 1);
        if (a && a->IsSetup()) a->Stop();
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdSCREENACT()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSCREENACT");
    SnrParams p(this, "SCREENACT");
    int32_t number = 0;
    if (!p.Exact(1) || !p.Num(number)) return;
    // Only the upper end is an error. Any negative number means no screen animation and is stored
    // as 0; others are stored plus one, as for layers.
    if (number >= kSnrActionCount) {
        p.FailParam(1);
        return;
    }
    if (mpVVram) mpVVram->SetScreenAction(number < 0 ? 0 : number + 1);
    StepOver(false);
}

// ---- movie sprites ----

namespace {

// Reads the sprite for a moment and hands it to `apply` when it is a movie.
template <class Fn>
void WithMovie(const std::string& name, Fn apply)
{
    CSpriteCache* cache = Cache();
    if (!cache) return;
    // Read and Free must stay paired, also when the sprite is not a movie. The reference given to
    // apply must not be kept, since the sprite is freed right after it returns.
    CDIBSprite* sprite = cache->Read(name.c_str());
    if (!sprite) return;
    if (CDIBMovieSprite* movie = CDIBMovieSprite::From(sprite)) apply(*movie);
    cache->Free(sprite);
}

}  // namespace

void CDIBSnrBaseScreen::MoveCmdMOVIEPAUSE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMOVIEPAUSE");
    SnrParams p(this, "MOVIEPAUSE");
    std::string name;
    int32_t flag = 0;
    if (!p.Exact(2) || !p.Str(name) || !p.Num(flag)) return;
    // A name that can't be read or is not a movie is ignored without a report, unlike in the image
    // commands. The lambda may capture by reference because it runs before WithMovie returns.
    WithMovie(name, [&](CDIBMovieSprite& movie) { movie.SetPause(flag != 0); });
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdMOVIERATE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMOVIERATE");
    SnrParams p(this, "MOVIERATE");
    std::string name;
    int32_t percent = 0;
    if (!p.Exact(2) || !p.Str(name) || !p.Num(percent)) return;
    // The rate is given in percent: 100 is 1.0 and 50 is 0.5. Zero and negative values are passed
    // on as they are.
    const float rate = float(percent) * 0.01f;
    WithMovie(name, [&](CDIBMovieSprite& movie) { movie.SetRate(rate); });
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdMOVIELOOP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMOVIELOOP");
    SnrParams p(this, "MOVIELOOP");
    std::string name;
    int32_t loops = 0;
    if (!p.Exact(2) || !p.Str(name) || !p.Num(loops)) return;
    // The command calls Play with the loop number unchanged, so it is a play request and not just
    // a stored setting.
    WithMovie(name, [&](CDIBMovieSprite& movie) { movie.Play(loops); });
    StepOver(false);
}
