#pragma once
// The scenario interpreter: a screen that runs a compiled scenario file over
// two composition pages.
//
// Each frame Move runs commands from the reader's cursor: the first command
// always runs, the following ones only while the last handler set the continue
// flag and less than 30 ms have passed since the frame began; then the pages
// move. Every command has its own virtual handler (MoveCmd + the command's
// name), declared and dispatched from the command table (SnrCommandTable.h);
// the game's scenario screen overrides the message, choice, movie, save-point
// and end commands.
//
// Handlers check the parameter count first and then the kind of each parameter
// before they use it; a wrong count or kind, a command without a handler and
// any other fatal script error show their message, ask the main window to close
// and halt the interpreter: no further command runs, so the failing command is
// not repeated while the close request is pending. A file named by a command
// that cannot be read is shown and the script goes on.
//
// A waiting command stays under the cursor and keeps its progress in the
// command phase (mnRunStep, 0 when the command is entered).
#include <cstdint>

#include "framework/CDIBBaseScreen.h"
#include "scenario/MesTextOp.h"
#include "scenario/SnrCommandTable.h"

class ByteReader;
class ByteWriter;
class CDIBSnrVVram;
class CSnrBuffer;

constexpr int kSnrScriptNameBytes = 256;
constexpr int kSnrMusicNameBytes = 64;

// The start record handed to Initialize by the creator of a scenario screen.
struct SnrScreenParam {
    uint8_t bLoad;                         // 1: start from save slot nSlot
    int32_t nSlot;
    char szScript[kSnrScriptNameBytes];    // scenario file to start
    char szBGM[kSnrMusicNameBytes];        // music to restore when the scenario ends
};

// Frame budget of the command run.
constexpr uint32_t kSnrFrameBudgetMs = 30;
// Wait timer target that never runs out.
constexpr uint32_t kSnrNoTimeLimit = 0xFFFFFFFFu;
// Key latches, in AWAIT's variable order.
enum SnrKeyLatch { kLatchLButton = 0, kLatchRButton, kLatchReturn, kLatchEscape, kLatchSpace, kLatchCount };

class CDIBSnrBaseScreen : public CDIBBaseScreen {
public:
    explicit CDIBSnrBaseScreen(CBaseGame* parent);
    ~CDIBSnrBaseScreen() override;

    using CDIBBaseScreen::Initialize;
    // Copies the start record, makes the pages and the reader (no script is
    // read). Without an owner the play variables 0-999 start at 0; a start that
    // does not load a slot (bLoad 0: a new game or a replay) also empties the
    // game state's state blob.
    virtual bool Initialize(const SnrScreenParam* param);
    void Release() override;
    void Move(int32_t ms) override;
    void Draw(CDIBImage* target) override;
    void CopyImage(CDIBImage* target) override;
    void Update() override;

    // Save point hooks: the base does nothing (the game screen writes the blob,
    // with SaveStateBlob and LoadStateBlob below).
    virtual bool Save(int32_t loadPoint);
    virtual bool Load(const uint8_t* blob);

    // ---- the scenario-state blob of a save point ----
    // What the game state's state buffer keeps and the save files carry:
    //   the pages' record, the reader's position record (SnrSaveBlock),
    //   then the screen's 56-byte tail: i32 load point, u32 wait timer target,
    //   u32 wait timer elapsed, 44 bytes of text settings (MESTEXTLAYOUT).
    //
    // Writes the blob into the game state's state buffer (its used length :=
    // the blob's size). False, leaving the buffer as it was, without a game
    // state or a reader or past the buffer's 1 MiB.
    bool SaveStateBlob(int32_t loadPoint);
    // Resumes from the game state's state buffer (after CSaveData::LoadGame):
    // pages, reader (which reads its scenario file again), the load point's
    // entry of load-point table 0, timer and text settings. False, with the
    // interpreter halted, when the buffer is empty (a new game's, or a save
    // without a save point), damaged or longer than what it holds, its scenario
    // file cannot be read, the load point is outside the table or
    // SetSaveTextLayout refuses the settings. The caller shows the read error
    // and returns to the title: no command runs without a script.
    bool LoadStateBlob();
    // The text settings of the tail. The game screen answers its window's layout
    // and checks a restored one against its window (false: refused); the base
    // keeps the copy it was last given (zeros at first), so that the
    // interpreter alone writes a blob of the same shape.
    virtual void GetSaveTextLayout(MESTEXTLAYOUT& layout) const;
    virtual bool SetSaveTextLayout(const MESTEXTLAYOUT& layout);

    // The blob without the text settings, into and from a record of the caller's;
    // LoadState answers false (interpreter halted) as LoadStateBlob does.
    void SaveState(ByteWriter& out, int32_t loadPoint) const;
    bool LoadState(ByteReader& in);

    // Error reporters. Names and texts are Shift-JIS.
    virtual void ErrorMsg(const char* name, const char* text, bool quit);
    virtual void ErrorNumParam(const char* name, int32_t count);
    virtual void ErrorTypeParam(const char* name, int32_t position);
    virtual void ErrorParam(const char* name, int32_t position);
    virtual void ErrorRead(const char* name, const char* fileName, bool quit);

    // The two skip tests.
    bool IsSoundSkip() const;
    bool IsPageSkip() const;

    // Command handlers: MoveCmdUnknow for an id without a row of the command
    // table, then one per row (MoveCmdLPT ... MoveCmdEND), in command-id order.
    virtual void MoveCmdUnknow();
#define KEVA_SNR_HANDLER(id, name) virtual void MoveCmd##name();
    KEVA_SNR_COMMANDS(KEVA_SNR_HANDLER)
#undef KEVA_SNR_HANDLER

    // Inspection (tools, tests).
    CSnrBuffer* GetBuffer() const { return mpBuffer; }
    CDIBSnrVVram* GetVVram() const { return mpVVram; }
    // A fatal script error (or END) stopped the command run.
    bool IsHalted() const { return mbHalt != 0; }
    // Commands run since Initialize (every handler call counts).
    uint64_t GetCommandCount() const { return mnCommandCount; }

    SnrScreenParam mParam = {};
    CDIBSnrVVram* mpVVram = nullptr;
    CSnrBuffer* mpBuffer = nullptr;
    uint8_t mbContinue = 0;
    uint8_t mbSkip = 0;
    uint32_t mnWaitTime = 0;   // wait timer target (kSnrNoTimeLimit: none)
    uint32_t mnWaitCount = 0;  // wait timer elapsed
    uint8_t mbKeyLatch[kLatchCount] = {};

protected:
    // Runs the handler of the command under the cursor.
    void Dispatch();
    // Stops the command run for good (the close request is pending).
    void Halt() { mbHalt = 1; }
    // Makes a reader bound to the game state's variables; null on failure.
    CSnrBuffer* MakeBoundReader();
    // Ends a command that only steps over itself.
    void StepOver(bool next);

    // The pages' part of the frame, drawing and record (CDIBSnrBaseScreenImage.cpp).
    bool CreatePages();
    void DeletePages();
    void MovePages(int32_t ms);
    void DrawPages(CDIBImage* target, bool whole);
    void SavePages(ByteWriter& out) const;
    bool LoadPages(ByteReader& in);

    uint8_t mbHalt = 0;
    uint64_t mnCommandCount = 0;
    MESTEXTLAYOUT mSaveTextLayout = {};
};
