// Interpreter core: set-up, the frame run and dispatch, error reporters, skip
// tests and the scenario-state record.
#include "scenario/CDIBSnrBaseScreen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "media/CBGMBuffer.h"
#include "platform/Clock.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "scenario/SnrCommands.h"
#include "framework/CInput.h"
#include "core/DebugCompanion.h"
#include "core/GameConst.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

// These literals go through Sj at each use, because the error reporters take Shift-JIS.
constexpr const char* kTextUnknownName = "未知のコマンド";
constexpr const char* kTextSeekError = "コマンドシークエラー";
constexpr const char* kTextStreamEndName = "スクリプト終端";
constexpr const char* kTextStreamEnd = "ENDのないままスクリプトが終わりました";
constexpr const char* kTextNoScript = "スクリプトが読み込まれていません";
constexpr const char* kFmtMsg = "【%s】%s";
constexpr const char* kFmtNumParam = "【%s】パラメータ数が不正エラー(パラメータ数：%d個)";
constexpr const char* kFmtTypeParam = "【%s】パラメータタイプが不正エラー(パラメータ：%d番)";
constexpr const char* kFmtParam = "【%s】パラメータが不正エラー(パラメータ：%d番)";
constexpr const char* kFmtRead = "【%s】読み込みエラー(ファイル名：%s)";

// The keys the frame run latches for AWAIT, in latch order.
constexpr uint8_t kLatchKeys[kLatchCount] = {VK_LBUTTON, VK_RBUTTON, VK_RETURN, VK_ESCAPE, VK_SPACE};

// The {0, 0} row ends a table; CheckKeyTbl is given no length, so a new key must go before it.
const KEYTBL kSoundSkipTbl[] = {{VK_RETURN, 1}, {VK_LBUTTON, 1}, {0, 0}};
const KEYTBL kPageSkipTbl[] = {{VK_LBUTTON, 1}, {VK_RBUTTON, 1}, {VK_CONTROL, 2}, {VK_RETURN, 1}, {0, 0}};

CInput* Input() { return GetServices().GetInput(); }

// Without an input service every key counts as not pressed, so callers need no check of their own.
bool KeyIs(uint8_t key, int32_t mode)
{
    CInput* input = Input();
    if (!input) return false;
    KEYTBL e{key, mode};
    return input->CheckKey(&e);
}

void Quit() { GetServices().PostQuit(); }

}  // namespace

CDIBSnrBaseScreen::CDIBSnrBaseScreen(CBaseGame* parent) : CDIBBaseScreen(parent)
{
    TRACE("CDIBSnrBaseScreen::CDIBSnrBaseScreen");
}

CDIBSnrBaseScreen::~CDIBSnrBaseScreen()
{
    TRACE("CDIBSnrBaseScreen::~CDIBSnrBaseScreen");
    // The qualified name states what happens anyway: during destruction a virtual call no longer
    // reaches an override in a derived screen.
    CDIBSnrBaseScreen::Release();
}

// Gives a new reader the game state's value array and string slots, with no script read yet. The
// caller owns the result. Null means no game state, no memory or a failed Initialize; nothing is
// shown here, so the caller reports it in its own way.
CSnrBuffer* CDIBSnrBaseScreen::MakeBoundReader()
{
    TRACE("CDIBSnrBaseScreen::MakeBoundReader");
    CSaveData* save = GetServices().GetSaveData();
    if (!save) return nullptr;
    CSnrBuffer* reader = new (std::nothrow) CSnrBuffer();
    if (!reader) return nullptr;
    if (!reader->Initialize()) {
        delete reader;
        return nullptr;
    }
    reader->SetValList(save->mnValue, kSaveValueCount);
    for (int i = 0; i < kSaveStrCount; ++i) reader->SetStrList(i, save->mStrValue[i], kSaveNameSize);
    return reader;
}

bool CDIBSnrBaseScreen::Initialize(const SnrScreenParam* param)
{
    TRACE("CDIBSnrBaseScreen::Initialize");
    // Makes a second Initialize possible: the old reader is deleted before mpBuffer is overwritten
    // below.
    Release();
    if (param) mParam = *param;
    else mParam = SnrScreenParam{};
    CSaveData* save = GetServices().GetSaveData();
    if (!save) {
        GetServices().ErrorETC("CDIBSnrBaseScreen", "mpSaveData");
        return false;
    }
    if (!mpParent)
        for (int i = 0; i < kSavePlayValues; ++i) save->mnValue[i] = 0;
    // A save taken before this game's first save point must not resume the last game.
    if (!mParam.bLoad) save->ClearStateBlob();
    // Comes after the clearing above, so the companion is told the values the script will really
    // start with.
    for (int i = 0; i < kSavePlayValues; ++i) debugcompanion::OnUpdateValue(i, save->mnValue[i]);

    if (!CreatePages()) {
        GetServices().ErrorETC("CDIBSnrBaseScreen", "mpVVram");
        return false;
    }
    mpBuffer = MakeBoundReader();
    if (!mpBuffer) {
        GetServices().ErrorETC("CDIBSnrBaseScreen", "mpBuffer");
        return false;
    }
    mbContinue = 0;
    mnRunStep = 0;
    mbHalt = 0;
    mnCommandCount = 0;
    return true;
}

void CDIBSnrBaseScreen::Release()
{
    TRACE("CDIBSnrBaseScreen::Release");
    DeletePages();
    delete mpBuffer;
    // Initialize and the destructor both come through here, so the pointer must not keep the
    // deleted reader.
    mpBuffer = nullptr;
    if (CBGMBuffer* bgm = GetServices().GetBGMBuffer()) bgm->mbSmallVolume = 0;
}

void CDIBSnrBaseScreen::Move(int32_t ms)
{
    TRACE("CDIBSnrBaseScreen::Move");
    const uint32_t start = platform::NowMs();
    // This loop only sets latches and never clears them, so a short press made frames before AWAIT
    // reads them is still seen.
    for (int i = 0; i < kLatchCount; ++i)
        if (KeyIs(kLatchKeys[i], 1)) mbKeyLatch[i] = 1;
    // The timer advances once per frame and before the commands, so an AWAIT run below already
    // sees this frame's time. It may end past the target: with target 100, 90 + 16 gives 106 and
    // counting stops there.
    if (mnWaitTime != kSnrNoTimeLimit && mnWaitCount < mnWaitTime && ms > 0) {
        // Saturates: wrapping round would step past a target near the end of
        // the range (a damaged save) and wait for ever.
        mnWaitCount = uint32_t(std::min<uint64_t>(uint64_t(mnWaitCount) + uint32_t(ms), UINT32_MAX));
    }
    mbContinue = 0;
    if (!mbHalt) {
        do {
            // Cleared before each command, so a handler that returns early, for instance after a
            // failed parameter check, ends the run for this frame.
            mbContinue = 0;
            Dispatch();
            // Reported after the handler, so the position is that of the command to run next. The
            // reader is fetched afresh because LS replaces it.
            if (mpBuffer && mpBuffer->HasFile()) debugcompanion::OnSnrCmdChange(mpBuffer->GetPos());
        } while (!mbHalt && mbContinue && platform::NowMs() - start < kSnrFrameBudgetMs);
    }
    // Runs when halted too: pages keep moving while the script stands still.
    MovePages(ms);
}

void CDIBSnrBaseScreen::Draw(CDIBImage* target)
{
    TRACE("CDIBSnrBaseScreen::Draw");
    DrawPages(target, false);
}

void CDIBSnrBaseScreen::CopyImage(CDIBImage* target)
{
    TRACE("CDIBSnrBaseScreen::CopyImage");
    DrawPages(target, true);
}

void CDIBSnrBaseScreen::Update() { TRACE("CDIBSnrBaseScreen::Update"); }

bool CDIBSnrBaseScreen::Save(int32_t)
{
    TRACE("CDIBSnrBaseScreen::Save");
    return true;
}

bool CDIBSnrBaseScreen::Load(const uint8_t*)
{
    TRACE("CDIBSnrBaseScreen::Load");
    return true;
}

// The scenario-state record of the interpreter, packed little-endian:
//   size   field
//   ...    pages' record (front page, page animation, 256 animations, 32 layers, 2 cameras)
//   72+4n  reader's SnrSaveBlock: name[64], u32 cursor (file offset), u32 depth n, n x u32
//   4      i32 load point
//   4      u32 wait timer target (0xFFFFFFFF: no limit)
//   4      u32 wait timer elapsed
void CDIBSnrBaseScreen::SaveState(ByteWriter& out, int32_t loadPoint) const
{
    TRACE("CDIBSnrBaseScreen::SaveState");
    SavePages(out);
    // Writes nothing without a reader, which would shift all later fields; SaveStateBlob refuses
    // that case beforehand. The order here must match LoadState exactly.
    if (mpBuffer) mpBuffer->Save(out);
    out.I32(loadPoint);
    out.U32(mnWaitTime);
    out.U32(mnWaitCount);
}

bool CDIBSnrBaseScreen::LoadState(ByteReader& in)
{
    TRACE("CDIBSnrBaseScreen::LoadState");
    mbHalt = 1;  // until the record has been read whole
    if (!mpBuffer) return false;
    if (!LoadPages(in)) return false;
    if (!mpBuffer->Load(in) || !mpBuffer->HasFile()) return false;
    // The three values are read into locals and checked together. The timer members change only
    // after the jump has succeeded as well.
    const int32_t loadPoint = in.I32();
    const uint32_t target = in.U32();
    const uint32_t elapsed = in.U32();
    if (in.Failed()) return false;
    // The script resumes at the load point's table entry, not at the cursor that came with the
    // reader's record.
    if (!mpBuffer->JumpToLoadPoint(0, loadPoint)) return false;
    mnWaitTime = target;
    mnWaitCount = elapsed;
    mbContinue = 0;
    // The command at the load point must start from its first phase, and a key pressed before
    // loading must not end a wait in the restored script.
    mnRunStep = 0;
    for (uint8_t& latch : mbKeyLatch) latch = 0;
    mbHalt = 0;
    debugcompanion::OnSnrFileChange(mpBuffer->GetFileName());
    return true;
}

bool CDIBSnrBaseScreen::SaveStateBlob(int32_t loadPoint)
{
    TRACE("CDIBSnrBaseScreen::SaveStateBlob");
    CSaveData* save = GetServices().GetSaveData();
    if (!save || !mpBuffer) return false;
    std::vector<uint8_t> blob;
    ByteWriter out(blob);
    // The blob is built in a vector of its own, so the game state's buffer is not touched until
    // the record is complete and its size known.
    SaveState(out, loadPoint);
    MESTEXTLAYOUT layout{};
    GetSaveTextLayout(layout);
    layout.Write(out);
    return save->SetStateBlob(blob.data(), blob.size());
}

bool CDIBSnrBaseScreen::LoadStateBlob()
{
    TRACE("CDIBSnrBaseScreen::LoadStateBlob");
    CSaveData* save = GetServices().GetSaveData();
    mbHalt = 1;
    // The size is tested while still signed; a negative one would turn into a huge length in the
    // cast to size_t below.
    if (!save || !save->mpStateBuffer || save->mnStateSize <= 0 || save->mnStateSize > kStateBufferSize) return false;
    ByteReader in(save->mpStateBuffer, size_t(save->mnStateSize));
    if (!LoadState(in)) return false;
    MESTEXTLAYOUT layout{};
    // Left-over bytes mean a record of another shape. SetSaveTextLayout is asked last, so an
    // override never judges settings from a blob that was not read to its exact end.
    if (!layout.Read(in) || in.Remaining() != 0 || !SetSaveTextLayout(layout)) {
        // LoadState has already lifted the halt, so it must be set again. Pages and reader hold
        // the new record by now and are not rolled back; the halt keeps commands from running on
        // that mixture.
        mbHalt = 1;
        return false;
    }
    return true;
}

void CDIBSnrBaseScreen::GetSaveTextLayout(MESTEXTLAYOUT& layout) const { layout = mSaveTextLayout; }

bool CDIBSnrBaseScreen::SetSaveTextLayout(const MESTEXTLAYOUT& layout)
{
    mSaveTextLayout = layout;
    return true;
}

// Runs once per command: the handler traces, the dispatch itself does not.
void CDIBSnrBaseScreen::Dispatch()
{
    // Counts before the checks, so an attempt without a script is included.
    ++mnCommandCount;
    if (!mpBuffer || !mpBuffer->HasFile()) {
        ErrorMsg(Sj(kTextStreamEndName).c_str(), Sj(kTextNoScript).c_str(), true);
        return;
    }
    // The reader never stands inside a command; at the end there is none to run.
    if (mpBuffer->IsFinish()) {
        ErrorMsg(Sj(kTextStreamEndName).c_str(), Sj(kTextStreamEnd).c_str(), true);
        return;
    }
    // The cases are expanded from the same table that declares the handlers. A new row therefore
    // needs a handler definition, and two rows with one id fail to compile as duplicate case
    // labels.
    switch (mpBuffer->GetCmdID()) {
#define KEVA_SNR_CASE(id, name) \
    case id: MoveCmd##name(); break;
        KEVA_SNR_COMMANDS(KEVA_SNR_CASE)
#undef KEVA_SNR_CASE
    default: MoveCmdUnknow(); break;
    }
}

// Needs a reader, which Dispatch has checked before any handler runs. With next false the
// following command waits for the next frame; with true it may still run in this one.
void CDIBSnrBaseScreen::StepOver(bool next)
{
    mnRunStep = 0;
    mpBuffer->NextCommand();
    mbContinue = next ? 1 : 0;
}

// ---- error reporters ----

void CDIBSnrBaseScreen::ErrorMsg(const char* name, const char* text, bool quit)
{
    TRACE("CDIBSnrBaseScreen::ErrorMsg");
    // A null name or text is printed as empty, since a null for %s is undefined in printf-style
    // formatting.
    GetServices().ErrorMsg(Sj(kFmtMsg).c_str(), name ? name : "", text ? text : "");
    // Without quit nothing else changes: the cursor stays where it is and the calling handler has
    // to move it on.
    if (quit) {
        Halt();
        Quit();
    }
}

void CDIBSnrBaseScreen::ErrorNumParam(const char* name, int32_t count)
{
    TRACE("CDIBSnrBaseScreen::ErrorNumParam");
    // Has no quit switch, unlike ErrorMsg and ErrorRead: a parameter error is always fatal. The
    // same holds for the next two reporters.
    GetServices().ErrorMsg(Sj(kFmtNumParam).c_str(), name ? name : "", int(count));
    Halt();
    Quit();
}

void CDIBSnrBaseScreen::ErrorTypeParam(const char* name, int32_t position)
{
    TRACE("CDIBSnrBaseScreen::ErrorTypeParam");
    GetServices().ErrorMsg(Sj(kFmtTypeParam).c_str(), name ? name : "", int(position));
    Halt();
    Quit();
}

void CDIBSnrBaseScreen::ErrorParam(const char* name, int32_t position)
{
    TRACE("CDIBSnrBaseScreen::ErrorParam");
    GetServices().ErrorMsg(Sj(kFmtParam).c_str(), name ? name : "", int(position));
    Halt();
    Quit();
}

void CDIBSnrBaseScreen::ErrorRead(const char* name, const char* fileName, bool quit)
{
    TRACE("CDIBSnrBaseScreen::ErrorRead");
    GetServices().ErrorMsg(Sj(kFmtRead).c_str(), name ? name : "", fileName ? fileName : "");
    if (quit) {
        Halt();
        Quit();
    }
}

void CDIBSnrBaseScreen::MoveCmdUnknow()
{
    TRACE("CDIBSnrBaseScreen::MoveCmdUnknow");
    ErrorMsg(Sj(kTextUnknownName).c_str(), Sj(kTextSeekError).c_str(), true);
}

// ---- skip tests ----

bool CDIBSnrBaseScreen::IsSoundSkip() const
{
    TRACE("CDIBSnrBaseScreen::IsSoundSkip");
    CInput* input = Input();
    if (input && input->CheckKeyTbl(kSoundSkipTbl)) return true;
    if (mbSkip) return true;
    // Without an input service these tests answer false, leaving mbSkip and IsNoneEffect to
    // decide.
    if (KeyIs(VK_MBUTTON, 2) || KeyIs(VK_CONTROL, 2)) return true;
    return GetServices().IsNoneEffect();
}

bool CDIBSnrBaseScreen::IsPageSkip() const
{
    TRACE("CDIBSnrBaseScreen::IsPageSkip");
    CInput* input = Input();
    // The tables differ on purpose of use: the right button skips a page but not a sound, while
    // the middle button, tested apart in IsSoundSkip, skips a sound but not a page.
    if (input && input->CheckKeyTbl(kPageSkipTbl)) return true;
    if (mbSkip) return true;
    return GetServices().IsNoneEffect();
}
