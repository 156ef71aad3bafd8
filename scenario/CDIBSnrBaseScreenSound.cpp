// Sound commands: the music, voice and effect players driven from the script.
//
// Only the two list commands let the next command run in the same frame; every
// other sound command ends the frame's run when it is done. A waiting command
// stays under the cursor with its progress in the command phase (BGMPLAY,
// BGMSTOP, VOICEPLAY, SEPLAY, SESTOP) or tests again each frame (BGMWAIT,
// VOICEWAIT, SEWAIT); the sound skip test, asked on every call, cuts every fade
// and every wait short.
//
// A missing player behaves as a player without a sound device: reads fail (and
// are reported where a read failure is), stops do nothing, waits end at once.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/ByteStream.h"
#include "core/SjisText.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CDIBSnrBaseScreenParams.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

// Longest file name handed to a player (the players' own name fields are 256 bytes).
constexpr size_t kFileNameMax = 255;
// Longest name kept in a list entry of the game state.
constexpr size_t kListNameMax = kSaveNameSize - 1;

// The handle of the effect played last by name; it lives for the whole run.
int32_t gnLastSEHandle = -1;

CSaveData* GameState() { return GetServices().GetSaveData(); }
CBGMBuffer* Bgm() { return GetServices().GetBGMBuffer(); }
CVoiceBuffer* Voice() { return GetServices().GetVoiceBuffer(); }
CSEBuffer* Se() { return GetServices().GetSEBuffer(); }

// Cuts a Shift-JIS name to at most `max` bytes without splitting a character.
void FitName(std::string& name, size_t max)
{
    if (name.size() <= max) return;
    const std::string_view s(name);
    size_t len = 0;
    while (len < s.size()) {
        const size_t next = len + sjis::CharLength(s, len);
        if (next > max) break;
        len = next;
    }
    name.resize(len);
}

// A list entry of the game state as a string (the field need not hold a NUL).
std::string ListEntry(const char (&field)[kSaveNameSize])
{
    return std::string(field, FixedLength(field, sizeof field));
}

// Stores a name into a list entry, cut on a character boundary.
void StoreListEntry(char (&field)[kSaveNameSize], std::string name)
{
    FitName(name, kListNameMax);
    CopyFixed(field, sizeof field, name);
}

// Fade times below 0 mean no fade (they would otherwise become weeks long).
uint32_t FadeMs(int32_t ms) { return ms > 0 ? uint32_t(ms) : 0u; }

int32_t SlotHandle(int32_t slot)
{
    CSaveData* s = GameState();
    return s ? s->mnSEHandle[slot] : 0;
}

// Asks the channel's running fade to complete on the next Move. Only a fading
// channel is asked: a request left on a quiet channel would cut its next fade-in.
void FinishSEFade(int32_t handle)
{
    CSEBuffer* se = Se();
    if (!se) return;
    if (CSEBuffer::Channel* c = se->GetChannel(handle))
        if (c->nFadeMode != 0) c->bFadeSkip = 1;
}

// The list commands: "<entry> <name>" stores the name into the chosen list of
// the game state. False when a parameter fails (already reported).
using NameList = char[kSaveSlotCount][kSaveNameSize];
bool StoreListCmd(CDIBSnrBaseScreen* screen, const char* command, NameList CSaveData::*list)
{
    SnrParams p(screen, command);
    int32_t entry = 0;
    std::string name;
    if (!p.Exact(2) || !p.Index(entry, 0, kSaveSlotCount - 1) || !p.Str(name, 0)) return false;
    if (CSaveData* s = GameState()) StoreListEntry((s->*list)[entry], name);
    return true;
}

// The play commands take a name, or a list entry and one parameter more: the
// kind of the first parameter selects the form and the count must fit it.
// False when the count fails (already reported).
bool ReadPlayForm(SnrParams& p, int32_t nameCount, bool& byName)
{
    if (!p.Range(nameCount, nameCount + 1)) return false;
    byName = p.NextIsString();
    if (p.Count() != (byName ? nameCount : nameCount + 1)) {
        p.FailCount();
        return false;
    }
    return true;
}

}  // namespace

// ---- sound commands ----

void CDIBSnrBaseScreen::MoveCmdBGMLIST()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdBGMLIST");
    if (StoreListCmd(this, "BGMLIST", &CSaveData::mBGMList)) StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdBGMPLAY()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdBGMPLAY");
    SnrParams p(this, "BGMPLAY");
    bool isString = false;
    int32_t music = 0, wait = 0, loop = 0, fadeIn = 0;
    std::string name;
    if (!p.Exact(4) || !p.NumOrStr(isString, music, name, 0)) return;
    if (!isString && (music < 0 || music >= kSaveSlotCount)) {
        p.FailParam(1);
        return;
    }
    if (!p.Num(wait) || !p.Num(loop) || !p.Num(fadeIn)) return;

    CBGMBuffer* bgm = Bgm();
    const bool skip = IsSoundSkip();
    if (mnRunStep == 0) {
        if (!isString) {
            CSaveData* s = GameState();
            name = s ? ListEntry(s->mBGMList[music]) : std::string();
        }
        FitName(name, kFileNameMax);
        uint32_t fade = FadeMs(fadeIn);
        bool waits = wait != 0;
        if (skip) {
            fade = 0;
            waits = false;
        }
        if (!bgm || !bgm->Read(name.c_str())) {
            ErrorRead("BGMPLAY", name.c_str(), false);
            StepOver(false);
            return;
        }
        if (bgm->Play(fade, loop != 0) && waits) {
            mnRunStep = 1;
            return;
        }
        StepOver(false);
        return;
    }
    if (bgm) {
        if (skip) bgm->mbFadeSkip = 1;
        if (bgm->mnFadeMode == 1) return;
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdBGMSTOP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdBGMSTOP");
    SnrParams p(this, "BGMSTOP");
    int32_t wait = 0, fadeOut = 0;
    if (!p.Exact(2) || !p.Num(wait) || !p.Num(fadeOut)) return;

    CBGMBuffer* bgm = Bgm();
    const bool skip = IsSoundSkip();
    if (mnRunStep == 0) {
        uint32_t fade = FadeMs(fadeOut);
        bool waits = wait != 0;
        if (skip) {
            fade = 0;
            waits = false;
        }
        if (bgm) bgm->Stop(fade);
        if (waits && bgm) {
            mnRunStep = 1;
            return;
        }
        StepOver(false);
        return;
    }
    if (bgm) {
        if (skip) bgm->mbFadeSkip = 1;
        if (bgm->mnFadeMode == 2 || bgm->mbPlay) return;
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdBGMWAIT()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdBGMWAIT");
    SnrParams p(this, "BGMWAIT");
    int32_t mode = 0;
    if (!p.Exact(1) || !p.Num(mode)) return;
    if (mode != 0 && mode != 1) {
        p.FailParam(1);
        return;
    }
    if (CBGMBuffer* bgm = Bgm()) {
        if (IsSoundSkip()) bgm->mbFadeSkip = 1;
        if (bgm->mnFadeMode == (mode == 0 ? 1 : 2)) return;
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdVOICELIST()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdVOICELIST");
    if (StoreListCmd(this, "VOICELIST", &CSaveData::mVoiceList)) StepOver(true);
}

void CDIBSnrBaseScreen::MoveCmdVOICEPLAY()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdVOICEPLAY");
    SnrParams p(this, "VOICEPLAY");
    bool byName = false;
    if (!ReadPlayForm(p, 2, byName)) return;
    std::string name;
    int32_t entry = 0, number = 0, wait = 0;
    if (byName) {
        if (!p.Str(name, 0) || !p.Num(wait)) return;
    } else {
        if (!p.Index(entry, 0, kSaveSlotCount - 1) || !p.Num(number) || !p.Num(wait)) return;
    }

    CVoiceBuffer* voice = Voice();
    const bool skip = IsSoundSkip();
    if (mnRunStep == 0) {
        // Skipping plays no voice at all, and drops the wait with it.
        if (skip) {
            StepOver(false);
            return;
        }
        if (!byName) {
            CSaveData* s = GameState();
            char digits[16];
            std::snprintf(digits, sizeof digits, "%04d", int(number));
            name = (s ? ListEntry(s->mVoiceList[entry]) : std::string()) + digits;
        }
        FitName(name, kFileNameMax);
        if (!voice || !voice->Read(name.c_str())) {
            ErrorRead("VOICEPLAY", name.c_str(), false);
            StepOver(false);
            return;
        }
        if (voice->Play(0, false) && wait != 0) {
            mnRunStep = 1;
            return;
        }
        StepOver(false);
        return;
    }
    if (voice) {
        if (skip) voice->Stop(0);
        if (voice->mbPlay) return;
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdVOICESTOP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdVOICESTOP");
    SnrParams p(this, "VOICESTOP");
    if (!p.Exact(0)) return;
    if (CVoiceBuffer* voice = Voice()) voice->Stop(0);
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdVOICEWAIT()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdVOICEWAIT");
    SnrParams p(this, "VOICEWAIT");
    if (!p.Exact(0)) return;
    if (CVoiceBuffer* voice = Voice()) {
        if (IsSoundSkip()) voice->Stop(0);
        else if (voice->mbPlay) return;
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdSEPLAY()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSEPLAY");
    SnrParams p(this, "SEPLAY");
    bool byName = false;
    if (!ReadPlayForm(p, 3, byName)) return;
    std::string name;
    int32_t slot = 0, fadeIn = 0, wait = 0, loop = 0;
    if (byName) {
        if (!p.Str(name, 0) || !p.Num(fadeIn) || !p.Num(wait)) return;
    } else {
        if (!p.Index(slot, 0, kSaveSlotCount - 1) || !p.Num(fadeIn) || !p.Num(wait) || !p.Num(loop)) return;
    }

    CSEBuffer* se = Se();
    const bool skip = IsSoundSkip();
    if (mnRunStep == 0) {
        // Skipping drops the fade-in but keeps the wait (it then lasts one frame).
        const uint32_t fade = skip ? 0u : FadeMs(fadeIn);
        if (byName) {
            FitName(name, kFileNameMax);
            gnLastSEHandle = se ? se->PlayAutoFree(name.c_str(), fade) : 0;
        } else if (se) {
            se->Play(SlotHandle(slot), fade, loop != 0);
        }
        if (wait != 0) {
            mnRunStep = 1;
            return;
        }
        StepOver(false);
        return;
    }
    // The wait lasts until the fade-in has ended, or the effect has ended before it.
    const int32_t handle = byName ? gnLastSEHandle : SlotHandle(slot);
    if (se) {
        if (skip) FinishSEFade(handle);
        if (se->GetFadeMode(handle) == 1 && se->IsPlay(handle)) return;
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdSESTOP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSESTOP");
    SnrParams p(this, "SESTOP");
    int32_t slot = 0, fadeOut = 0, wait = 0;
    if (!p.Exact(3) || !p.Index(slot, 0, kSaveSlotCount - 1) || !p.Num(fadeOut) || !p.Num(wait)) return;

    CSEBuffer* se = Se();
    const int32_t handle = SlotHandle(slot);
    const bool skip = IsSoundSkip();
    if (mnRunStep == 0) {
        const uint32_t fade = skip ? 0u : FadeMs(fadeOut);
        if (se) se->Stop(handle, fade);
        if (wait != 0) {
            mnRunStep = 1;
            return;
        }
        StepOver(false);
        return;
    }
    if (se) {
        if (skip) FinishSEFade(handle);
        if (handle > 0 && se->IsPlay(handle)) return;
    }
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdSEWAIT()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSEWAIT");
    SnrParams p(this, "SEWAIT");
    int32_t slot = 0, mode = 0;
    if (!p.Exact(2) || !p.Index(slot, 0, kSaveSlotCount - 1) || !p.Num(mode)) return;
    if (mode < 0 || mode > 2) {
        p.FailParam(2);
        return;
    }
    CSEBuffer* se = Se();
    const int32_t handle = SlotHandle(slot);
    if (!se || handle == 0) {
        StepOver(false);
        return;
    }
    const bool skip = IsSoundSkip();
    if (mode == 2) {
        if (!se->IsPlay(handle)) {
            StepOver(false);
            return;
        }
        // Stopped now, found stopped by the next frame.
        if (skip) se->Stop(handle, 0);
        return;
    }
    if (skip)
        if (CSEBuffer::Channel* c = se->GetChannel(handle)) c->bFadeSkip = 1;
    if (se->IsPlay(handle) && se->GetFadeMode(handle) == (mode == 0 ? 1 : 2)) return;
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdSEREAD()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSEREAD");
    SnrParams p(this, "SEREAD");
    int32_t slot = 0;
    std::string name;
    if (!p.Exact(2) || !p.Index(slot, 0, kSaveSlotCount - 1) || !p.Str(name, 0)) return;
    FitName(name, kFileNameMax);
    CSEBuffer* se = Se();
    CSaveData* s = GameState();
    int32_t handle = 0;
    if (s && s->mnSEHandle[slot] != 0) {
        if (se) se->Free(s->mnSEHandle[slot]);
        s->mnSEHandle[slot] = 0;
    }
    if (se && s) handle = se->Read(name.c_str());
    if (s) s->mnSEHandle[slot] = handle;
    if (handle == 0) ErrorRead("SEREAD", name.c_str(), false);
    StepOver(false);
}

void CDIBSnrBaseScreen::MoveCmdSEFREE()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdSEFREE");
    SnrParams p(this, "SEFREE");
    int32_t slot = 0;
    if (!p.Exact(1) || !p.Index(slot, 0, kSaveSlotCount - 1)) return;
    CSaveData* s = GameState();
    if (s && s->mnSEHandle[slot] != 0) {
        if (CSEBuffer* se = Se()) se->Free(s->mnSEHandle[slot]);
        s->mnSEHandle[slot] = 0;
    }
    StepOver(false);
}
