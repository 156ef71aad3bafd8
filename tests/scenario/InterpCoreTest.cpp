// The interpreter's frame run, dispatch, error texts, halting, skip tests and
// its scenario-state record.
#include <gtest/gtest.h>

#include <string>

#include "platform/Library.h"
#include "platform/ByteStream.h"
#include "scenario/SnrCommands.h"
#include "core/DebugCompanion.h"
#include "tests/support/InterpRig.h"

using keva_test::InterpRig;

namespace {

std::string Movs(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) s += "MOV " + std::to_string(i % 100) + ", " + std::to_string(i) + "\n";
    return s + "END\n";
}

// Index of the command the cursor stands on (commands of the same size).
int CommandIndex(const InterpRig& rig, int commandBytes) { return rig.Pos() / commandBytes; }

}  // namespace

// 1000 MOVs: with a clock that moves 1 ms per reading, 30 run per frame; with
// one that moves 100 ms, exactly one; the next frame picks up where it stopped.
TEST(InterpCoreTest, CommandRunSpreadsOverFramesByBudget)
{
    const int kMovBytes = 4 + 5 + 5;
    {
        InterpRig rig("interp_budget1", 1);
        ASSERT_TRUE(rig.Start(Movs(1000)));
        rig.Frame();
        EXPECT_EQ(CommandIndex(rig, kMovBytes), 30);
        rig.Frame();
        EXPECT_EQ(CommandIndex(rig, kMovBytes), 60);
        EXPECT_EQ(rig.Var(59), 59);
        EXPECT_EQ(rig.Var(60), 0);
    }
    {
        InterpRig rig("interp_budget100", 100);
        ASSERT_TRUE(rig.Start(Movs(1000)));
        for (int f = 1; f <= 3; ++f) {
            rig.Frame();
            EXPECT_EQ(CommandIndex(rig, kMovBytes), f);
        }
    }
    {
        // A clock that stands still runs the whole chain up to the command that yields.
        InterpRig rig("interp_budget0", 0);
        ASSERT_TRUE(rig.Start(Movs(1000)));
        rig.Frame();
        EXPECT_EQ(rig.Cmd(), snr::kCmdEND);
        EXPECT_EQ(rig.Var(99), 999);
    }
}

// Which commands let the next one run in the same frame. The label L stands
// right after the command, so a jump and a step both reach the MOV; `boxes`
// counts the read errors a command shows and goes on after.
TEST(InterpCoreTest, ContinueAndYieldPerCommandTable)
{
    struct Row {
        const char* command;
        bool continues;
        size_t boxes = 0;
    };
    const Row rows[] = {
        // flow and variables
        {"LPT 3", true},
        {"JP @L", true},
        {"ONJP 0, @L", true},
        {"ONJP 4, @L", true},
        {"IF 1, \"=\", 1, @L", true},
        {"IF 1, \">=\", 2, @L", true},
        {"MOV 9, 1", true},
        {"RANDOM 9, 1, 4", true},
        {"ATIMES 0", false},
        {"AWAIT 0, 1, 2, 3, 4, 5", false},
        {"CMPSTR \"a\", \"b\", @L", true},
        {"CMPSTR \"a\", \"A\", @L", false},
        // game state
        {"CHKSCEXEC 9", true},
        {"SUBTITLE \"x\"", true},
        {"SETCGFLAG \"x\"", true},
        {"SETSCENEFLAG \"x\"", true},
        {"SELITEM 0, \"p\", 0, 1, 2, 3, 4, \"h\", 1, 0, 0, 1, 0, 0, 0, 0, 0", true},
        {"SAVESAM 50", true},
        {"SAVESAM 10, 8", true},
        // base message, choice and movie commands
        {"MOVIE \"a\", \"b\", 1", true},
        {"MSG 1, 0, \"\", \"t\"", false},
        {"MWO", false},
        {"MWC", false},
        {"SELECT 1", false},
        {"SETMESSKIP 1", false},
        {"MESFTSIZE 20", false},
        {"MESFTCOLOR 0, 255, 255, 255", false},
        {"MESFTBLOD 1", false},
        {"MESFTSHADOW 1", false},
        {"MESTXAREA 0, 0, 10, 10", false},
        {"MESTXKINSOKU 1", false},
        {"MESTXDOWN 1", false},
        {"MESNAME \"n\"", false},
        {"MESVPLAY \"v\"", false},
        {"MESVSTOP 0", false},
        {"MESRUN \"t\"", false},
        {"BLOGSAVEBEGIN", false},
        {"BLOGSAVEEND", false},
        {"SELMAKE 0, \"t\"", false},
        {"SELRUN", false},
        {"FACE 1", false},
        // images, layers, camera, cursor
        {"IMREAD 1, \"NONE\"", true, 1},
        {"IMFREE 3", true},
        {"LYIMAGE 1, \"NONE\"", true, 1},
        {"LYIMAGE 1, 7", true, 1},
        {"LYPOS 1, 2, 3, 4", true},
        {"LYSIZE 1, 2, 3", true},
        {"LYCOLOR 1, 255, 1, 2, 3", true},
        {"LYBLEND 1, 1", true},
        {"LYANTI 1, 0", true},
        {"LYACTION 1, -1", true},
        {"LYCAMSTATE 1, 1, 0, 50, 100", true},
        {"CURSOR 2, 5", true},
        {"CAMMOVE 1, 100, 400, 300, 0, 0", true},
        // animations and movie sprites
        {"ACTMAKE 1, 0, 100, 1, 0", true},
        {"ACTMAKE 1, 4", true},
        {"ACTMAKE 1, 9", true},
        {"ACTFREE 1", false},
        {"ACTPLAY 1", false},
        {"ACTSTOP 1, 2", false},
        {"SCREENACT -1", false},
        {"MOVIEPAUSE \"m\", 1", false},
        {"MOVIERATE \"m\", 50", false},
        {"MOVIELOOP \"m\", 2", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        InterpRig rig("interp_continue");
        ASSERT_TRUE(rig.Start(std::string(r.command) + "\n.label L\nMOV 0, 7\nEND\n"));
        rig.Frame();
        EXPECT_EQ(rig.Var(0), r.continues ? 7 : 0);
        rig.Frame();
        EXPECT_EQ(rig.Var(0), 7);
        EXPECT_EQ(rig.Boxes().size(), r.boxes) << (rig.Boxes().empty() ? "" : rig.Boxes()[0]);
        EXPECT_FALSE(rig.mScreen->IsHalted() && rig.Cmd() != snr::kCmdEND);
    }
}

TEST(InterpCoreTest, UnknownCommandShowsSeekErrorClosesAndHalts)
{
    InterpRig rig("interp_unknown");
    ASSERT_TRUE(rig.Start("MOV 0, 1\n1234 5\nMOV 1, 1\nEND\n"));
    rig.Frame();
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "【未知のコマンド】コマンドシークエラー");
    EXPECT_EQ(rig.mServices.mbForceClose, 1);
    EXPECT_EQ(rig.Cmd(), 1234);
    EXPECT_TRUE(rig.mScreen->IsHalted());
    const uint64_t ran = rig.mScreen->GetCommandCount();
    // While the close request is pending, the failing command is not run again.
    for (int i = 0; i < 5; ++i) rig.Frame();
    EXPECT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.mScreen->GetCommandCount(), ran);
    EXPECT_EQ(rig.Var(1), 0);
}

TEST(InterpCoreTest, ParameterErrorsShowExactTextsAndStayOnTheCommand)
{
    struct Row {
        const char* script;
        const char* text;
    };
    const Row rows[] = {
        {"JP 0, 1", "【JP】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"JP \"x\"", "【JP】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"MOV 0", "【MOVE】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"MOV 0, \"x\"", "【MOV】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"MOV 2000, 1", "【MOV】パラメータが不正エラー(パラメータ：1番)"},
        {"MOV -1, 1", "【MOV】パラメータが不正エラー(パラメータ：1番)"},
        {"ATIMES", "【ATIMES】パラメータ数が不正エラー(パラメータ数：0個)"},
        {"AWAIT 0, 1, 2, 3, 4", "【AWAIT】パラメータ数が不正エラー(パラメータ数：5個)"},
        {"AWAIT 0, 1, 2, \"x\", 4, 5", "【AWAIT】パラメータタイプが不正エラー(パラメータ：4番)"},
        {"RANDOM 1, 2", "【RANDOM】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"CMPSTR \"a\", 1, 0", "【CMPSTR】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"LS 5", "【LS】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"ONJP 1", "【ONJP】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"JP 7", "【JP】パラメータが不正エラー(パラメータ：1番)"},  // no label 7 in the file
        {"SELITEM 0, 1, 0, 0, 0, 0, 0, \"h\", 1, 0, 0, 1, 0, 0, 0, 0, 0",
         "【SELITEM】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"SAVESAM 0, 1, 2", "【SAVESAM】パラメータ数が不正エラー(パラメータ数：3個)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.script);
        InterpRig rig("interp_errors");
        ASSERT_TRUE(rig.Start(std::string(r.script) + "\nMOV 5, 1\nEND\n"));
        rig.Frame();
        ASSERT_EQ(rig.Boxes().size(), 1u);
        EXPECT_EQ(rig.Boxes()[0], r.text);
        EXPECT_EQ(rig.Pos(), 0);
        EXPECT_EQ(rig.mServices.mbForceClose, 1);
        rig.Frame();
        EXPECT_EQ(rig.Boxes().size(), 1u);
        EXPECT_EQ(rig.Var(5), 0);
    }
}

// Running off the end of the stream is stopped with a message instead of reading past it.
TEST(InterpCoreTest, EndOfStreamWithoutEndStopsWithError)
{
    InterpRig rig("interp_eos");
    ASSERT_TRUE(rig.Start("MOV 0, 1\nMOV 1, 2\n"));
    rig.Frame();
    EXPECT_EQ(rig.Var(1), 2);
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "【スクリプト終端】ENDのないままスクリプトが終わりました");
    EXPECT_TRUE(rig.mScreen->IsHalted());
    EXPECT_EQ(rig.mServices.mbForceClose, 1);
    rig.Frame();
    EXPECT_EQ(rig.Boxes().size(), 1u);
}

TEST(InterpCoreTest, EndClosesTheProgramAndStays)
{
    InterpRig rig("interp_end");
    CDIBSnrBaseScreen* s = rig.Start("END\nMOV 0, 1\n");
    ASSERT_TRUE(s);
    s->mbRun = 1;
    rig.Frame();
    EXPECT_EQ(rig.mServices.mbForceClose, 1);
    EXPECT_EQ(s->mbRun, 0);
    EXPECT_EQ(rig.Cmd(), snr::kCmdEND);
    EXPECT_TRUE(rig.Boxes().empty());
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 0);
}

TEST(InterpCoreTest, NewScreenWithoutOwnerClearsPlayVariablesOnly)
{
    InterpRig rig("interp_vars");
    for (int i : {0, 500, 999, 1000, 1999}) rig.Var(i) = 42;
    ASSERT_TRUE(rig.Start("END\n"));
    EXPECT_EQ(rig.Var(0), 0);
    EXPECT_EQ(rig.Var(500), 0);
    EXPECT_EQ(rig.Var(999), 0);
    EXPECT_EQ(rig.Var(1000), 42);
    EXPECT_EQ(rig.Var(1999), 42);

    CBaseGame owner(nullptr);
    rig.Var(7) = 9;
    ASSERT_TRUE(rig.Start("END\n", &owner));
    EXPECT_EQ(rig.Var(7), 9);
}

TEST(InterpCoreTest, ConstructorLeavesTimerTargetZeroAndInitializeMakesReader)
{
    InterpRig rig("interp_ctor");
    CDIBSnrBaseScreen s(nullptr);
    EXPECT_EQ(s.mnWaitTime, 0u);
    EXPECT_EQ(s.mpBuffer, nullptr);
    SnrScreenParam p{};
    p.bLoad = 1;
    p.nSlot = 4;
    std::snprintf(p.szScript, sizeof(p.szScript), "START");
    ASSERT_TRUE(s.Initialize(&p));
    ASSERT_NE(s.mpBuffer, nullptr);
    EXPECT_EQ(s.mParam.nSlot, 4);
    EXPECT_STREQ(s.mParam.szScript, "START");
    // The reader is bound to the game state's variables.
    rig.Var(12) = 77;
    s.Release();
    EXPECT_EQ(s.mpBuffer, nullptr);
    s.Release();
}

TEST(InterpCoreTest, SkipTestsFollowKeysFlagAndSetting)
{
    InterpRig rig("interp_skip");
    CDIBSnrBaseScreen* s = rig.Start("END\n");
    ASSERT_TRUE(s);
    auto set = [&](std::initializer_list<uint8_t> pressed, std::initializer_list<uint8_t> held) {
        for (auto& k : rig.mInput.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) rig.mInput.mKey[k].bPush = rig.mInput.mKey[k].bDown = 1;
        for (uint8_t k : held) rig.mInput.mKey[k].bDown = 1;
    };
    struct Row {
        std::initializer_list<uint8_t> pressed, held;
        bool sound, page;
    };
    const Row rows[] = {
        {{}, {}, false, false},
        {{VK_LBUTTON}, {}, true, true},
        {{VK_RBUTTON}, {}, false, true},
        {{VK_RETURN}, {}, true, true},
        {{}, {VK_CONTROL}, true, true},
        {{}, {VK_MBUTTON}, true, true},
        {{VK_SPACE}, {}, false, false},
        {{}, {VK_LBUTTON}, false, false},  // held without a press in this poll
    };
    for (const Row& r : rows) {
        set(r.pressed, r.held);
        EXPECT_EQ(s->IsSoundSkip(), r.sound);
        EXPECT_EQ(s->IsPageSkip(), r.page);
    }
    set({}, {});
    s->mbSkip = 1;
    EXPECT_TRUE(s->IsSoundSkip());
    EXPECT_TRUE(s->IsPageSkip());
    s->mbSkip = 0;
    rig.mServices.mbNoneEffect = 1;
    EXPECT_TRUE(s->IsSoundSkip());
    EXPECT_TRUE(s->IsPageSkip());
}

// The record keeps the reader's file and position, the load point and the timer;
// loading resumes at the load point's command with the timer as it was.
TEST(InterpCoreTest, StateRecordRoundTripRestoresReaderAndTimer)
{
    InterpRig rig("interp_state");
    const std::string source =
        "MOV 0, 1\n"
        ".loadpoint 0\n"
        "ATIMES 500\n"
        ".loadpoint 1\n"
        "AWAIT 0, 10, 11, 12, 13, 14\n"
        "MOV 1, 5\n"
        "END\n";
    CDIBSnrBaseScreen* s = rig.Start(source);
    ASSERT_TRUE(s);
    for (int i = 0; i < 5; ++i) rig.Frame();
    EXPECT_EQ(s->mnWaitTime, 500u);
    EXPECT_EQ(s->mnWaitCount, 120u);
    const int awaitPos = rig.Pos();

    std::vector<uint8_t> blob;
    ByteWriter out(blob);
    s->SaveState(out, 1);

    CDIBSnrBaseScreen loaded(nullptr);
    SnrScreenParam p{};
    ASSERT_TRUE(loaded.Initialize(&p));
    ByteReader in(blob.data(), blob.size());
    ASSERT_TRUE(loaded.LoadState(in));
    EXPECT_EQ(in.Pos(), blob.size());
    EXPECT_STREQ(loaded.mpBuffer->GetFileName(), "TEST");
    EXPECT_EQ(loaded.mpBuffer->GetPos(), awaitPos);
    EXPECT_EQ(loaded.mnWaitTime, 500u);
    EXPECT_EQ(loaded.mnWaitCount, 120u);
    EXPECT_FALSE(loaded.IsHalted());

    // A record cut short or naming a file that is gone leaves the screen halted.
    for (size_t cut : {blob.size() - 1, size_t(10)}) {
        CDIBSnrBaseScreen bad(nullptr);
        ASSERT_TRUE(bad.Initialize(&p));
        ByteReader shortIn(blob.data(), cut);
        EXPECT_FALSE(bad.LoadState(shortIn));
        EXPECT_TRUE(bad.IsHalted());
    }
}

// A damaged record with a wait near the end of the 32-bit range: elapsed time
// stops at the end of the range instead of wrapping round past the target, so
// the wait ends on the next frame.
TEST(InterpCoreTest, WaitTimerNearTheEndOfItsRangeStillEnds)
{
    struct Case {
        uint32_t target, elapsed;
    } cases[] = {{0xFFFFFFF0u, 0xFFFFFFEAu}, {0xFFFFFFFEu, 0xFFFFFFF0u}, {0xFFFFFFFEu, 0xFFFFFFFDu}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.target << " " << c.elapsed);
        InterpRig rig("interp_wait_end");
        CDIBSnrBaseScreen* s = rig.Start(".loadpoint 0\nATIMES 500\n.loadpoint 1\nAWAIT 0, 10, 11, 12, 13, 14\n"
                                         "MOV 1, 5\nEND\n");
        ASSERT_TRUE(s);
        rig.Frame();
        std::vector<uint8_t> blob;
        ByteWriter out(blob);
        s->SaveState(out, 1);
        // The record ends with the timer's target and elapsed time.
        ByteWriter patch(blob);
        blob.resize(blob.size() - 8);
        patch.U32(c.target);
        patch.U32(c.elapsed);
        ByteReader in(blob.data(), blob.size());
        ASSERT_TRUE(s->LoadState(in));
        EXPECT_EQ(rig.Cmd(), snr::kCmdAWAIT);
        rig.Frame();  // 30 ms more reach the target: AWAIT ends in this frame
        EXPECT_EQ(rig.Cmd(), snr::kCmdMOV);
        EXPECT_EQ(s->mnWaitTime, 0u);
        EXPECT_EQ(s->mnWaitCount, 0u);
    }
}

// Script progress reaches the debug companion: the reader's position after
// every command (also after one that waits or changes file), file changes and
// variable updates, layer changes marked as the back page's; a halted
// interpreter reports nothing more.
TEST(InterpCoreTest, DebugCompanionReceivesScriptProgress)
{
#ifdef KEVA_COMPANION_DIR
    InterpRig rig("interp_companion");
    ASSERT_TRUE(rig.WriteScript("NEXT.MSD", "MOV 3, 30\nLYCAMSTATE 2, 1, 0, 50, 100\nEND\n"));
    debugcompanion::SetLibraryName(std::string(KEVA_COMPANION_DIR) + "/libZRDebug.so");
    rig.mServices.mpDebugLib = debugcompanion::Load(0);
    ASSERT_NE(rig.mServices.mpDebugLib, nullptr);
    auto calls = reinterpret_cast<const char* (*)()>(rig.mServices.mpDebugLib->Find("ZRDFakeCalls"));
    auto reset = reinterpret_cast<void (*)()>(rig.mServices.mpDebugLib->Find("ZRDFakeReset"));
    ASSERT_TRUE(calls && reset);
    reset();
    // MOV is 14 bytes, ATIMES 9, AWAIT 34.
    ASSERT_TRUE(rig.Start("MOV 2, 20\nATIMES 40\nAWAIT 0, 10, 11, 12, 13, 14\nLS \"NEXT\"\n"));
    std::string init = calls();
    EXPECT_NE(init.find("ZRDOnUpdateValue 0 0\n"), std::string::npos);
    EXPECT_NE(init.find("ZRDOnUpdateValue 999 0\n"), std::string::npos);
    EXPECT_EQ(init.find("ZRDOnSnrCmdChange"), std::string::npos);
    reset();
    rig.Frame();  // MOV, ATIMES (ends the run)
    EXPECT_EQ(std::string(calls()), "ZRDOnUpdateValue 2 20\nZRDOnSnrCmdChange 14\nZRDOnSnrCmdChange 23\n");
    reset();
    rig.Frame();  // AWAIT waits: 30 of 40 ms
    EXPECT_EQ(std::string(calls()), "ZRDOnSnrCmdChange 23\n");
    reset();
    rig.Frame();  // AWAIT ends and stores the latches
    EXPECT_EQ(std::string(calls()),
              "ZRDOnUpdateValue 10 0\nZRDOnUpdateValue 11 0\nZRDOnUpdateValue 12 0\n"
              "ZRDOnUpdateValue 13 0\nZRDOnUpdateValue 14 0\nZRDOnSnrCmdChange 57\n");
    reset();
    rig.Frame();  // LS, then the new file's commands in the same frame (LYCAMSTATE is 29 bytes)
    EXPECT_EQ(std::string(calls()),
              "ZRDOnSnrFileChange NEXT\nZRDOnSnrCmdChange 0\n"
              "ZRDOnUpdateValue 3 30\nZRDOnSnrCmdChange 14\n"
              "ZRDOnUpdateLayCamXYRate 1 2 0.50\nZRDOnSnrCmdChange 43\n"
              "ZRDOnSnrCmdChange 43\n");
    reset();
    rig.Frame();  // halted by END
    EXPECT_EQ(std::string(calls()), "");
    rig.mScreen.reset();
    debugcompanion::Release(rig.mServices.mpDebugLib);
#else
    GTEST_SKIP() << "no stand-in companion in this build";
#endif
}
