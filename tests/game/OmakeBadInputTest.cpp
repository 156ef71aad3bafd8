// The extras screen's definition rows, and what it does with missing or damaged
// definition files, pictures, hit maps and lists, and with counts and indices
// out of range: the defaults or a read error, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/NewSnrScreen.h"
#include "tests/game/OmakeRig.h"
#include "tools/lib/SnrAsm.h"

namespace {

using keva_test::OmakeRig;

::testing::AssertionResult IsDefaultLayout()
{
    // The layouts are compared as raw bytes, so a new field is covered without touching this
    // function. Padding counts too, and a failure gives a byte offset to look up in OmakeLayout.
    const auto* a = reinterpret_cast<const uint8_t*>(&CDIBOmakeScreen::sLayout);
    const auto* b = reinterpret_cast<const uint8_t*>(&CDIBOmakeScreen::DefaultLayout());
    for (size_t i = 0; i < sizeof(OmakeLayout); ++i)
        if (a[i] != b[i]) return ::testing::AssertionFailure() << "first difference at byte " << i;
    return ::testing::AssertionSuccess();
}

TEST(OmakeRows, RowsOfEitherModeAndTheRepeatingRowsAreRead)
{
    OmakeRig rig("omake_rows");
    // The number after DEF 5 selects field and mode. For control rows the last two digits are the
    // control: 436 sets the position of control 36 in mode 1, 736 the jumps of the same control in
    // mode 0. In the 13 and 23 rows character and page count from 1, so 13, 2, 3 lands in
    // szSum[1][2]. Rows with an index outside its table are mixed in and must leave no trace.
    ASSERT_TRUE(rig.Definition("DEF 5, 0, \"TITLES\"\n"
                               "DEF 5, 1, 9, \"M10\"\n"
                               "DEF 5, 1, 0, \"OPENING\"\n"
                               "DEF 5, 1, 100, \"TOO_FAR\"\n"
                               "DEF 5, 1, -1, \"BEFORE\"\n"
                               "DEF 5, 21, \"SCENE_P\"\n"
                               "DEF 5, 22, \"SCENE_C.BMP\"\n"
                               "DEF 5, 13, 2, 3, \"PICS2_3\"\n"
                               "DEF 5, 23, 20, 10, \"LAST\"\n"
                               "DEF 5, 13, 21, 1, \"NO_CHAR\"\n"
                               "DEF 5, 13, 1, 0, \"NO_PAGE\"\n"
                               "DEF 5, 23, 1, 11, \"NO_PAGE\"\n"
                               "DEF 5, 105, 40\n"
                               "DEF 5, 205, 41\n"
                               "DEF 5, 436, 7, 8\n"
                               "DEF 5, 601, 1, 2, 3, 4, 5\n"
                               "DEF 5, 736, 0, 37, -1, -1, 38, 39\n"
                               "DEF 5, 1002, 600\n"
                               "DEF 5, 1101, 12\n"
                               "DEF 5, 1201, 3\n"
                               "DEF 5, 1300, 10, 20\n"
                               "DEF 5, 1400, \"VIEW2\", 100, 101\n"
                               "DEF 5, 1500, 0\n"));
    const OmakeLayout& l = CDIBOmakeScreen::sLayout;
    const OmakeLayout& d = CDIBOmakeScreen::DefaultLayout();
    EXPECT_STREQ(l.szTitle, "TITLES");
    EXPECT_STREQ(l.szTrack[0], "OPENING");
    // Track 1 has no row of its own; it keeps its default beside the written track 0 and the
    // dropped rows for 100 and -1.
    EXPECT_STREQ(l.szTrack[1], "M02");
    EXPECT_STREQ(l.szTrack[9], "M10");
    EXPECT_STREQ(l.mode[0].szParts, "OMAKE_P");
    EXPECT_STREQ(l.mode[1].szParts, "SCENE_P");
    EXPECT_STREQ(l.mode[1].szHitMap, "SCENE_C.BMP");
    EXPECT_STREQ(l.mode[0].szSum[1][2], "PICS2_3");
    EXPECT_STREQ(l.mode[1].szSum[19][9], "LAST");
    // These two entries sit at the edges that the dropped rows with page 0 and page 11 would
    // touch, so they must still hold the default names.
    EXPECT_STREQ(l.mode[0].szSum[0][0], "CGC01P01_P");
    EXPECT_STREQ(l.mode[1].szSum[0][9], "SCENEC01P10_P");
    EXPECT_EQ(l.mode[0].ctrl[OMAKE_MODE].nHitNo, 40);
    EXPECT_EQ(l.mode[1].ctrl[OMAKE_MODE].nHitNo, 41);
    // Row 436 is for mode 1 only; mode 0 keeps its own position for the same control.
    EXPECT_EQ(l.mode[0].ctrl[OMAKE_SUM].nX, 220);
    EXPECT_EQ(l.mode[1].ctrl[OMAKE_SUM].nX, 7);
    EXPECT_EQ(l.mode[1].ctrl[OMAKE_SUM].nY, 8);
    EXPECT_EQ(l.mode[1].ctrl[1].nCell[4], 5);
    EXPECT_EQ(l.mode[0].ctrl[1].nCell[4], 34);
    // In row 736 the first value, 0, is the index into nJump; the five after it are the targets,
    // with up first (37) and tab last (39).
    EXPECT_EQ(l.mode[0].ctrl[OMAKE_SUM].nJump[0][JUMP_UP], 37);
    EXPECT_EQ(l.mode[0].ctrl[OMAKE_SUM].nJump[0][JUMP_TAB], 39);
    EXPECT_EQ(l.mode[1].ctrl[OMAKE_SUM].nJump[0][JUMP_UP], -1);
    EXPECT_EQ(l.nSceneFadeOut, 600);
    EXPECT_EQ(l.nSceneFadeIn, 1000);  // a short row keeps the rest
    EXPECT_EQ(l.mode[0].nSumCount, 16);
    EXPECT_EQ(l.mode[1].nSumCount, 12);
    EXPECT_EQ(l.mode[1].nCharCount, 3);
    EXPECT_EQ(l.mode[0].nTitleX, 10);
    EXPECT_EQ(l.mode[0].nTitleY, 20);
    EXPECT_STREQ(l.view.szScript, "VIEW2");
    EXPECT_EQ(l.view.nCountVar, 100);
    EXPECT_EQ(l.view.nCharVar, 101);
    // Row 1400 gives two variables after the script name, so the third stays at its default.
    EXPECT_EQ(l.view.nEntryVar, d.view.nEntryVar);
    EXPECT_EQ(l.bAllOpen, 0);
    EXPECT_EQ(l.nReturnFade, d.nReturnFade);
}

TEST(OmakeRows, MissingOrDamagedFileReturnsFalseAndKeepsEveryDefault)
{
    OmakeRig rig("omake_nofile");
    EXPECT_FALSE(CDIBOmakeScreen::SetupStatic());
    // sLayout is static and outlives a test, so a failed read must also leave nothing of the rows
    // an earlier test read.
    EXPECT_TRUE(IsDefaultLayout());

    // The rows differ from the defaults on purpose: if a damaged file were applied in part, the
    // title X would show up in the comparison.
    const snrasm::AsmResult good = keva_test::AssembleSnr("DEF 5, 0, \"X\"\nDEF 5, 1000, 1\n");
    ASSERT_TRUE(good.ok);
    for (snrasm::Damage damage : {snrasm::Damage::kBadMagic, snrasm::Damage::kTruncateHeader,
                                  snrasm::Damage::kTruncateStream, snrasm::Damage::kStringUnterminated}) {
        SCOPED_TRACE(int(damage));
        std::vector<uint8_t> bad;
        ASSERT_TRUE(snrasm::MakeDamaged(good, damage, bad));
        keva_test::WriteFileBytes(rig.Root() + "/MSD/OMAKE.MSD", std::string(bad.begin(), bad.end()));
        EXPECT_FALSE(CDIBOmakeScreen::SetupStatic());
        EXPECT_TRUE(IsDefaultLayout());
    }
    // A file of other rows only: read, nothing changes.
    EXPECT_TRUE(rig.Definition("DEF 4, 0, \"OTHER\"\nDEF 5\nMOV 3, 1\n"));
    EXPECT_TRUE(IsDefaultLayout());
    ASSERT_TRUE(rig.Open());
}

// Counts and indices from the file are bounded where they are used.
TEST(OmakeRows, CountsAndVariablesOutOfRangeAreBounded)
{
    // sumCtrls and charCtrls are the numbers of controls expected to exist once the counts in the
    // rows have been bounded.
    struct Case {
        const char* rows;
        int sumCtrls;
        int charCtrls;
    };
    // Thumbnail buttons are held to 1 to 30 and character buttons to 0 to 20: 1000 becomes 30, -5
    // becomes 1, 50 becomes 20 and -3 becomes 0. At least one thumbnail button must remain, since
    // the page count divides by that number.
    const Case cases[] = {
        {"DEF 5, 1100, 0\nDEF 5, 1200, 50\n", 1, 20},
        {"DEF 5, 1100, 1000\nDEF 5, 1200, -3\n", 30, 0},
        {"DEF 5, 1100, -5\nDEF 5, 1200, 20\n", 1, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        OmakeRig rig("omake_bounds");
        // Of the three viewer variables -1 and 5000 are out of range; 1999 is valid and receives
        // the entry index checked below.
        ASSERT_TRUE(rig.Definition(std::string(c.rows) + "DEF 5, 1400, \"V\", -1, 5000, 1999\n"));
        rig.Lists(OmakeRig::CGRows(0, 100) + OmakeRig::CGRows(0, 5), "");
        // With one button a page the gallery reaches its tenth page, so the later pages need
        // pictures too; a missing one would show a read error and fail the check for no boxes.
        for (int p = 4; p <= kOmakePages; ++p) rig.WriteSum(0, 1, p);
        ASSERT_TRUE(rig.Open());
        int sums = 0, chars = 0;
        // Control ids run from the characters to the thumbnails to kOmakeCtrls, so each kind is
        // counted over its own id range.
        for (int id = OMAKE_SUM; id < kOmakeCtrls; ++id) sums += rig.Ctrl(id) ? 1 : 0;
        for (int id = OMAKE_CHAR; id < OMAKE_SUM; ++id) chars += rig.Ctrl(id) ? 1 : 0;
        EXPECT_EQ(sums, c.sumCtrls);
        EXPECT_EQ(chars, c.charCtrls);
        EXPECT_EQ(rig.screen->GetEntryCount(), 100);  // the list keeps 100 entries a group
        // Entries divided by buttons, rounded up and held to 10 pages: one button gives 100, cut
        // to 10; 30 buttons give 129 / 30 = 4.
        EXPECT_EQ(rig.screen->GetPageCount(), std::min(10, (100 + c.sumCtrls - 1) / c.sumCtrls));
        // The last page button still turns to a page of existing entries.
        rig.screen->ChangePage(rig.screen->GetPageCount() - 1);
        rig.Frame();
        rig.Choose(OMAKE_SUM);
        ASSERT_EQ(rig.screen->made.size(), 1u);
        // The first button of the last page stands for entry page * buttons: 9 * 1 = 9 with one
        // button, 3 * 30 = 90 with thirty.
        EXPECT_EQ(rig.save.mnValue[1999], (rig.screen->GetPageCount() - 1) * c.sumCtrls);
        // An index out of range writes nothing; it is not moved to variable 0, which would
        // otherwise hold a picture count.
        EXPECT_EQ(rig.save.mnValue[0], 0);
        EXPECT_EQ(rig.save.mnValue[1], 0);
        EXPECT_TRUE(rig.boxes.shown.empty());
    }
}

TEST(OmakeBadInput, MissingOrDamagedPicturesAreReadErrors)
{
    const std::string read = "読み込みエラー\nOBJECT:";
    struct Case {
        const char* picture;
        bool damage;  // garbage instead of a missing file
        std::vector<std::string> boxes;
    };
    // A picture the screen loads itself gives one box. A picture loaded by a control gives two:
    // the control's read error, then MakeControl() reporting that it failed.
    const Case cases[] = {
        {"MUSIC_P", false, {read + "CDIBOmakeScreen\nFILE:MUSIC_P"}},
        {"CG_B", true, {read + "CDIBOmakeScreen\nFILE:CG_B"}},
        {"OMAKE_P", false,
         {read + "CDIBBaseCtrl\nFILE:OMAKE_P", "エラー\nOBJECT:CDIBOmakeScreen\nNAME:MakeControl()"}},
        {"CGC01P01_P", true,
         {read + "CDIBBaseCtrl\nFILE:CGC01P01_P", "エラー\nOBJECT:CDIBOmakeScreen\nNAME:MakeControl()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        OmakeRig rig("omake_nopic");
        if (c.damage)
            rig.Damage(std::string("MGD/") + c.picture + ".MGD");
        else
            rig.RemoveMgd(c.picture);
        EXPECT_FALSE(rig.Open());
        ASSERT_EQ(rig.boxes.shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(rig.BoxText(i), c.boxes[i]);
    }
}

// Pictures first needed after the gallery opened: the read error, and the
// screen goes on.
TEST(OmakeBadInput, PicturesMissingLaterAreShownAndTheScreenGoesOn)
{
    OmakeRig rig("omake_nopic_later");
    rig.Lists(OmakeRig::CGRows(3, 2) + OmakeRig::CGRows(0, 2), "");
    // Opening in CG mode does not need SCENE_B, so its absence shows only when the mode is
    // switched.
    rig.RemoveMgd("SCENE_B");
    ASSERT_TRUE(rig.Open());
    // Character 4 has no thumbnail page.
    rig.Click(OMAKE_CHAR + 3);
    // The character changes even though its picture could not be read; its buttons stay hidden
    // although the group has two entries.
    EXPECT_EQ(rig.screen->GetChar(), 3);
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.BoxText(0), "読み込みエラー\nOBJECT:CDIBOmakeScreen\nFILE:CGC04P01_P");
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(rig.Shown(OMAKE_SUM + k));
    rig.Frame();
    rig.Click(OMAKE_CHAR);
    EXPECT_TRUE(rig.Shown(OMAKE_SUM));
    // Neither the frame in between nor the way back to character 1 adds another box.
    EXPECT_EQ(rig.boxes.shown.size(), 1u);

    // The scene mode's base picture is missing.
    rig.Click(OMAKE_MODE);
    ASSERT_EQ(rig.boxes.shown.size(), 2u);
    EXPECT_EQ(rig.BoxText(1), "読み込みエラー\nOBJECT:CDIBOmakeScreen\nFILE:SCENE_B");
    for (int i = 0; i < 3; ++i) rig.Frame();
    rig.Click(OMAKE_RETURN);
    EXPECT_EQ(rig.services.returns.size(), 1u);
}

// A picture of an entry that cannot be read is shown and left out of the viewer.
TEST(OmakeBadInput, UnreadablePictureOfAnEntryIsLeftOutOfTheViewer)
{
    OmakeRig rig("omake_view_missing");
    rig.Lists("CGROW 0, \"PA\", \"GONE\", \"PC\"\n", "");
    ASSERT_TRUE(rig.Open());
    rig.Click(OMAKE_SUM);
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.BoxText(0), "読み込みエラー\nOBJECT:CDIBOmakeScreen\nFILE:GONE");
    // Two of the three pictures remain, and PC moves up to index 1, so the viewer's images have no
    // gap where GONE was.
    EXPECT_EQ(rig.save.mnValue[0], 2);
    ASSERT_NE(rig.save.mpImage[1], nullptr);
    EXPECT_STREQ(rig.Cache().GetDataID(rig.save.mpImage[1]), "PC");
}

TEST(OmakeBadInput, WithoutAReadableHitMapOnlyTheKeysChoose)
{
    struct Case {
        const char* what;
        bool missing;
        keva_tools::HitMapHeader header;
    };
    // Each header differs from the default in one value, so width and bit depth are each shown to
    // be enough to refuse the map.
    keva_tools::HitMapHeader narrow;
    narrow.width = 640;
    keva_tools::HitMapHeader fourBit;
    fourBit.bitCount = 4;
    const Case cases[] = {{"missing", true, {}}, {"narrow", false, narrow}, {"4-bit", false, fourBit}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OmakeRig::Options o;
        o.hitMap = !c.missing;
        OmakeRig rig("omake_nohit", o);
        if (!c.missing) rig.WriteHitMap(c.header);
        rig.Lists(OmakeRig::CGRows(0, 1) + OmakeRig::CGRows(1, 1), "");
        // Unlike a missing picture, an unusable hit map does not stop the gallery from opening,
        // and no box is shown for it.
        ASSERT_TRUE(rig.Open());
        // Without a map no click finds a control: the character stays 0 and no return is asked,
        // while choosing the same button by key works.
        rig.Click(OMAKE_CHAR + 1);
        rig.Click(OMAKE_RETURN);
        EXPECT_EQ(rig.screen->GetChar(), 0);
        EXPECT_TRUE(rig.services.returns.empty());
        rig.Choose(OMAKE_CHAR + 1);
        EXPECT_EQ(rig.screen->GetChar(), 1);
        EXPECT_TRUE(rig.boxes.shown.empty());
    }
}

TEST(OmakeBadInput, MissingOrDamagedListsLeaveTheGalleryEmpty)
{
    OmakeRig rig("omake_nolist");
    // The lists are filled first, so the failed reads below must empty them; otherwise the gallery
    // would still count three entries.
    rig.Lists(OmakeRig::CGRows(0, 3), "SCENEROW 0, \"S1\"\n");
    // No list files: both lists empty.
    EXPECT_FALSE(CSaveData::ReadCGList());
    EXPECT_FALSE(CSaveData::ReadSceneList());
    ASSERT_TRUE(rig.Open());
    EXPECT_EQ(rig.screen->GetEntryCount(), 0);
    EXPECT_EQ(rig.screen->GetPageCount(), 0);
    for (int k = 0; k < 16; ++k) EXPECT_FALSE(rig.Shown(OMAKE_SUM + k));
    rig.Click(OMAKE_SUM);
    EXPECT_TRUE(rig.screen->made.empty());
    rig.screen.reset();

    // Damaged files read as missing ones.
    const snrasm::AsmResult good = keva_test::AssembleSnr("CGROW 0, \"PA\"\n");
    std::vector<uint8_t> bad;
    ASSERT_TRUE(snrasm::MakeDamaged(good, snrasm::Damage::kTruncateStream, bad));
    keva_test::WriteFileBytes(rig.Root() + "/MSD/CGLIST.MSD", std::string(bad.begin(), bad.end()));
    keva_test::WriteFileBytes(rig.Root() + "/MSD/SCENELIST.MSD", "not a list");
    EXPECT_FALSE(CSaveData::ReadCGList());
    EXPECT_FALSE(CSaveData::ReadSceneList());

    // Rows out of range are dropped by the lists; a group past the characters
    // is never shown.
    rig.Lists("CGROW 25, \"PA\"\nCGROW -1, \"PA\"\n" + OmakeRig::CGRows(0, 130) + OmakeRig::CGRows(19, 2),
              "SCENEROW 0, \"S1\"\nDEF 101, 0, 0, \"S2\", \"EXTRA\"\n");
    ASSERT_TRUE(rig.Open());
    EXPECT_EQ(rig.screen->GetEntryCount(), 100);
    // 100 entries at the default 16 a page: (100 + 15) / 16 = 7 pages.
    EXPECT_EQ(rig.screen->GetPageCount(), 7);
    rig.Click(OMAKE_MODE);
    // Only the SCENEROW counts; the DEF 101 row adds no entry, and the first button opens S1.
    EXPECT_EQ(rig.screen->GetEntryCount(), 1);
    rig.Click(OMAKE_SUM);
    ASSERT_EQ(rig.screen->made.size(), 1u);
    EXPECT_STREQ(rig.screen->made[0].szScript, "S1");
}

}  // namespace

namespace {

// The scenario screen the gallery opens by default: a script that cannot be
// read is shown and nothing is left behind.
TEST(OmakeBadInput, ScenarioScreenOfAMissingScriptIsNotMade)
{
    OmakeRig rig("omake_nosnrfile");
    ASSERT_TRUE(rig.Open());
    SnrScreenParam param = {};
    std::strcpy(param.szScript, "NO_SUCH_SCENE");
    // NewSnrScreen is called directly here with the open gallery as its parent; null is how it
    // reports the failure, along with a box.
    EXPECT_EQ(NewSnrScreen(rig.screen.get(), param), nullptr);
    EXPECT_FALSE(rig.boxes.shown.empty());
}

}  // namespace
