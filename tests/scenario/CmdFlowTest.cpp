// Flow and variable commands frame by frame: jumps, IF operators, ONJP, computed
// labels, the timed wait with scripted keys, RANDOM, CMPSTR and LS.
#include <gtest/gtest.h>

#include <string>

#include "scenario/SnrCommands.h"
#include "core/Random.h"
#include "tests/support/InterpRig.h"

using keva_test::InterpRig;

namespace {

// A script whose labels HIT and MISS store 1 or 2 in variable 0.
std::string Branch(const std::string& command)
{
    // A command that does not jump falls through to MOV 0, 2. The END after it keeps the run from
    // going on into HIT, which would overwrite the 2 with 1.
    return command +
           "\nMOV 0, 2\nEND\n"
           ".label HIT\nMOV 0, 1\nEND\n";
}

// Runs one command in a fresh rig and returns variable 0: 1 when it jumped to HIT, 2 when the
// script went on below it, 0 when neither MOV ran (as after an error), and -1 when the script did
// not start. The boxes are assigned as a whole, so a vector reused between calls holds just the
// last run's messages.
int RunBranch(const std::string& command, std::vector<std::string>* boxes = nullptr)
{
    InterpRig rig("cmd_branch");
    if (!rig.Start(Branch(command))) return -1;
    rig.Frame();
    // The second frame is for jumps that end the frame's run, as CMPSTR's does: the MOV at the
    // label then runs one frame later.
    rig.Frame();
    if (boxes) *boxes = rig.Boxes();
    return rig.Var(0);
}

}  // namespace

TEST(CmdFlowTest, IfOperatorsIncludingFullWidthForms)
{
    struct Row {
        const char* op;
        int left, right;
        bool holds;
    };
    // An operator is either a string, which carries its own quotes here, or a number. A number
    // such as 9 or -1 makes the condition false without an error box, while an unknown string is
    // reported as a type error. The lowest int is written as -2147483647 - 1 because 2147483648
    // does not fit in an int.
    const Row rows[] = {
        {"\"＝\"", 3, 3, true},  {"\"=\"", 3, 4, false}, {"\"==\"", -1, -1, true},
        {"\"≠\"", 3, 4, true},   {"\"!=\"", 3, 3, false}, {"\"<>\"", 5, 5, false}, {"\"<>\"", 5, 6, true},
        {"\"＜\"", -2, 1, true}, {"\"<\"", 1, 1, false},
        {"\"＞\"", 2, 1, true},  {"\">\"", -5, 1, false},
        {"\"≦\"", 1, 1, true},   {"\"<=\"", 2, 1, false},
        {"\"≧\"", 1, 1, true},   {"\">=\"", -3, -2, false},
        {"0", 7, 7, true},       {"1", 7, 7, false},      {"2", -2147483647 - 1, 0, true},
        {"3", 0, -1, true},      {"4", 0, 0, true},       {"5", -1, 0, false},
        {"9", 1, 1, false},      {"-1", 1, 1, false},
    };
    for (const Row& r : rows) {
        const std::string cmd = "IF " + std::to_string(r.left) + ", " + r.op + ", " + std::to_string(r.right) + ", @HIT";
        SCOPED_TRACE(cmd);
        std::vector<std::string> boxes;
        EXPECT_EQ(RunBranch(cmd, &boxes), r.holds ? 1 : 2);
        EXPECT_TRUE(boxes.empty());
    }
}

TEST(CmdFlowTest, IfConditionCountsAndTheFirstFalseConditionStops)
{
    EXPECT_EQ(RunBranch("IF 1, \"=\", 1, @HIT"), 1);
    EXPECT_EQ(RunBranch("IF 1, \"=\", 1, 2, \">\", 1, @HIT"), 1);
    EXPECT_EQ(RunBranch("IF 1, \"=\", 1, 2, \">\", 1, 3, \"<\", 4, @HIT"), 1);
    EXPECT_EQ(RunBranch("IF 1, \"=\", 1, 2, \">\", 1, 3, \"<\", 3, @HIT"), 2);
    // After a false condition the rest is not read: a bad operator there is never seen.
    std::vector<std::string> boxes;
    EXPECT_EQ(RunBranch("IF 1, \"=\", 2, 0, \"??\", 0, @HIT", &boxes), 2);
    EXPECT_TRUE(boxes.empty());
    // Each condition takes three parameters and the label one more, so 4, 7 and 10 are the counts
    // used above. The counts here break that pattern and are refused before either MOV can run,
    // which leaves variable 0 at 0.
    for (int count : {1, 2, 3, 5, 6, 8, 11}) {
        std::string cmd = "IF 0";
        for (int i = 1; i < count; ++i) cmd += ", 0";
        SCOPED_TRACE(cmd);
        EXPECT_EQ(RunBranch(cmd, &boxes), 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "【IF】パラメータ数が不正エラー(パラメータ数：" + std::to_string(count) + "個)");
    }
}

TEST(CmdFlowTest, IfUnknownOperatorIsTypeErrorAtItsPosition)
{
    std::vector<std::string> boxes;
    EXPECT_EQ(RunBranch("IF 1, \"=>\", 1, @HIT", &boxes), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "【IF】パラメータタイプが不正エラー(パラメータ：2番)");
    // Positions count through the whole parameter list from 1: the first condition fills 1 to 3,
    // so the second one's operator is parameter 5. The first condition must hold, or the bad
    // operator would not be read.
    EXPECT_EQ(RunBranch("IF 1, \"=\", 1, 2, \"===\", 2, @HIT", &boxes), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "【IF】パラメータタイプが不正エラー(パラメータ：5番)");
    EXPECT_EQ(RunBranch("IF \"1\", \"=\", 1, @HIT", &boxes), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "【IF】パラメータタイプが不正エラー(パラメータ：1番)");
}

TEST(CmdFlowTest, OnjpPicksTheLabelByValueOrMovesOn)
{
    const std::string script =
        "ONJP v[50], @A, @B, @C\nMOV 0, 9\nEND\n"
        ".label A\nMOV 0, 10\nEND\n"
        ".label B\nMOV 0, 20\nEND\n"
        ".label C\nMOV 0, 30\nEND\n";
    struct Row {
        int value, result;
    };
    // The value counts labels from 0: 0 picks A and 2 picks C. With three labels, 3 and -1 pick
    // none, and the script goes on to MOV 0, 9.
    for (Row r : {Row{0, 10}, Row{1, 20}, Row{2, 30}, Row{3, 9}, Row{-1, 9}}) {
        SCOPED_TRACE(r.value);
        InterpRig rig("cmd_onjp");
        rig.Var(50) = 0;
        CBaseGame owner(nullptr);  // keeps variable 50 at Start
        rig.Var(50) = r.value;
        ASSERT_TRUE(rig.Start(script, &owner));
        rig.Frame();
        EXPECT_EQ(rig.Var(0), r.result);
        EXPECT_TRUE(rig.Boxes().empty());
    }
    // A label number outside the file's table is refused.
    InterpRig rig("cmd_onjp_bad");
    // Value 1 selects the second label, 99, which is the command's third parameter because the
    // value itself is the first.
    ASSERT_TRUE(rig.Start("ONJP 1, 0, 99\nEND\n.label = 0\nEND\n"));
    rig.Frame();
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "【ONJP】パラメータが不正エラー(パラメータ：3番)");
    // The position stays on the refused command instead of moving to the next one.
    EXPECT_EQ(rig.Pos(), 0);
}

// Labels may be computed: a variable or an expression gives the label number.
TEST(CmdFlowTest, ComputedLabels)
{
    // v[7] is 1, so the first JP goes to label 2, which stores 102 and jumps to label 1, which
    // stores 101. Both jumps finish within a single frame.
    const std::string script =
        "MOV 7, 1\nJP (v[7] + 1)\n"
        ".label = 0\nMOV 0, 100\nEND\n"
        ".label = 1\nMOV 0, 101\nEND\n"
        ".label = 2\nMOV 0, 102\nJP v[7]\n";
    InterpRig rig("cmd_computed");
    ASSERT_TRUE(rig.Start(script));
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 101);  // label 2, then JP v[7] = label 1
    EXPECT_TRUE(rig.Boxes().empty());
}

// ATIMES 500 then AWAIT with the key switch off: frame time 30 ms, the wait
// ends in the frame whose elapsed time reaches 500, and the keys pressed since
// ATIMES are stored.
TEST(CmdFlowTest, TimedWaitCountsFrameTimeAndStoresLatchedKeys)
{
    InterpRig rig("cmd_await");
    ASSERT_TRUE(rig.Start("ATIMES 500\nAWAIT 0, 10, 11, 12, 13, 14\nMOV 0, 1\nEND\n"));
    rig.Frame();  // ATIMES ends the frame's run
    EXPECT_EQ(rig.mScreen->mnWaitTime, 500u);
    int frame = 1;
    // The limit of 40 makes a wait that never ends fail the test instead of hanging it.
    while (rig.Var(0) == 0 && frame < 40) {
        ++frame;
        if (frame == 5) rig.Frame({VK_RBUTTON});
        else if (frame == 9) rig.Frame({VK_SPACE, VK_ESCAPE});
        else rig.Frame();
        // The wait is over once MOV is the current command, although MOV itself has not run yet.
        // Stopping here keeps the frame count at that of AWAIT's end.
        if (rig.Cmd() == snr::kCmdMOV) break;
    }
    // Elapsed reaches 510 in frame 18 (17 frames of 30 ms after ATIMES).
    EXPECT_EQ(frame, 18);
    EXPECT_EQ(rig.Var(10), 0);
    EXPECT_EQ(rig.Var(11), 1);
    EXPECT_EQ(rig.Var(12), 0);
    EXPECT_EQ(rig.Var(13), 1);
    EXPECT_EQ(rig.Var(14), 1);
    // Both counters go back to 0 when the wait ends, so a later AWAIT without a new ATIMES has
    // nothing to wait for.
    EXPECT_EQ(rig.mScreen->mnWaitTime, 0u);
    EXPECT_EQ(rig.mScreen->mnWaitCount, 0u);
    EXPECT_EQ(rig.Var(0), 0);  // AWAIT ends the frame's run too
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 1);
}

TEST(CmdFlowTest, AwaitWithKeySwitchEndsOnTheClickFrame)
{
    InterpRig rig("cmd_await_key");
    // At 30 ms a frame this limit lies more than 3,000 frames away, so within this test just the
    // click can end the wait.
    ASSERT_TRUE(rig.Start("ATIMES 100000\nAWAIT 1, 10, 11, 12, 13, 14\nMOV 0, 1\nEND\n"));
    rig.Frame();
    for (int i = 0; i < 10; ++i) rig.Frame();
    EXPECT_EQ(rig.Cmd(), snr::kCmdAWAIT);
    rig.Frame({VK_LBUTTON});
    EXPECT_EQ(rig.Cmd(), snr::kCmdMOV);
    EXPECT_EQ(rig.Var(10), 1);
    EXPECT_EQ(rig.Var(11), 0);
}

TEST(CmdFlowTest, AwaitWithoutLimitWaitsForAKeyAndAwaitAfterAwaitIsAtOnce)
{
    InterpRig rig("cmd_await_nolimit");
    ASSERT_TRUE(rig.Start("ATIMES -1\nAWAIT 1, 10, 11, 12, 13, 14\nAWAIT 0, 20, 21, 22, 23, 24\nMOV 0, 1\nEND\n"));
    rig.Frame();
    // The -1 is held in an unsigned field, where it reads as the largest 32-bit value and means no
    // limit.
    EXPECT_EQ(rig.mScreen->mnWaitTime, 0xFFFFFFFFu);
    for (int i = 0; i < 50; ++i) rig.Frame();
    EXPECT_EQ(rig.Cmd(), snr::kCmdAWAIT);
    EXPECT_EQ(rig.mScreen->mnWaitCount, 0u);  // no limit: nothing is counted
    rig.Frame({VK_RETURN});
    EXPECT_EQ(rig.Var(12), 1);
    // The second AWAIT finds target 0 and ends in its first frame.
    rig.Frame();
    EXPECT_EQ(rig.Pos(), rig.mScreen->mpBuffer->GetPos());
    EXPECT_EQ(rig.Cmd(), snr::kCmdMOV);
    // The Enter press already stored by the first AWAIT is not reported again by the second.
    EXPECT_EQ(rig.Var(22), 0);
}

TEST(CmdFlowTest, AwaitWithSwitchOffAndNoLimitNeverEnds)
{
    InterpRig rig("cmd_await_forever");
    ASSERT_TRUE(rig.Start("ATIMES -1\nAWAIT 0, 10, 11, 12, 13, 14\nEND\n"));
    // Every second frame brings a click, which must not end the wait while the switch is 0. The
    // list type is spelled out because bare braces cannot be operands of a conditional expression.
    for (int i = 0; i < 20; ++i) rig.Frame(i % 2 ? std::initializer_list<uint8_t>{VK_LBUTTON} : std::initializer_list<uint8_t>{});
    EXPECT_EQ(rig.Cmd(), snr::kCmdAWAIT);
}

TEST(CmdFlowTest, RandomRangesIncludingTheWholeIntRange)
{
    InterpRig rig("cmd_random");
    keva::SeedRandom(1234);
    ASSERT_TRUE(rig.Start("RANDOM 1, 5, 1\nRANDOM 2, 3, 3\nRANDOM 3, -2147483648, 2147483647\n"
                          "RANDOM 4, 2147483647, -2147483648\nRANDOM 5, -10, -8\nEND\n"));
    // The draws are taken in advance from the same seed, then the seed is set again so that the
    // script meets the same sequence. An extra or missing draw in a command would shift the
    // results of those after it.
    keva::SeedRandom(1234);
    const int r1 = keva::Random();
    const int r3 = keva::Random();  // a = b draws nothing
    const int r4 = keva::Random();
    const int r5 = keva::Random();
    keva::SeedRandom(1234);
    rig.Frame();
    // The bounds may come in either order: 5, 1 gives the five values from 1 to 5.
    EXPECT_EQ(rig.Var(1), 1 + r1 % 5);
    EXPECT_EQ(rig.Var(2), 3);
    // The whole int range has 2^32 values, a count that does not fit in 32 bits, so the expected
    // result is the lowest int plus the raw draw, with no remainder taken.
    EXPECT_EQ(rig.Var(3), -2147483647 - 1 + r3);
    EXPECT_EQ(rig.Var(4), -2147483647 - 1 + r4);
    // The range -10 to -8 has three values; a draw of 7 would give -10 + 1 = -9.
    EXPECT_EQ(rig.Var(5), -10 + r5 % 3);
}

TEST(CmdFlowTest, RandomStaysInsideItsRange)
{
    InterpRig rig("cmd_random_loop", 1);
    // Each drawn value marks its own variable, 101 to 105, while a value outside 1 to 5 jumps to
    // BAD and sets variable 0. The checks below thus cover both the bounds and that each value
    // turns up.
    ASSERT_TRUE(rig.Start(".label = 0\nRANDOM 1, 5, 1\nIF v[1], \"<\", 1, @BAD\nIF v[1], \">\", 5, @BAD\n"
                          "MOV (100 + v[1]), 1\nJP 0\n.label BAD\nMOV 0, 1\nEND\n"));
    for (int i = 0; i < 200; ++i) rig.Frame();
    EXPECT_EQ(rig.Var(0), 0);
    for (int v = 1; v <= 5; ++v) EXPECT_EQ(rig.Var(100 + v), 1) << v;
}

TEST(CmdFlowTest, CmpstrComparesWithoutAsciiCaseAndJumpsToNextFrame)
{
    struct Row {
        const char* a;
        const char* b;
        bool equal;
    };
    const Row rows[] = {
        {"Hello", "hELLO", true},   {"Hello", "Hello!", false}, {"", "", true},
        {"あa", "あA", true},       {"あ", "い", false},        {"abc", "abd", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.a) + " / " + r.b);
        InterpRig rig("cmd_cmpstr");
        ASSERT_TRUE(rig.Start(std::string("CMPSTR \"") + r.a + "\", \"" + r.b + "\", @HIT\nMOV 0, 2\nEND\n" +
                              ".label HIT\nMOV 0, 1\nEND\n"));
        rig.Frame();
        if (r.equal) {
            EXPECT_EQ(rig.Var(0), 0);  // the command at the label runs on the next frame
            rig.Frame();
            EXPECT_EQ(rig.Var(0), 1);
        } else {
            // Without a match there is no jump, and the next command runs in the same frame.
            EXPECT_EQ(rig.Var(0), 2);
        }
    }
    // String variables are expanded before the comparison.
    InterpRig rig("cmd_cmpstr_var");
    CBaseGame owner(nullptr);
    // The string is set before Start, and the owner passed there keeps it, as with variable 50 in
    // the ONJP test.
    std::snprintf(rig.mSave.mStrValue[3], 64, "Name");
    ASSERT_TRUE(rig.Start("CMPSTR s[3], \"NAME\", @HIT\nEND\n.label HIT\nMOV 0, 1\nEND\n", &owner));
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 1);
}

TEST(CmdFlowTest, MovWritesInstallationVariables)
{
    InterpRig rig("cmd_mov");
    ASSERT_TRUE(rig.Start("MOV 1500, -7\nMOV 1999, (3 * 4)\nMOV 0, v[1500]\nEND\n"));
    rig.Frame();
    EXPECT_EQ(rig.Var(1500), -7);
    EXPECT_EQ(rig.Var(1999), 12);
    EXPECT_EQ(rig.Var(0), -7);
}

TEST(CmdFlowTest, LsContinuesInTheNewFileInTheSameFrame)
{
    InterpRig rig("cmd_ls");
    // The second file has to exist before the frame that runs LS. The script names it without the
    // extension.
    ASSERT_TRUE(rig.WriteScript("PART2.MSD", "MOV 1, 2\nEND\n"));
    ASSERT_TRUE(rig.Start("MOV 0, 1\nLS \"PART2\"\nEND\n"));
    rig.Frame();
    // Variables keep their values across the change of file.
    EXPECT_EQ(rig.Var(0), 1);
    EXPECT_EQ(rig.Var(1), 2);
    EXPECT_STREQ(rig.mScreen->mpBuffer->GetFileName(), "PART2");
    EXPECT_STREQ(rig.mSave.mSnrFileName, "PART2");
    // The new reader is bound to the game state like the first.
    EXPECT_EQ(rig.mScreen->mpBuffer->GetCmdID(), snr::kCmdEND);
}

// A file that cannot be read is reported and stops the interpreter; the old
// script stays in place and is not run further.
TEST(CmdFlowTest, LsOfAMissingFileReportsAndStops)
{
    InterpRig rig("cmd_ls_missing");
    ASSERT_TRUE(rig.Start("LS \"NOFILE\"\nMOV 0, 1\nEND\n"));
    rig.Frame();
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "【LS】読み込みエラー(ファイル名：NOFILE)");
    EXPECT_TRUE(rig.mScreen->IsHalted());
    EXPECT_EQ(rig.mServices.mbForceClose, 1);
    EXPECT_STREQ(rig.mScreen->mpBuffer->GetFileName(), "TEST");
    EXPECT_EQ(rig.Cmd(), snr::kCmdLS);
    // One more frame shows that the halt lasts: the MOV after LS does not run and the error is not
    // reported a second time.
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 0);
    EXPECT_EQ(rig.Boxes().size(), 1u);
}
