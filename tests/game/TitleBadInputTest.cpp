// The title's layout from its definition file (whole, partial, missing,
// damaged, hostile values) and its pictures and hit map gone wrong: the
// built-in values or the read error, never a crash.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/KeyCodes.h"
#include "game/CDIBTitleScreen.h"
#include "game/ScreenOpeners.h"
#include "tests/game/TitleRig.h"
#include "tests/support/MovieFixtures.h"
#include "tools/lib/HitMap.h"

using keva_test::StandInMenu;
using keva_test::TitleRig;

namespace {

bool LayoutIsDefault()
{
    return std::memcmp(&CDIBTitleScreen::sLayout, &CDIBTitleScreen::DefaultLayout(), sizeof(TitleLayout)) == 0;
}

const char* kWholeFile =
    "DEF 0, 0, \"PIC_A\", \"RULE_A\", \"PIC_B\", \"RULE_B\", \"PIC_C\", \"RULE_C\"\n"
    "DEF 0, 1, \"PARTS\"\n"
    "DEF 0, 2, \"HIT.BMP\"\n"
    "DEF 0, 3, \"M07\"\n"
    "DEF 0, 4, \"OPENING.MPG\"\n"
    "DEF 0, 12, 9\n"
    "DEF 0, 22, 100, 200\n"
    "DEF 0, 32, 40, 41, 42, 43, 44\n"
    "DEF 0, 42, 0, 1, 3, -1, -1, 4\n"
    "DEF 0, 42, 7, 5, 5, 5, 5, 5\n"
    "DEF 0, 42, 300, 6, 6, 6, 6, 6\n"
    "DEF 0, 50, 1, 2, 3, 4, 5\n"
    "DEF 0, 60, 11, 12\n"
    "DEF 0, 61, 13, 14\n"
    "DEF 0, 62, 15\n"
    "DEF 0, 63, 16\n"
    "DEF 0, 64, 17\n"
    "DEF 0, 65, 18, 19, 20\n"
    "DEF 0, 66, 21\n";

}  // namespace

// Every row of the file reaches the layout; rows it lacks keep their values;
// a jump row names the row of the table it fills (one outside 0-255 is left).
TEST(TitleLayout, EveryRowOfTheFileIsRead)
{
    TitleRig rig("title_rows_whole");
    rig.WriteDefinition(kWholeFile);
    EXPECT_TRUE(CDIBTitleScreen::SetupStatic());
    const TitleLayout& l = CDIBTitleScreen::sLayout;
    const char* names[] = {"PIC_A", "RULE_A", "PIC_B", "RULE_B", "PIC_C", "RULE_C"};
    for (int i = 0; i < kTitlePictures; ++i) {
        EXPECT_STREQ(l.pic[i].szImage, names[2 * i]);
        EXPECT_STREQ(l.pic[i].szRule, names[2 * i + 1]);
    }
    EXPECT_STREQ(l.szParts, "PARTS");
    EXPECT_STREQ(l.szHitMap, "HIT.BMP");
    EXPECT_STREQ(l.szMusic, "M07");
    EXPECT_STREQ(l.szMovie, "OPENING.MPG");
    EXPECT_EQ(l.ctrl[2].nHitNo, 9);
    EXPECT_EQ(l.ctrl[2].nX, 100);
    EXPECT_EQ(l.ctrl[2].nY, 200);
    EXPECT_EQ(l.ctrl[2].nCell[0], 40);
    EXPECT_EQ(l.ctrl[2].nCell[4], 44);
    EXPECT_EQ(l.ctrl[2].nJump[0][JUMP_UP], 1);
    EXPECT_EQ(l.ctrl[2].nJump[0][JUMP_DOWN], 3);
    EXPECT_EQ(l.ctrl[2].nJump[0][JUMP_TAB], 4);
    EXPECT_EQ(l.ctrl[2].nJump[7][JUMP_LEFT], 5);
    EXPECT_EQ(l.ctrl[1].nHitNo, 1) << "a control without rows keeps its values";
    EXPECT_EQ(l.ctrl[1].nY, 418);
    EXPECT_EQ(l.name.nX, 1);
    EXPECT_EQ(l.name.nTime, 5);
    EXPECT_EQ(l.nOpeningFade[0], 11);
    EXPECT_EQ(l.nOpeningFade[1], 12);
    EXPECT_EQ(l.nStartFade[0], 13);
    EXPECT_EQ(l.nStartFade[1], 14);
    EXPECT_EQ(l.nLoadFade, 15);
    EXPECT_EQ(l.nOmakeFade, 16);
    EXPECT_EQ(l.nOptionFade, 17);
    EXPECT_EQ(l.nEndFade[0], 18);
    EXPECT_EQ(l.nEndFade[1], 19);
    EXPECT_EQ(l.nEndFade[2], 20);
    EXPECT_EQ(l.nMenuTime, 21);
}

// The built-in layout: the pictures, parts, hit map, music, movie, places and
// cells of the five buttons, the name and the times.
TEST(TitleLayout, BuiltInValues)
{
    const TitleLayout& l = CDIBTitleScreen::DefaultLayout();
    EXPECT_STREQ(l.pic[0].szImage, "TITLE01");
    EXPECT_STREQ(l.pic[1].szImage, "TITLE02");
    EXPECT_STREQ(l.pic[2].szImage, "TITLE");
    for (const TitlePicture& p : l.pic) EXPECT_STREQ(p.szRule, "");
    EXPECT_STREQ(l.szParts, "TITLE_P");
    EXPECT_STREQ(l.szHitMap, "TITLE_C.BMP");
    EXPECT_STREQ(l.szMusic, "M01");
    EXPECT_STREQ(l.szMovie, "OP.MPG");
    for (int i = 0; i < kTitleButtons; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l.ctrl[i].nHitNo, i);
        EXPECT_EQ(l.ctrl[i].nX, 621);
        EXPECT_EQ(l.ctrl[i].nY, 373 + 45 * i);
        for (int c = 0; c < 5; ++c) EXPECT_EQ(l.ctrl[i].nCell[c], 1 + 5 * i + c);
        for (int d = 0; d < kJumpDirs; ++d) EXPECT_EQ(l.ctrl[i].nJump[0][d], -1);
    }
    EXPECT_EQ(l.name.nX, 14);
    EXPECT_EQ(l.name.nY, 9);
    EXPECT_EQ(l.name.nGrowW, 100);
    EXPECT_EQ(l.name.nGrowH, 100);
    EXPECT_EQ(l.name.nTime, 1000);
    EXPECT_EQ(l.nOpeningFade[0], 1000);
    EXPECT_EQ(l.nOpeningFade[1], 1000);
    EXPECT_EQ(l.nStartFade[0], 1000);
    EXPECT_EQ(l.nStartFade[1], 1000);
    EXPECT_EQ(l.nLoadFade, 300);
    EXPECT_EQ(l.nOmakeFade, 1500);
    EXPECT_EQ(l.nOptionFade, 300);
    EXPECT_EQ(l.nEndFade[0], 300);
    EXPECT_EQ(l.nEndFade[1], 1000);
    EXPECT_EQ(l.nEndFade[2], 300);
    EXPECT_EQ(l.nMenuTime, 125000);
}

// A missing, empty or damaged file leaves every built-in value (a file broken
// inside is reported by the reader once); the title still starts.
TEST(TitleLayout, MissingOrDamagedFilesKeepTheBuiltInLayout)
{
    const snrasm::AsmResult good = keva_test::AssembleSnr(kWholeFile);
    ASSERT_TRUE(good.ok);
    const std::string bytes(good.bytes.begin(), good.bytes.end());
    std::string flipped = bytes;
    for (size_t i = 1200; i < flipped.size(); i += 7) flipped[i] = char(flipped[i] ^ 0x5A);
    const std::vector<uint8_t> noise = keva_test::RandomBytes(3000, 5);
    const struct {
        const char* what;
        bool write;
        std::string file;
    } cases[] = {
        {"missing", false, ""},
        {"empty", true, ""},
        {"no rows", true, ""},
        {"random bytes", true, std::string(noise.begin(), noise.end())},
        {"cut short", true, bytes.substr(0, bytes.size() / 2)},
        {"the header alone", true, bytes.substr(0, 1112)},
        {"rows broken", true, flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TitleRig rig(std::string("title_rows_bad_") + std::to_string(&c - cases));
        if (std::string(c.what) == "no rows")
            rig.WriteDefinition("SUBTITLE \"\"\n");
        else if (c.write)
            rig.WriteFile("MSD/TITLE.MSD", c.file);
        EXPECT_TRUE(CDIBTitleScreen::SetupStatic());
        EXPECT_TRUE(LayoutIsDefault());
        EXPECT_LE(rig.boxes.shown.size(), 1u);
        rig.boxes.shown.clear();
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
        rig.Frame();
        EXPECT_TRUE(rig.boxes.shown.empty());
    }
}

// Values of the wrong kind: a row is written up to its first wrong value; a
// name longer than its field is cut to it.
TEST(TitleLayout, WrongValuesStopTheirRowAndLongNamesAreCut)
{
    TitleRig rig("title_rows_partial");
    const std::string longName(300, 'N');
    rig.WriteDefinition("DEF 0, 50, 70, 80, \"x\", 90, 100\n"
                        "DEF 0, 0, \"FIRST\", \"RULE\", 5, \"SECOND\"\n"
                        "DEF 0, 21, \"x\", 5\n"
                        "DEF 0, 65, 1\n"
                        "DEF 0, 3, \"" + longName + "\"\n");
    CDIBTitleScreen::SetupStatic();
    const TitleLayout& l = CDIBTitleScreen::sLayout;
    const TitleLayout& d = CDIBTitleScreen::DefaultLayout();
    EXPECT_EQ(l.name.nX, 70);
    EXPECT_EQ(l.name.nY, 80);
    EXPECT_EQ(l.name.nGrowW, d.name.nGrowW);
    EXPECT_EQ(l.name.nTime, d.name.nTime);
    EXPECT_STREQ(l.pic[0].szImage, "FIRST");
    EXPECT_STREQ(l.pic[0].szRule, "RULE");
    EXPECT_STREQ(l.pic[1].szImage, "TITLE02");
    EXPECT_EQ(l.ctrl[1].nX, d.ctrl[1].nX);
    EXPECT_EQ(l.ctrl[1].nY, d.ctrl[1].nY);
    EXPECT_EQ(l.nEndFade[0], 1);
    EXPECT_EQ(l.nEndFade[1], d.nEndFade[1]);
    EXPECT_EQ(std::strlen(l.szMusic), size_t(kTitleNameBytes - 1));
}

// Hostile numbers (sizes and times at the ends of the range, negative fades
// and menu time) run without a fault: the name still grows and the menu
// still comes.
TEST(TitleLayout, HostileNumbersRunWithoutAFault)
{
    const struct {
        const char* what;
        const char* rows;
    } cases[] = {
        {"huge growth", "DEF 0, 50, 2147483647, -2147483648, 2147483647, -2147483648, 2147483647\n"},
        {"negative growth", "DEF 0, 50, -5, -5, -2147483648, 2147483647, -1000\n"},
        {"a short growth", "DEF 0, 50, 0, 0, 2147483647, 2147483647, 1\n"},
        {"negative fades", "DEF 0, 60, -1, -1000\nDEF 0, 66, -5\n"},
        {"the longest menu", "DEF 0, 66, 2147483647\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TitleRig rig(std::string("title_rows_hostile_") + std::to_string(&c - cases));
        rig.WriteDefinition(c.rows);
        CDIBTitleScreen::SetupStatic();
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
        rig.Frame();
        for (int i = 0; i < 300 && rig.title->GetState() != TITLE_STATE_MENU; ++i) rig.Frame({}, {VK_CONTROL}, 500);
        EXPECT_EQ(rig.title->GetState(), TITLE_STATE_MENU);
        for (int i = 0; i < 5; ++i) rig.Frame({}, {}, INT_MAX);
    }
}

// A picture that is missing, damaged or not 800 x 600 (the transitions and
// whole-picture copies would read outside it), or a parts sprite that cannot
// be read: the read error names the title and the file (a missing parts
// sprite already fails the first button), and the title is not made.
TEST(TitleBadInput, PicturesThatCannotServeGiveTheReadError)
{
    const std::vector<uint8_t> noise = keva_test::RandomBytes(5000, 9);
    const struct {
        const char* what;
        int picture;  // 0-2, or 3 for the parts sprite
        int w, h;     // 0: missing
        std::string bytes;  // written over the file when not empty
    } cases[] = {
        {"first picture missing", 0, 0, 0, ""},
        {"second picture missing", 1, 0, 0, ""},
        {"menu picture missing", 2, 0, 0, ""},
        {"parts missing", 3, 0, 0, ""},
        {"first picture 640 x 480", 0, 640, 480, ""},
        {"second picture 801 x 600", 1, 801, 600, ""},
        {"menu picture 800 x 599", 2, 800, 599, ""},
        {"menu picture 1600 x 1200", 2, 1600, 1200, ""},
        {"second picture of random bytes", 1, 800, 600, std::string(noise.begin(), noise.end())},
        {"parts of random bytes", 3, 1, 1, std::string(noise.begin(), noise.end())},
    };
    const char* files[] = {"TITLE01", "TITLE02", "TITLE", "TITLE_P"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TitleRig::Options o;
        if (c.picture < kTitlePictures) {
            o.pictureW[c.picture] = c.w;
            o.pictureH[c.picture] = c.h;
        } else if (c.w == 0) {
            o.parts = false;
        }
        TitleRig rig(std::string("title_bad_picture_") + std::to_string(&c - cases), o);
        if (!c.bytes.empty()) rig.WriteFile(std::string("MGD/") + files[c.picture] + ".MGD", c.bytes);
        const uint8_t start = CDIBTitleScreen::kStartOpening;
        EXPECT_EQ(MakeScreen<CDIBTitleScreen>(nullptr, &start), nullptr);
        if (c.picture == kTitlePictures) {
            // The buttons are made first, from the parts sprite.
            ASSERT_EQ(rig.boxes.shown.size(), 2u);
            EXPECT_EQ(rig.BoxText(0), "読み込みエラー\nOBJECT:CDIBBaseCtrl\nFILE:TITLE_P");
            EXPECT_EQ(rig.BoxText(1), "エラー\nOBJECT:CDIBTitleScreen\nNAME:MakeControl()");
            continue;
        }
        ASSERT_EQ(rig.boxes.shown.size(), 1u);
        EXPECT_EQ(rig.BoxText(0), std::string("読み込みエラー\nOBJECT:CDIBTitleScreen\nFILE:") + files[c.picture]);
    }
}

// A hit map that is missing or damaged: the title runs; the pointer chooses
// nothing, and the keys still reach the buttons.
TEST(TitleBadInput, AHitMapThatCannotBeReadLeavesTheKeys)
{
    keva_tools::HitMapHeader wide;
    wide.bitCount = 24;
    const std::vector<uint8_t> pixels(800 * 600, 0);
    const std::vector<uint8_t> wrongDepth = keva_tools::MakeHitMapBmp(pixels, wide);
    const std::vector<uint8_t> noise = keva_test::RandomBytes(2000, 3);
    const struct {
        const char* what;
        std::string bytes;  // empty: no file
    } cases[] = {
        {"missing", ""},
        {"random bytes", std::string(noise.begin(), noise.end())},
        {"24 bits a pixel", std::string(wrongDepth.begin(), wrongDepth.end())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TitleRig::Options o;
        o.hitMap = false;
        TitleRig rig(std::string("title_bad_hitmap_") + std::to_string(&c - cases), o);
        if (!c.bytes.empty()) rig.WriteFile("DATA/TITLE_C.BMP", c.bytes);
        StandInMenu menu;
        ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartMenu));
        rig.ClickButton(TITLEBTN_OPTION);
        EXPECT_TRUE(menu.made.empty());
        rig.EnterButton(TITLEBTN_START);
        EXPECT_EQ(menu.made, (std::vector<std::string>{"start"}));
        EXPECT_TRUE(rig.boxes.shown.empty());
    }
}

// A parts sprite with the name alone (no cells, cells outside its table):
// the buttons show nothing and nothing fails.
TEST(TitleBadInput, APartsSpriteWithoutCellsDrawsNoButtons)
{
    TitleRig rig("title_bad_cells");
    keva_test::WriteTitleMgd(rig.Root() + "/MGD/TITLE_P.MGD", keva_test::kNameW, keva_test::kNameH,
                             std::vector<uint32_t>(size_t(keva_test::kNameW) * keva_test::kNameH, 0xFF00FF00u));
    CDIBTitleScreen::sLayout.ctrl[4].nCell[0] = 30000;
    ASSERT_TRUE(rig.Make(CDIBTitleScreen::kStartOpening));
    rig.RunToMenu();
    for (int i = 0; i < 3; ++i) rig.Frame();
    const CtrlLayout& b = CDIBTitleScreen::sLayout.ctrl[0];
    EXPECT_EQ(rig.dirty.mpImage->GetBits()[(b.nY + 2) * 800 + b.nX + 2], keva_test::kPictureColor[2]);
    EXPECT_TRUE(rig.boxes.shown.empty());
}
