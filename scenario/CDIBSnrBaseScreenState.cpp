// Game-state commands, the base message, choice and movie commands (which only
// step over themselves: the interpreter has no message window) and the base
// sound commands.
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/ByteStream.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CDIBSnrBaseScreenParams.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "core/DebugCompanion.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

// May be null, so each handler tests the pointer before writing; with no save data the command
// still checks its parameters and steps over, and the script goes on.
CSaveData* GameState() { return GetServices().GetSaveData(); }

// Packs an opaque colour, alpha in the top byte: (255, 128, 0) gives 0xFFFF8000. Each channel
// keeps only its low byte rather than being clamped, so 256 becomes 0 and -1 becomes 255.
uint32_t Rgb(int32_t r, int32_t g, int32_t b)
{
    return 0xFF000000u | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

}  // namespace

// ---- game state ----

void CDIBSnrBaseScreen::MoveCmdCHKSCEXEC()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdCHKSCEXEC");
    SnrParams p(this, "CHKSCEXEC");
    int32_t index = 0;
    // The index is checked against the value table here, which is what makes the unchecked
    // mnValue[index] below valid. A refused parameter returns before StepOver and before any state
    // changes.
    if (!p.Exact(1) || !p.Index(index, 0, kSaveValueCount - 1)) return;
    CSaveData* s = GameState();
    const int32_t value = (s && s->mbSceneReplay) ? 1 : 0;
    if (s) s->mnValue[index] = value;
    // Reported even when there is no save data to hold the value; in that case the value is 0.
    debugcompanion::OnUpdateValue(index, value);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdSUBTITLE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSUBTITLE");
    SnrParams p(this, "SUBTITLE");
    std::string text;
    if (!p.Exact(1) || !p.Str(text)) return;
    // The destination is a fixed field inside the save data, so its size goes along with the text,
    // whose length the script decides.
    if (CSaveData* s = GameState()) CopyFixed(s->mSubTitle, sizeof(s->mSubTitle), text);
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdSETCGFLAG()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSETCGFLAG");
    SnrParams p(this, "SETCGFLAG");
    std::string name;
    if (!p.Exact(1) || !p.Str(name, 256)) return;
    if (CSaveData* s = GameState()) s->SetCGFlag(name.c_str());
    StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdSETSCENEFLAG()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSETSCENEFLAG");
    SnrParams p(this, "SETSCENEFLAG");
    std::string name;
    if (!p.Exact(1) || !p.Str(name, 256)) return;
    if (CSaveData* s = GameState()) s->SetSceneFlag(name.c_str());
    StepOver(true);
}

// Fills one choice slot from 17 parameters: slot index, parts name, 5 cells, hit name, id, x, y,
// enabled and 5 jumps (1 + 1 + 5 + 1 + 4 + 5). The order of the reads is the order of the script's
// parameters.
void CDIBSnrBaseScreen::MoveCmdSELITEM()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSELITEM");
    SnrParams p(this, "SELITEM");
    int32_t index = 0, id = 0, x = 0, y = 0, enabled = 0;
    // Everything is read into locals first, so a bad parameter, even the seventeenth, returns with
    // the slot as it was and never half written.
    int32_t cells[5] = {}, jump[5] = {};
    std::string parts, hit;
    if (!p.Exact(17) || !p.Index(index, 0, kSaveSlotCount - 1) || !p.Str(parts)) return;
    for (int32_t& c : cells)
        if (!p.Num(c)) return;
    if (!p.Str(hit) || !p.Num(id) || !p.Num(x) || !p.Num(y) || !p.Num(enabled)) return;
    for (int32_t& j : jump)
        if (!p.Num(j)) return;
    if (CSaveData* s = GameState()) {
        SelectItem& item = s->mSelectItem[index];
        CopyFixed(item.parts, sizeof(item.parts), parts);
        for (int i = 0; i < 5; ++i) item.cells[i] = cells[i];
        CopyFixed(item.hit, sizeof(item.hit), hit);
        item.id = id;
        item.x = x;
        item.y = y;
        // Any non-zero number is stored as 1.
        item.enabled = enabled != 0 ? 1 : 0;
        for (int i = 0; i < 5; ++i) item.jump[i] = jump[i];
    }
    StepOver(true);
}

// The first parameter picks the kind, and the kind decides how many parameters must follow. That
// is why the count is tested twice: at least one to read the kind, then the exact total, which
// includes the kind itself.
void CDIBSnrBaseScreen::MoveCmdSAVESAM()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSAVESAM");
    SnrParams p(this, "SAVESAM");
    int32_t kind = 0;
    if (!p.AtLeast(1) || !p.Num(kind)) return;
    CSaveData* s = GameState();
    switch (kind) {
    case kSaveSumCopy:
    case kSaveSumFill: {
        int32_t r = 0, g = 0, b = 0;
        // Four is the kind plus three channels.
        if (!p.Exact(4) || !p.Num(r) || !p.Num(g) || !p.Num(b)) return;
        // The colour travels through the same signed value as the strengths below. Its alpha is
        // always 0xFF, so the number is negative: white, 0xFFFFFFFF, arrives as -1.
        if (s) s->SetSaveSumValue(kind, int32_t(Rgb(r, g, b)));
        break;
    }
    case kSaveSumMosaic:
    case kSaveSumBlur: {
        int32_t strength = 0;
        if (!p.Exact(2) || !p.Num(strength)) return;
        if (s) s->SetSaveSumValue(kind, strength);
        break;
    }
    case kSaveSumSprite: {
        std::string name;
        if (!p.Exact(2) || !p.Str(name, 64)) return;
        if (s) s->SetSaveSumName(kind, name.c_str());
        break;
    }
    // An unknown kind changes nothing and is stepped over, whatever parameters follow it.
    default: break;
    }
    StepOver(true);
}

// ---- base message, choice and movie commands ----

void CDIBSnrBaseScreen::MoveCmdMOVIE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMOVIE");
    // Passes true, as the game-state commands above do; the message and choice commands below pass
    // false.
    StepOver(true);
}
void CDIBSnrBaseScreen::MoveCmdMSG()
{
    // From here on no handler builds an SnrParams, so neither the count nor the type of a
    // command's parameters is checked.
    TRACE("CDIBSnrBaseScreen::MoveCmdMSG");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMWO()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMWO");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMWC()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMWC");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdSELECT()
{
    // No choice is made here: no script value is written and no jump is taken, so the script
    // simply continues with what follows.
    TRACE("CDIBSnrBaseScreen::MoveCmdSELECT");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdSETMESSKIP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSETMESSKIP");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESFTSIZE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESFTSIZE");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESFTCOLOR()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESFTCOLOR");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESFTBLOD()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESFTBLOD");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESFTSHADOW()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESFTSHADOW");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESTXAREA()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESTXAREA");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESTXKINSOKU()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESTXKINSOKU");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESTXDOWN()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESTXDOWN");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESNAME()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESNAME");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESVPLAY()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESVPLAY");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESVSTOP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESVSTOP");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdMESRUN()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMESRUN");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdBLOGSAVEBEGIN()
{
    // Begin and end keep no state between them, so either one without the other steps over in the
    // same way.
    TRACE("CDIBSnrBaseScreen::MoveCmdBLOGSAVEBEGIN");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdBLOGSAVEEND()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdBLOGSAVEEND");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdSELMAKE()
{
    // The slots filled by SELITEM are not read here; they stay in the save data untouched.
    TRACE("CDIBSnrBaseScreen::MoveCmdSELMAKE");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdSELRUN()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSELRUN");
    StepOver(false);
}
void CDIBSnrBaseScreen::MoveCmdFACE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdFACE");
    StepOver(false);
}
