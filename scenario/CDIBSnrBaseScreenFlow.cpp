// Flow and variable commands: save point, file change, jumps, conditions,
// variables, the timed wait, random numbers, string comparison and the end.
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CDIBSnrBaseScreenParams.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "core/DebugCompanion.h"
#include "core/GameConst.h"
#include "core/Random.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

CSaveData* GameState() { return GetServices().GetSaveData(); }

// The index goes straight into the array, so callers must have checked it; the handlers do that
// with SnrParams::Index. The companion is told even when there is no game state.
void SetValue(int32_t index, int32_t value)
{
    if (CSaveData* s = GameState()) s->mnValue[index] = value;
    debugcompanion::OnUpdateValue(index, value);
}

// ASCII letters compare without case; every other byte (trail bytes included) exactly.
bool SameTextNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// IF's operator texts and their codes (full-width forms are double-byte Shift-JIS).
int OperatorCode(const std::string& text)
{
    struct Op {
        std::string text;
        int code;
    };
    // Built on the first call and kept, so the conversion to Shift-JIS happens once. The order of
    // rows is free: whole texts are compared, so "<" cannot match "<=".
    static const std::vector<Op> kOps = [] {
        const std::pair<const char*, int> utf8[] = {
            {"＝", 0}, {"=", 0}, {"==", 0}, {"≠", 1}, {"!=", 1}, {"<>", 1}, {"＜", 2}, {"<", 2},
            {"＞", 3}, {">", 3}, {"≦", 4},  {"<=", 4}, {"≧", 5}, {">=", 5},
        };
        std::vector<Op> ops;
        for (const auto& [u, code] : utf8) ops.push_back(Op{Sj(u), code});
        return ops;
    }();
    for (const Op& op : kOps)
        if (SameTextNoCase(text, op.text)) return op.code;
    // Lets IF tell an unknown operator text from the valid codes 0 to 5.
    return -1;
}

// A numeric operator from the script arrives here unchecked; a code outside 0 to 5 makes the
// condition false, so IF steps over instead of jumping.
bool Compare(int32_t left, int code, int32_t right)
{
    switch (code) {
    case 0: return left == right;
    case 1: return left != right;
    case 2: return left < right;
    case 3: return left > right;
    case 4: return left <= right;
    case 5: return left >= right;
    default: return false;
    }
}

}  // namespace

void CDIBSnrBaseScreen::MoveCmdLPT()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLPT");
    StepOver(true);
}

// The new file is read into a reader of its own first, so that a file that
// cannot be read leaves the old script in place (halted) instead of a reader
// without a buffer.
void CDIBSnrBaseScreen::MoveCmdLS()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdLS");
    SnrParams p(this, "LS");
    std::string name;
    // Parameters are taken strictly in script order, each call consuming the next one. A failed
    // check returns with the cursor still on this command.
    if (!p.Exact(1) || !p.Str(name, kSnrNameSize)) return;
    CSnrBuffer* next = MakeBoundReader();
    if (!next) {
        GetServices().ErrorMemory("CDIBSnrBaseScreen", "mpBuffer");
        Halt();
        GetServices().PostQuit();
        return;
    }
    if (!next->Read(name.c_str())) {
        delete next;
        ErrorRead("LS", name.c_str(), true);
        return;
    }
    // Only now is the old script given up. The name is a copy in a local string, so it remains
    // valid for the calls below.
    delete mpBuffer;
    mpBuffer = next;
    if (CSaveData* s = GameState()) s->SetSnrFileName(name.c_str());
    debugcompanion::OnSnrFileChange(name.c_str());
    // No NextCommand here: the cursor belongs to the new file, and a step would pass over its
    // first command.
    mnRunStep = 0;
    mbContinue = 1;
}

void CDIBSnrBaseScreen::MoveCmdJP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdJP");
    SnrParams p(this, "JP");
    int32_t label = 0;
    if (!p.Exact(1) || !p.Num(label)) return;
    // A successful jump has placed the cursor, so NextCommand must not follow.
    if (!mpBuffer->JumpToLabel(label)) {
        p.FailParam(1);
        return;
    }
    mbContinue = 1;
}

void CDIBSnrBaseScreen::MoveCmdONJP()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdONJP");
    SnrParams p(this, "ONJP");
    int32_t value = 0;
    if (!p.AtLeast(2) || !p.Num(value)) return;
    const int labels = p.Count() - 1;
    // The value is a zero-based index into the labels. With parameters 2, 10, 20, 30 there are 3
    // labels, the loop reads three times and ends on 30. If that jump fails, parameter 2 + 2 = 4
    // is named. Labels behind the chosen one are not read.
    if (value >= 0 && value < labels) {
        int32_t label = 0;
        for (int32_t i = 0; i <= value; ++i)
            if (!p.Num(label)) return;
        if (!mpBuffer->JumpToLabel(label)) {
            p.FailParam(int(value) + 2);
            return;
        }
    } else {
        // No label has that index; the labels are still checked for their kind.
        int32_t label = 0;
        for (int i = 0; i < labels; ++i)
            if (!p.Num(label)) return;
        mpBuffer->NextCommand();
    }
    mbContinue = 1;
}

void CDIBSnrBaseScreen::MoveCmdMOV()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdMOV");
    SnrParams p(this, "MOV");
    int32_t index = 0, value = 0;
    // Both parameters are read before anything is written, so a bad value leaves the variable
    // alone. The index range protects the raw array access in SetValue.
    if (!p.Exact(2, "MOVE") || !p.Index(index, 0, kSaveValueCount - 1) || !p.Num(value)) return;
    SetValue(index, value);
    mpBuffer->NextCommand();
    mbContinue = 1;
}

void CDIBSnrBaseScreen::MoveCmdIF()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdIF");
    SnrParams p(this, "IF");
    const int count = p.Count();
    // Each condition takes three parameters and the label one: 4 is one condition, 7 is two, while
    // 5 leaves a remainder and is refused.
    if (count < 4 || (count - 1) % 3 != 0) {
        p.FailCount();
        return;
    }
    const int conditions = (count - 1) / 3;
    // The conditions are joined by AND. The first false one steps over the command at once,
    // leaving later conditions and the label unchecked.
    for (int k = 0; k < conditions; ++k) {
        int32_t left = 0, right = 0, code = 0;
        if (!p.Num(left)) return;
        if (p.NextIsString()) {
            // Taken before Str consumes the operator, so the error names the operator and not the
            // parameter behind it.
            const int position = p.Position();
            std::string op;
            if (!p.Str(op)) return;
            code = OperatorCode(op);
            if (code < 0) {
                ErrorTypeParam("IF", position);
                return;
            }
        } else if (!p.Num(code)) {
            return;
        }
        if (!p.Num(right)) return;
        if (!Compare(left, int(code), right)) {
            mpBuffer->NextCommand();
            mbContinue = 1;
            return;
        }
    }
    int32_t label = 0;
    if (!p.Num(label)) return;
    if (!mpBuffer->JumpToLabel(label)) {
        // The label is the last parameter, so its number equals the count.
        p.FailParam(count);
        return;
    }
    mbContinue = 1;
}

void CDIBSnrBaseScreen::MoveCmdATIMES()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdATIMES");
    SnrParams p(this, "ATIMES");
    int32_t ms = 0;
    if (!p.Exact(1) || !p.Num(ms)) return;
    // Only arms the timer; AWAIT does the waiting. A negative time means no limit, and 0 lets the
    // next AWAIT pass at once.
    mnWaitTime = ms < 0 ? kSnrNoTimeLimit : uint32_t(ms);
    mnWaitCount = 0;
    for (uint8_t& latch : mbKeyLatch) latch = 0;
    mpBuffer->NextCommand();
    // Ends the run for this frame, so a following AWAIT first runs after Move has polled the keys
    // again.
    mbContinue = 0;
}

void CDIBSnrBaseScreen::MoveCmdAWAIT()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdAWAIT");
    SnrParams p(this, "AWAIT");
    int32_t keySwitch = 0;
    int32_t vars[kLatchCount] = {};
    if (!p.Exact(6) || !p.Num(keySwitch)) return;
    for (int32_t& v : vars)
        if (!p.Index(v, 0, kSaveValueCount - 1)) return;
    // Holds for both outcomes: even when the wait is over, the next command runs in the next
    // frame.
    mbContinue = 0;
    // A latched key ends the wait by lifting the elapsed time to the target. This also works
    // without a limit, where both become 0xFFFFFFFF and the test below no longer holds. With a key
    // switch of 0 the keys do not shorten the wait, but they are still reported.
    if (keySwitch != 0)
        for (uint8_t latch : mbKeyLatch)
            if (latch) mnWaitCount = mnWaitTime;
    if (mnWaitCount < mnWaitTime) return;
    // All five variables are written, so an old 1 does not survive. If two share an index, the
    // later latch wins.
    for (int i = 0; i < kLatchCount; ++i) SetValue(vars[i], mbKeyLatch[i] ? 1 : 0);
    // With target and elapsed both 0, another AWAIT without a new ATIMES does not wait.
    mnWaitTime = 0;
    mnWaitCount = 0;
    for (uint8_t& latch : mbKeyLatch) latch = 0;
    mpBuffer->NextCommand();
}

// The range is taken in 64 bits: hi - lo + 1 never wraps to 0, so the whole
// 32-bit range gives lo + r like any other.
void CDIBSnrBaseScreen::MoveCmdRANDOM()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdRANDOM");
    SnrParams p(this, "RANDOM");
    int32_t index = 0, a = 0, b = 0;
    if (!p.Exact(3) || !p.Index(index, 0, kSaveValueCount - 1) || !p.Num(a) || !p.Num(b)) return;
    int32_t value = a;
    if (a != b) {
        // The bounds may come in either order and both can be drawn: for 5 and 3, lo is 3 and the
        // size 3, so r = 7 gives 3 + 1 = 4.
        const int64_t lo = a < b ? a : b;
        const int64_t hi = a < b ? b : a;
        const int64_t r = keva::Random();
        value = static_cast<int32_t>(lo + r % (hi - lo + 1));
    }
    if (CSaveData* s = GameState()) s->mnValue[index] = value;
    mpBuffer->NextCommand();
    mbContinue = 1;
}

void CDIBSnrBaseScreen::MoveCmdCMPSTR()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdCMPSTR");
    SnrParams p(this, "CMPSTR");
    std::string a, b;
    int32_t label = 0;
    if (!p.Exact(3) || !p.Str(a, 256) || !p.Str(b, 256) || !p.Num(label)) return;
    if (SameTextNoCase(a, b)) {
        if (!mpBuffer->JumpToLabel(label)) {
            p.FailParam(3);
            return;
        }
        // A match ends the run for this frame and the label's command follows in the next; a
        // mismatch may go on at once.
        mbContinue = 0;
    } else {
        mpBuffer->NextCommand();
        mbContinue = 1;
    }
}

// Leaves the cursor on this command. Closing is only requested, so frames can still come, and the
// halt keeps END from running again in them.
void CDIBSnrBaseScreen::MoveCmdEND()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdEND");
    GetServices().PostQuit();
    mbRun = 0;
    mbContinue = 0;
    Halt();
}
