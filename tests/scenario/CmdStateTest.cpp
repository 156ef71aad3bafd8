// The game-state commands: what each stores in the game state, texts bounded
// to their fields, and each one's count and kind checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scenario/CSaveData.h"
#include "scenario/SnrCommands.h"
#include "tests/support/InterpRig.h"

using keva_test::InterpRig;

namespace {

// Runs one command followed by "MOV 0, 7" and END; answers whether it went on
// in the same frame (no error box was shown).
bool RunOne(InterpRig& rig, const std::string& command)
{
    // The MOV acts as a marker: a new screen started without an owner clears variable 0, so a 7
    // after one frame means the command under test finished and handed on within that frame. A
    // command that yields, or stops with an error box, leaves it at 0 and the result is false. The
    // command passed in must not write variable 0 itself.
    if (!rig.Start(command + "\nMOV 0, 7\nEND\n")) return false;
    rig.Frame();
    return rig.Boxes().empty() && rig.Var(0) == 7;
}

}  // namespace

TEST(CmdStateTest, ChkScExecStoresWhetherAReplayRuns)
{
    for (uint8_t replay : {0, 1}) {
        InterpRig rig("cmd_chkscexec");
        // 1999 is the highest index the command accepts (2000 is an error in the table below).
        // Variables from 1000 up survive the start of a screen, so the 5 set here is still there
        // when the command runs, and reading 0 afterwards proves a store rather than a cleared
        // variable.
        rig.Var(1999) = 5;
        rig.mSave.mbSceneReplay = replay;
        ASSERT_TRUE(RunOne(rig, "CHKSCEXEC 1999"));
        EXPECT_EQ(rig.Var(1999), replay);
    }
}

// The sub-title keeps 63 bytes and its terminator.
TEST(CmdStateTest, SubTitleIsCutToItsField)
{
    InterpRig rig("cmd_subtitle");
    ASSERT_TRUE(RunOne(rig, "SUBTITLE \"" + std::string(100, 'x') + "\""));
    EXPECT_EQ(std::string(rig.mSave.mSubTitle), std::string(63, 'x'));
    InterpRig second("cmd_subtitle2");
    ASSERT_TRUE(RunOne(second, "SUBTITLE \"第一章\""));  // the assembler stores Shift-JIS
    // Three characters of two bytes each. The expected bytes are spelled out as escapes so that
    // the comparison doesn't depend on the encoding of this source file.
    EXPECT_STREQ(second.mSave.mSubTitle, "\x91\xe6\x88\xea\x8f\xcd");
}

TEST(CmdStateTest, SeenFlagsOfPicturesAndScenes)
{
    // The name lists are static and so outlive a single test. They are emptied before use, so that
    // no earlier entry can match, and again at the end for the tests that follow.
    std::memset(CSaveData::sCGList, 0, sizeof(CSaveData::sCGList));
    std::memset(CSaveData::sSceneList, 0, sizeof(CSaveData::sSceneList));
    // A name's place in the list is also the place of its flag: a match at [2][1][3] sets
    // mCGFlag[2][1][3].
    std::strcpy(CSaveData::sCGList[2][1][3], "EV02");
    std::strcpy(CSaveData::sSceneList[4][0], "S_A");
    std::strcpy(CSaveData::sSceneList[4][1], "S_B");
    InterpRig rig("cmd_seen");
    // The script's names differ from the list in case and carry an extension, "ev02.mgd" against
    // "EV02", and still have to match. "NONE" is in neither list; it must pass without an error,
    // which the MOV after it shows.
    ASSERT_TRUE(rig.Start("SETCGFLAG \"ev02.mgd\"\nSETSCENEFLAG \"S_B.MSD\"\nSETCGFLAG \"NONE\"\nMOV 0, 7\nEND\n"));
    rig.Frame();
    EXPECT_EQ(rig.Var(0), 7);
    EXPECT_EQ(rig.mSave.mCGFlag[2][1][3], 1);
    EXPECT_EQ(rig.mSave.mSceneFlag[4][1], 1);
    // The neighbouring scene in the same row stays unset, so the match is on the whole name and
    // not on the shared "S_" start.
    EXPECT_EQ(rig.mSave.mSceneFlag[4][0], 0);
    std::memset(CSaveData::sCGList, 0, sizeof(CSaveData::sCGList));
    std::memset(CSaveData::sSceneList, 0, sizeof(CSaveData::sSceneList));
}

// Every field of the item, the names cut to their 64-byte fields, "enabled" as 0 or 1.
TEST(CmdStateTest, SelItemFillsTheChoiceItem)
{
    InterpRig rig("cmd_selitem");
    const std::string longName(90, 'P');
    // The 17 parameters are the item's index, the parts name, five cells, the hit name, id, x, y,
    // enabled and five jump values. Index 255 is the last one accepted. The 5 given for enabled
    // must come out as 1.
    ASSERT_TRUE(RunOne(rig, "SELITEM 255, \"" + longName + "\", 1, 2, 3, 4, 5, \"HIT_SEL\", 7, 100, 200, 5, "
                            "10, 11, 12, 13, 14"));
    const SelectItem& item = rig.mSave.mSelectItem[255];
    EXPECT_EQ(std::string(item.parts), std::string(63, 'P'));
    EXPECT_STREQ(item.hit, "HIT_SEL");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(item.cells[i], i + 1);
        EXPECT_EQ(item.jump[i], 10 + i);
    }
    EXPECT_EQ(item.id, 7);
    EXPECT_EQ(item.x, 100);
    EXPECT_EQ(item.y, 200);
    EXPECT_EQ(item.enabled, 1);
    InterpRig off("cmd_selitem_off");
    // The long name now goes into the hit field, so both text fields are shown to be cut at 63
    // characters, and enabled is given as 0.
    ASSERT_TRUE(RunOne(off, "SELITEM 0, \"P\", 0, 0, 0, 0, 0, \"" + longName + "\", 1, 0, 0, 0, 0, 0, 0, 0, 0"));
    EXPECT_EQ(off.mSave.mSelectItem[0].enabled, 0);
    EXPECT_EQ(std::string(off.mSave.mSelectItem[0].hit), std::string(63, 'P'));
}

// The thumbnail kind and argument of each kind; the count is tested after the kind.
TEST(CmdStateTest, SaveSamStoresKindAndArgument)
{
    // A row with a name is compared by the text parameter, one without by the numeric value. For
    // kinds 0 and 30 the value is a colour with its top byte set to 0xFF and each component cut to
    // its low byte: 511 is 0x1FF and leaves 0xFF, so 511, 2, 3 gives 0xFFFF0203.
    struct Row {
        const char* command;
        int32_t kind;
        uint32_t value;
        const char* name = nullptr;
    } rows[] = {
        {"SAVESAM 0, 255, 255, 255", kSaveSumCopy, 0xFFFFFFFFu},
        {"SAVESAM 0, 511, 2, 3", kSaveSumCopy, 0xFFFF0203u},
        {"SAVESAM 10, 8", kSaveSumMosaic, 8},
        {"SAVESAM 20, 3", kSaveSumBlur, 3},
        {"SAVESAM 30, 1, 2, 3", kSaveSumFill, 0xFF010203u},
        {"SAVESAM 40, \"SUM_PIC\"", kSaveSumSprite, 0, "SUM_PIC"},
        {"SAVESAM 50", 77, 0x12345678u},  // an unknown kind stores nothing
        {"SAVESAM 50, 1, 2, \"x\", 4, 5", 77, 0x12345678u},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        InterpRig rig("cmd_savesam");
        // Kind 77 is a marker that no row passes to the command. The unknown-kind rows expect it
        // and its value back untouched, while the other rows must replace it.
        rig.mSave.SetSaveSumValue(77, 0x12345678);
        ASSERT_TRUE(RunOne(rig, r.command));
        EXPECT_EQ(rig.mSave.mnSaveSumType, r.kind);
        if (r.name) EXPECT_STREQ(rig.mSave.mSaveSumParam, r.name);
        else EXPECT_EQ(uint32_t(rig.mSave.GetSaveSumValue()), r.value);
    }
    InterpRig rig("cmd_savesam_long");
    ASSERT_TRUE(RunOne(rig, "SAVESAM 40, \"" + std::string(80, 'N') + "\""));
    EXPECT_EQ(std::string(rig.mSave.mSaveSumParam), std::string(63, 'N'));
}

// Counts and kinds: a wrong one shows its message, stays on the command and
// stores nothing.
TEST(CmdStateTest, CountAndKindErrors)
{
    // One parameter short of the 17 that SELITEM takes. The table uses it as it is and with two
    // more values added, so the counts on both sides of the right one, 16 and 18, are refused.
    const std::string item16 = "SELITEM 0, \"p\", 0, 1, 2, 3, 4, \"h\", 1, 0, 0, 1, 0, 0, 0, 0";
    struct Row {
        std::string command;
        const char* text;
    } rows[] = {
        {"CHKSCEXEC", "【CHKSCEXEC】パラメータ数が不正エラー(パラメータ数：0個)"},
        {"CHKSCEXEC \"v\"", "【CHKSCEXEC】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"CHKSCEXEC 2000", "【CHKSCEXEC】パラメータが不正エラー(パラメータ：1番)"},
        {"SUBTITLE 5", "【SUBTITLE】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"SUBTITLE \"a\", \"b\"", "【SUBTITLE】パラメータ数が不正エラー(パラメータ数：2個)"},
        {"SETCGFLAG", "【SETCGFLAG】パラメータ数が不正エラー(パラメータ数：0個)"},
        {"SETCGFLAG 1", "【SETCGFLAG】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"SETSCENEFLAG 1", "【SETSCENEFLAG】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"SETSCENEFLAG \"a\", 1", "【SETSCENEFLAG】パラメータ数が不正エラー(パラメータ数：2個)"},
        {item16, "【SELITEM】パラメータ数が不正エラー(パラメータ数：16個)"},
        {item16 + ", 0, 0", "【SELITEM】パラメータ数が不正エラー(パラメータ数：18個)"},
        {"SELITEM \"i\", \"p\", 0, 1, 2, 3, 4, \"h\", 1, 0, 0, 1, 0, 0, 0, 0, 0",
         "【SELITEM】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"SELITEM 0, \"p\", 0, 1, 2, 3, 4, 9, 1, 0, 0, 1, 0, 0, 0, 0, 0",
         "【SELITEM】パラメータタイプが不正エラー(パラメータ：8番)"},
        {"SELITEM 0, \"p\", 0, 1, 2, 3, 4, \"h\", 1, 0, 0, 1, 0, 0, 0, 0, \"j\"",
         "【SELITEM】パラメータタイプが不正エラー(パラメータ：17番)"},
        {"SELITEM 256, \"p\", 0, 1, 2, 3, 4, \"h\", 1, 0, 0, 1, 0, 0, 0, 0, 0",
         "【SELITEM】パラメータが不正エラー(パラメータ：1番)"},
        {"SELITEM -1, \"p\", 0, 1, 2, 3, 4, \"h\", 1, 0, 0, 1, 0, 0, 0, 0, 0",
         "【SELITEM】パラメータが不正エラー(パラメータ：1番)"},
        {"SAVESAM", "【SAVESAM】パラメータ数が不正エラー(パラメータ数：0個)"},
        {"SAVESAM \"k\"", "【SAVESAM】パラメータタイプが不正エラー(パラメータ：1番)"},
        {"SAVESAM 0, 1, 2", "【SAVESAM】パラメータ数が不正エラー(パラメータ数：3個)"},
        {"SAVESAM 0, 1, \"g\", 3", "【SAVESAM】パラメータタイプが不正エラー(パラメータ：3番)"},
        {"SAVESAM 10", "【SAVESAM】パラメータ数が不正エラー(パラメータ数：1個)"},
        {"SAVESAM 20, 1, 2", "【SAVESAM】パラメータ数が不正エラー(パラメータ数：3個)"},
        {"SAVESAM 30, 1, 2, 3, 4", "【SAVESAM】パラメータ数が不正エラー(パラメータ数：5個)"},
        {"SAVESAM 40, 5", "【SAVESAM】パラメータタイプが不正エラー(パラメータ：2番)"},
        {"SAVESAM 10, \"s\"", "【SAVESAM】パラメータタイプが不正エラー(パラメータ：2番)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.command);
        InterpRig rig("cmd_state_errors");
        // Known values go in before the script runs; finding them again afterwards shows that the
        // refused command stored nothing.
        rig.mSave.SetSaveSumValue(77, 1);
        std::strcpy(rig.mSave.mSubTitle, "kept");
        ASSERT_TRUE(rig.Start(r.command + "\nMOV 5, 1\nEND\n"));
        rig.Frame();
        // This has to be an ASSERT, because the next line reads the first box and there would be
        // none to read if the command had been accepted.
        ASSERT_EQ(rig.Boxes().size(), 1u);
        EXPECT_EQ(rig.Boxes()[0], r.text);
        // The failing command is the first in the script, so position 0 means the cursor has not
        // moved past it.
        EXPECT_EQ(rig.Pos(), 0);
        EXPECT_EQ(rig.mServices.mbForceClose, 1);
        EXPECT_EQ(rig.mSave.mnSaveSumType, 77);
        EXPECT_STREQ(rig.mSave.mSubTitle, "kept");
        // The SELITEM rows pass 1 as the id, so a 0 here means that item 0 was not filled before
        // the bad parameter was found.
        EXPECT_EQ(rig.mSave.mSelectItem[0].id, 0);
        // A second frame gives the script a chance to move on. Variable 5 staying 0 shows that the
        // MOV after the bad command is still not reached.
        rig.Frame();
        EXPECT_EQ(rig.Var(5), 0);
    }
}

// The base message, choice and movie commands step over themselves without
// reading their parameters (the game screen replaces them): no count or kind
// is checked here, and only MOVIE lets the next command run in the same frame.
TEST(CmdStateTest, BaseMessageCommandsStepOverWithoutReadingParameters)
{
    // Counts and kinds are mixed on purpose, for example MSG with no parameters and then with a
    // text and a number, so a handler that began to check them would show a box here.
    const char* commands[] = {"MSG", "MSG \"x\", 1", "SELECT", "MESRUN", "MESVPLAY 1, 2, 3", "SELRUN \"a\"",
                              "SETMESSKIP \"on\"", "BLOGSAVEBEGIN 1, \"x\"", "FACE"};
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        InterpRig rig("cmd_base_msg");
        ASSERT_TRUE(rig.Start(std::string(c) + "\nMOV 0, 7\nEND\n"));
        // A non-zero step is set first, so that the 0 expected after the frame proves the command
        // reset it when stepping over.
        rig.mScreen->mnRunStep = 3;
        rig.Frame();
        EXPECT_TRUE(rig.Boxes().empty());
        // Variable 0 is still 0 while the cursor already stands on the MOV: the command was
        // passed, but the frame ended before the next one ran.
        EXPECT_EQ(rig.Var(0), 0);
        EXPECT_EQ(rig.mScreen->mnRunStep, 0);
        EXPECT_EQ(rig.Cmd(), snr::kCmdMOV);
    }
    InterpRig rig("cmd_base_movie");
    // RunOne succeeds only if the MOV runs in the same frame, which is where MOVIE differs from
    // the commands in the loop.
    EXPECT_TRUE(RunOne(rig, "MOVIE 1"));
}
