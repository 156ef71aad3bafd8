// The screens' definition rows: one loader, the defaults kept where a file says
// nothing, and the message window's layout (group 3, "MESWND").
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/GameConst.h"
#include "game/CDIBMesWnd.h"
#include "game/ScreenRows.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "scenario/CSnrBuffer.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tests/game/MesWndRig.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"

namespace {

using keva_test::AssembleSnr;

::testing::AssertionResult SameLayout(const MesWndLayout& a, const MesWndLayout& b)
{
    const auto* pa = reinterpret_cast<const uint8_t*>(&a);
    const auto* pb = reinterpret_cast<const uint8_t*>(&b);
    for (size_t i = 0; i < sizeof a; ++i)
        if (pa[i] != pb[i])
            return ::testing::AssertionFailure() << "first difference at byte " << i << " of " << sizeof a << ": "
                                                 << int(pa[i]) << " against " << int(pb[i]);
    return ::testing::AssertionSuccess();
}

class MesWndRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = keva_test::MakeTempDir("meswndrows");
        platform::MakeDirectory(mRoot + "/MSD");
        ASSERT_TRUE(mMsd.Initialize((mRoot + "/").c_str(), "MSD", ".MSD"));
        services.mpFileJoin[game::MSD] = &mMsd;
        CDIBMesWnd::ResetStatic();
    }
    void TearDown() override { CDIBMesWnd::ResetStatic(); }

    // Writes "MESWND" from assembler source and reads the layout from it.
    void Load(const std::string& source)
    {
        snrasm::AsmResult r = AssembleSnr(source);
        ASSERT_TRUE(r.ok);
        keva_test::WriteFileBytes(mRoot + "/MSD/MESWND.MSD", std::string(r.bytes.begin(), r.bytes.end()));
        EXPECT_TRUE(CDIBMesWnd::SetupStatic());
    }
    // The defaults with the changes a test states.
    static MesWndLayout Expected() { return CDIBMesWnd::DefaultLayout(); }

    keva_test::TestServices services;
    std::string mRoot;
    CFileJoin mMsd;
};

TEST_F(MesWndRowsTest, DefaultsAreTheBuiltInLayout)
{
    const MesWndLayout& d = CDIBMesWnd::DefaultLayout();
    EXPECT_STREQ(d.szParts, "GAME_P.MGD");
    EXPECT_STREQ(d.szHitMap, "GAME_C.BMP");
    EXPECT_STREQ(d.szName, "NAME_P.MGD");
    const int32_t pos[12][2] = {{180, 429}, {640, 441}, {666, 441}, {701, 451}, {749, 451}, {701, 472},
                                {701, 482}, {701, 493}, {701, 514}, {701, 535}, {701, 556}, {701, 577}};
    const int32_t first[12] = {2, 7, 12, 17, 22, 27, 27, 32, 42, 52, 57, 62};
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.ctrl[i].nHitNo, i);
        EXPECT_EQ(d.ctrl[i].nX, pos[i][0]);
        EXPECT_EQ(d.ctrl[i].nY, pos[i][1]);
        const int cells = (i == 7 || i == 8) ? 10 : 5;
        for (int c = 0; c < 10; ++c) EXPECT_EQ(d.ctrl[i].nCell[c], c < cells ? first[i] + c : 0);
        for (int dir = 0; dir < 5; ++dir) EXPECT_EQ(d.ctrl[i].nJump[0][dir], -1);
        EXPECT_EQ(d.ctrl[i].nJump[1][0], 0);
        EXPECT_EQ(d.ctrl[i].nJump[255][4], 0);
    }
    // The save and load buttons of the built-in layout overlap and share their cells.
    EXPECT_EQ(d.ctrl[5].nX, d.ctrl[6].nX);
    EXPECT_LT(d.ctrl[6].nY - d.ctrl[5].nY, 20);
    EXPECT_EQ(d.ctrl[5].nCell[0], d.ctrl[6].nCell[0]);
    EXPECT_EQ(d.nOpenCloseTime, 500);
    EXPECT_EQ(d.nScrollTime, 1000);
    EXPECT_EQ(d.nAutoPerOp, 100);
    EXPECT_EQ(d.nAutoMin, 2000);
    EXPECT_EQ(d.nAutoMax, 8000);
    EXPECT_EQ(d.nSaveFade + d.nLoadFade + d.nOptionFade + d.nConfFade, 1200);
    EXPECT_EQ(d.nTitleFade[0], 1000);
    EXPECT_EQ(d.nTitleFade[1], 1000);
    EXPECT_EQ(d.nTitleFade[2], 300);
    EXPECT_EQ(d.nExitFade[0], 1000);
    EXPECT_EQ(d.nExitFade[1], 300);
    EXPECT_EQ(d.nTextLeft, 8);
    EXPECT_EQ(d.nTextTop, 8);
    EXPECT_EQ(d.nTextRight, 645);
    EXPECT_EQ(d.nTextBottom, 116);
    EXPECT_EQ(d.nLineGap, 4);
    EXPECT_EQ(d.nCharGap, 1);
    EXPECT_EQ(d.nTextSize, 24);
    EXPECT_EQ(d.nWndX, 15);
    EXPECT_EQ(d.nWndY, 469);
    EXPECT_EQ(d.nSlide, 200);
    EXPECT_EQ(d.nNameX, 15);
    EXPECT_EQ(d.nNameY, 427);
    EXPECT_EQ(d.nWaitCell, 67);
    EXPECT_EQ(d.nWaitX, 663);
    EXPECT_EQ(d.nWaitY, 563);
    EXPECT_TRUE(SameLayout(CDIBMesWnd::sLayout, d));
}

TEST_F(MesWndRowsTest, MissingFileKeepsEveryDefault)
{
    EXPECT_FALSE(ReadScreenRows(CDIBMesWnd::RowTable()));
    EXPECT_TRUE(CDIBMesWnd::SetupStatic());
    EXPECT_TRUE(SameLayout(CDIBMesWnd::sLayout, CDIBMesWnd::DefaultLayout()));
}

TEST_F(MesWndRowsTest, FileWithoutRowsKeepsEveryDefault)
{
    // Rows of other groups, a command that is no row, a row without its row id.
    Load("DEF 4, 0, \"OTHER.MGD\"\n"
         "DEF 2, 90, 7\n"
         "MOV v[0], 3\n"
         "DEF 3\n");
    EXPECT_TRUE(SameLayout(CDIBMesWnd::sLayout, CDIBMesWnd::DefaultLayout()));
}

TEST_F(MesWndRowsTest, RowsAreFoundWhateverTheirOrder)
{
    // Backwards, control rows of later controls first, jump rows of control 1
    // before those of control 0.
    Load("DEF 3, 117, 5, 6, 7\n"
         "DEF 3, 113, 30\n"
         "DEF 3, 110, 10, 12, 400, 100\n"
         "DEF 3, 90, 250\n"
         "DEF 3, 71, 0, 5, 6, 7, 8, 9\n"
         "DEF 3, 70, 0, 1, 2, 3, 4, 5\n"
         "DEF 3, 70, 3, 11, 12, 13, 14, 15\n"
         "DEF 3, 57, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n"
         "DEF 3, 50, 90, 91, 92, 93, 94\n"
         "DEF 3, 41, 1, 2\n"
         "DEF 3, 30, 100, 200\n"
         "DEF 3, 21, 7\n"
         "DEF 3, 10, 4\n"
         "DEF 3, 2, \"\"\n"
         "DEF 3, 0, \"WND.MGD\"\n");
    MesWndLayout e = Expected();
    // A text fills its whole field: the rest after its terminator is zero.
    std::memset(e.szParts, 0, sizeof e.szParts);
    std::strcpy(e.szParts, "WND.MGD");
    std::memset(e.szName, 0, sizeof e.szName);
    e.ctrl[0].nHitNo = 4;
    e.ctrl[11].nHitNo = 7;
    e.ctrl[0].nX = 100;
    e.ctrl[0].nY = 200;
    e.ctrl[11].nX = 1;
    e.ctrl[11].nY = 2;
    for (int c = 0; c < 5; ++c) e.ctrl[0].nCell[c] = 90 + c;
    for (int c = 0; c < 10; ++c) e.ctrl[7].nCell[c] = 1 + c;
    for (int d = 0; d < 5; ++d) {
        e.ctrl[0].nJump[0][d] = 1 + d;
        e.ctrl[0].nJump[3][d] = 11 + d;
        e.ctrl[1].nJump[0][d] = 5 + d;
    }
    e.nOpenCloseTime = 250;
    e.nTextLeft = 10;
    e.nTextTop = 12;
    e.nTextRight = 400;
    e.nTextBottom = 100;
    e.nTextSize = 30;
    e.nWaitCell = 5;
    e.nWaitX = 6;
    e.nWaitY = 7;
    EXPECT_TRUE(SameLayout(CDIBMesWnd::sLayout, e));
}

TEST_F(MesWndRowsTest, ShortRowsKeepTheDefaultsOfTheirMissingValues)
{
    Load("DEF 3, 92, 150\n"
         "DEF 3, 30, 5\n"
         "DEF 3, 58, 1, 2, 3\n"
         "DEF 3, 72, 0, 9\n"
         "DEF 3, 73, 4\n"
         "DEF 3, 116\n");
    MesWndLayout e = Expected();
    e.nAutoPerOp = 150;
    e.ctrl[0].nX = 5;
    e.ctrl[8].nCell[0] = 1;
    e.ctrl[8].nCell[1] = 2;
    e.ctrl[8].nCell[2] = 3;
    e.ctrl[2].nJump[0][0] = 9;   // up; the other directions stay -1
    e.ctrl[3].nJump[4][0] = 0;   // row 4 named, nothing to write
    EXPECT_TRUE(SameLayout(CDIBMesWnd::sLayout, e));
}

TEST_F(MesWndRowsTest, WrongKindMidRowKeepsItAndEveryValueAfterIt)
{
    Load("DEF 3, 110, 1, 2, \"x\", 4\n"
         "DEF 3, 31, \"a\", 9\n"
         "DEF 3, 32, 77, \"s\"\n"
         "DEF 3, 0, 17\n"
         "DEF 3, 114, v[3], 7\n"      // a variable reads as a number (0)
         "DEF 3, 74, 0, 1, \"b\", 3, 4, 5\n"
         "DEF 3, 75, \"k\", 1, 2, 3, 4, 5\n"
         "DEF 3, 75, 0, 6, 6, 6, 6, 6\n");
    MesWndLayout e = Expected();
    e.nTextLeft = 1;
    e.nTextTop = 2;
    e.nWndX = 0;
    e.nWndY = 7;
    e.ctrl[2].nX = 77;  // its y stays
    e.ctrl[4].nJump[0][0] = 1;
    // A jump row whose k is a string is passed; the next row of the control is read.
    for (int d = 0; d < 5; ++d) e.ctrl[5].nJump[0][d] = 6;
    EXPECT_TRUE(SameLayout(CDIBMesWnd::sLayout, e));
}

TEST_F(MesWndRowsTest, OverlongNameIsCutToItsField)
{
    const std::string name(300, 'N');
    Load("DEF 3, 0, \"" + name + "\"\nDEF 3, 2, \"" + std::string(255, 'P') + "\"\n");
    const MesWndLayout& l = CDIBMesWnd::sLayout;
    EXPECT_EQ(std::string(l.szParts), std::string(255, 'N'));
    EXPECT_EQ(std::string(l.szName), std::string(255, 'P'));
    EXPECT_STREQ(l.szHitMap, "GAME_C.BMP");  // the field after it is untouched
}

TEST_F(MesWndRowsTest, JumpRowsFillTheRowTheyName)
{
    Load("DEF 3, 76, 3, 1, 2, 3, 4, 5\n"
         "DEF 3, 76, 256, 9, 9, 9, 9, 9\n"
         "DEF 3, 76, -1, 9, 9, 9, 9, 9\n"
         "DEF 3, 76, 255, 8, 8, 8, 8, 8\n"
         "DEF 3, 76, 0, 7, 7, 7, 7, 7\n");
    const CtrlLayout& c = CDIBMesWnd::sLayout.ctrl[6];
    for (int d = 0; d < 5; ++d) {
        EXPECT_EQ(c.nJump[3][d], d + 1);
        EXPECT_EQ(c.nJump[255][d], 8);
        EXPECT_EQ(c.nJump[0][d], 7);
        EXPECT_EQ(c.nJump[1][d], 0);
    }
}

// Only row 0 of a jump table takes part in focus moves (one row in use): a row
// with k = 0 from the file moves the focus, one with k = 3 is kept and unused.
TEST(MesWndRowsFocus, OnlyJumpRowZeroMovesTheFocus)
{
    keva_test::MesWndRig rig("rowsfocus");
    snrasm::AsmResult r = AssembleSnr("DEF 3, 79, 3, -1, 11, -1, -1, -1\n"
                                      "DEF 3, 79, 0, -1, 10, -1, -1, -1\n"
                                      "DEF 3, 1, \"\"\n");
    ASSERT_TRUE(r.ok);
    keva_test::WriteFileBytes(rig.Root() + "/MSD/MESWND.MSD", std::string(r.bytes.begin(), r.bytes.end()));
    ASSERT_TRUE(CDIBMesWnd::SetupStatic());
    EXPECT_EQ(CDIBMesWnd::sLayout.ctrl[9].nJump[3][JUMP_DOWN], 11);
    ASSERT_TRUE(rig.MakeOpen());
    rig.wnd->SetForcusReq(MESBTN_SYSTEM);
    rig.wnd->UpdateForcus();
    ASSERT_TRUE(rig.wnd->GetCtrl(MESBTN_SYSTEM)->IsForcus());
    for (auto& k : rig.input.mKey) k = CInput::KeyData{};
    rig.input.mKey[VK_DOWN].bRepeat = rig.input.mKey[VK_DOWN].bDown = 1;
    rig.wnd->Move(30);
    EXPECT_TRUE(rig.wnd->GetCtrl(MESBTN_TOTITLE)->IsForcus());
    EXPECT_FALSE(rig.wnd->GetCtrl(MESBTN_EXIT)->IsForcus());
}

// A mixed row as later screens have them, into a record of those fields; a row
// whose letters need more than its destination is not read at all.
TEST(ScreenRows, MixedLettersFillARecordOfThoseFields)
{
    struct Font {
        int32_t x, y, dx, dy;
        char face[64];
        int32_t height, weight;
        uint8_t flag;
    };
    Font font = {1, 2, 3, 4, "DEFAULT", 5, 6, 0};
    int32_t small[2] = {-1, -1};
    const ScreenRow rows[] = {
        {240, "NNNNSNNB", &font, sizeof font, sizeof font.face},
        {241, "NNN", small, sizeof small},
    };
    const ScreenRowTable table = {4, "SAVELOAD", rows, 2, nullptr};
    CSnrBuffer reader;
    ASSERT_TRUE(keva_test::LoadSnr(reader,
                                   "DEF 4, 240, 10, 20, 30, 40, \"" + std::string(80, 'F') + "\", 50, 60, 1\n"
                                   "DEF 4, 241, 7, 8, 9\n"));
    LoadScreenRows(reader, table);
    EXPECT_EQ(font.x, 10);
    EXPECT_EQ(font.dy, 40);
    EXPECT_EQ(std::string(font.face), std::string(63, 'F'));
    EXPECT_EQ(font.height, 50);
    EXPECT_EQ(font.weight, 60);
    EXPECT_EQ(font.flag, 1);
    EXPECT_EQ(small[0], -1);
    EXPECT_EQ(small[1], -1);
}

}  // namespace
