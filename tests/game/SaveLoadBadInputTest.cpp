// Bad input to the save and load screen: a missing or damaged definition file,
// counts and places out of range, missing pictures, a missing or damaged hit
// map, damaged save files in the slots. Each gives the defaults or a clear
// message, and stays inside its arrays (the sanitizer build checks that part).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "tests/game/SaveLoadRig.h"

namespace {

using keva_test::SaveLoadRig;
using keva_test::SlotCellColor;

::testing::AssertionResult IsDefaultLayout()
{
    const auto* a = reinterpret_cast<const uint8_t*>(&CDIBSaveLoadScreen::sLayout);
    const auto* b = reinterpret_cast<const uint8_t*>(&CDIBSaveLoadScreen::DefaultLayout());
    for (size_t i = 0; i < sizeof(SaveLoadLayout); ++i)
        if (a[i] != b[i]) return ::testing::AssertionFailure() << "first difference at byte " << i;
    return ::testing::AssertionSuccess();
}

const char* kRowsSource = "DEF 4, 0, \"OTHER_B\"\n"
                          "DEF 4, 210, 2, 6\n"
                          "DEF 4, 240, 1, 2, 3, 4, \"F\", 5, 6\n"
                          "DEF 4, 156, 0, 1, 2, 3, 4, 5\n";

// No file: the defaults without a word. A damaged one: the reader's read error
// (none for a file without the magic, as good as missing), then the defaults.
// The screen opens on them.
TEST(SaveLoadBadInput, MissingOrDamagedDefinitionFileKeepsTheDefaults)
{
    SaveLoadRig rig("slnofile");
    EXPECT_TRUE(CDIBSaveLoadScreen::SetupStatic());
    EXPECT_TRUE(IsDefaultLayout());
    ASSERT_TRUE(rig.Open(true));
    EXPECT_EQ(rig.screen->GetCtrlCount(), 20);
    rig.d.ExpectDamagedFilesKeepDefaults("SAVELOAD", kRowsSource, [] {
        CDIBSaveLoadScreen::ResetStatic();
        return CDIBSaveLoadScreen::SetupStatic() && IsDefaultLayout();
    });
    ASSERT_TRUE(rig.Open(false));
    EXPECT_TRUE(rig.boxes.shown.empty());
}

// Pages are held to 1-5 and slots per page to 1-20 (the buttons there are):
// every page can be shown and no control beyond the 26 is made.
TEST(SaveLoadBadInput, CountsFromTheFileAreBounded)
{
    struct Case {
        int32_t pages, slots;
        int32_t wantPages, wantSlots;
    };
    const Case cases[] = {
        {0, 0, 1, 1}, {-5, -1, 1, 1}, {6, 21, 5, 20}, {1000, 1000, 5, 20}, {INT_MAX, INT_MIN, 5, 1}, {2, 3, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " x " << c.slots);
        SaveLoadRig rig("slcounts");
        rig.Rows("DEF 4, 210, " + std::to_string(c.pages) + ", " + std::to_string(c.slots) + "\n");
        ASSERT_TRUE(rig.Open(false));
        CDIBSaveLoadScreen& s = *rig.screen;
        EXPECT_EQ(s.GetPageCount(), c.wantPages);
        EXPECT_EQ(s.GetSlotsPerPage(), c.wantSlots);
        EXPECT_EQ(s.GetCtrlCount(), 6 + c.wantSlots);
        // A page outside the count is not taken.
        for (int32_t p = -1; p <= kSaveLoadPageMax; ++p) {
            const int32_t want = (p >= 0 && p < c.wantPages) ? p : s.GetPage();
            s.OnCtrlPage(p);
            EXPECT_EQ(s.GetPage(), want) << p;
        }
        // Indices beyond the page ask nothing.
        s.OnCtrlSlot(-1);
        s.OnCtrlSlot(c.wantSlots);
        s.OnCtrlSlot(kSaveLoadSlotMax + 5);
        EXPECT_TRUE(rig.asks.empty());
        EXPECT_TRUE(rig.boxes.shown.empty());
    }
}

// Values of the wrong kind stop a row where they stand; an overlong face is cut
// to its field; places and sizes that cannot be drawn draw nothing.
TEST(SaveLoadBadInput, OddRowsKeepTheirBoundsAndDrawNothingWrong)
{
    SaveLoadRig rig("slodd");
    rig.WriteSave(0, "sub");
    rig.Rows("DEF 4, 240, 7, \"no\", 1, 1, \"F\", 20, 20\n"
             "DEF 4, 241, 60, 12, 1, 1, \"" + std::string(400, 'f') + "\", -5, 99999\n"
             "DEF 4, 242, 300, 2, 0, -60\n"
             "DEF 4, 243, -30000, 40000, 70000, -70000, \"F\", 0, 0\n"
             "DEF 4, 220, 999, -5, 300, 4\n"
             "DEF 4, 203, -1, -1\n");
    const SaveLoadLayout& l = CDIBSaveLoadScreen::sLayout;
    EXPECT_EQ(l.number.nX, 7);
    EXPECT_EQ(l.number.nY, 12);  // the string stopped the row
    EXPECT_EQ(std::strlen(l.subTitle.szFace), size_t(kSaveLoadFaceBytes - 1));
    EXPECT_EQ(l.subTitle.nHeight, -5);
    EXPECT_EQ(l.nThumbW, 0);
    ASSERT_TRUE(rig.Open(false));
    EXPECT_TRUE(rig.boxes.shown.empty());
    // No thumbnail of no size.
    EXPECT_EQ(rig.CaptionPixel(SLBTN_SLOT, 0, 350, 30), SlotCellColor(0));
    rig.screen->OnCtrlPage(1);
    rig.screen->OnCtrlPage(0);
    rig.screen->Reaction(1, 1);
    ASSERT_EQ(rig.services.changes.size(), 1u);
    EXPECT_EQ(rig.services.changes[0].ms, -1);  // a fade of -1 ms: the flow ends it at once
}

// A base picture or parts sprite that cannot be read: the read error (and the
// controls' error), no screen; the opener ends the game.
TEST(SaveLoadBadInput, MissingPicturesShowTheReadError)
{
    struct Case {
        const char* row;
        bool save;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"DEF 4, 0, \"GONE_B\"\n", true, {"読み込みエラー\nOBJECT:CDIBSaveLoadScreen\nFILE:GONE_B"}},
        {"DEF 4, 1, \"GONE_B\"\n", false, {"読み込みエラー\nOBJECT:CDIBSaveLoadScreen\nFILE:GONE_B"}},
        {"DEF 4, 2, \"GONE_P\"\n",
         false,
         {"読み込みエラー\nOBJECT:CDIBBaseCtrl\nFILE:GONE_P", "エラー\nOBJECT:CDIBSaveLoadScreen\nNAME:MakeControl()"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        SaveLoadRig rig("slpictures");
        rig.Rows(c.row);
        EXPECT_EQ(CDIBSaveLoadScreen::Make(&rig.d.owner, c.save), nullptr);
        ASSERT_EQ(rig.boxes.shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(rig.BoxText(i), c.boxes[i]);
        const uint8_t flag = c.save ? 1 : 0;
        EXPECT_FALSE((OpenScreen<CDIBSaveLoadScreen>(&rig.d.owner, &flag, nullptr, nullptr, nullptr, true)));
        EXPECT_EQ(rig.services.mbForceClose, 1);
        EXPECT_TRUE(rig.services.mChanged.empty());
    }
}

// Slot cells the parts sprite lacks: the caption cannot be made, which is shown
// once; the screen still opens and its buttons keep their plain cells.
TEST(SaveLoadBadInput, CaptionThatCannotBeMadeIsShownOnce)
{
    SaveLoadRig rig("slnocaption");
    rig.Rows("DEF 4, 107, 200, 201, 202, 203, 204\n");
    ASSERT_TRUE(rig.Open(true));
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.BoxText(0), "エラー\nOBJECT:CDIBSaveLoadScreen\nNAME:InitCaption()");
    EXPECT_NE(rig.Button(SLBTN_SLOT)->GetCaptionSprite(), nullptr);
    EXPECT_EQ(rig.Button(SLBTN_SLOT + 1)->GetCaptionSprite(), nullptr);
    rig.screen->OnCtrlPage(1);
    EXPECT_EQ(rig.boxes.shown.size(), 2u);
}

// Without a readable hit map (missing, or not 800 x 600 x 8 bits) the mouse
// reaches no button; the keys still do.
TEST(SaveLoadBadInput, MissingOrDamagedHitMapLeavesTheKeys)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        SaveLoadRig rig("slhitmap");
        if (damaged) {
            keva_tools::HitMapHeader h;
            h.width = 640;
            const std::vector<uint8_t> bmp = keva_tools::MakeHitMapBmp(std::vector<uint8_t>(640 * 600, 7), h);
            keva_test::WriteFileBytes(rig.Root() + "/DATA/SL_C.BMP", std::string(bmp.begin(), bmp.end()));
        } else {
            ASSERT_TRUE(platform::RemoveFile(rig.Root() + "/DATA/SL_C.BMP"));
        }
        ASSERT_TRUE(rig.Open(true));
        const CtrlLayout& b = CDIBSaveLoadScreen::sLayout.ctrl[SLBTN_SLOT + 1];
        rig.Click(b.nX + 10, b.nY + 10);
        EXPECT_TRUE(rig.asks.empty());
        rig.Decide(SLBTN_SLOT + 1);
        EXPECT_EQ(rig.asks.size(), 1u);
        EXPECT_TRUE(rig.boxes.shown.empty());
    }
}

// Damaged save files are shown as empty slots: disabled in load mode, their
// number only in save mode, where they can be written over.
TEST(SaveLoadBadInput, DamagedSavesAreShownAsEmptySlots)
{
    SaveLoadRig rig("sldamagedsaves");
    rig.WriteSave(0, "good");
    std::vector<uint8_t> good;
    ASSERT_TRUE(platform::ReadWholeFile(rig.SavePath(0), good));
    const std::string whole(good.begin(), good.end());
    keva_test::WriteFileBytes(rig.SavePath(1), whole.substr(0, whole.size() / 2));
    keva_test::WriteFileBytes(rig.SavePath(2), std::string(1000, '\x5A'));
    keva_test::WriteFileBytes(rig.SavePath(3), "");
    ASSERT_TRUE(platform::MakeDirectory(rig.SavePath(4)));
    keva_test::WriteFileBytes(rig.SavePath(5), whole + "tail");
    std::string header = whole;
    header[0] ^= 0x55;  // the identification
    keva_test::WriteFileBytes(rig.SavePath(6), header);

    ASSERT_TRUE(rig.Open(false));
    EXPECT_TRUE(rig.Button(SLBTN_SLOT)->IsEnable());
    for (int32_t slot = 1; slot <= 6; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(rig.Button(SLBTN_SLOT + slot)->IsEnable());
        // Past the number: the plain cell (no sub-title, date or thumbnail).
        for (int x : {60, 120, 300, 350})
            for (int y : {2, 14, 30}) EXPECT_EQ(rig.CaptionPixel(SLBTN_SLOT + slot, 0, x, y), SlotCellColor(0));
        rig.screen->OnCtrlSlot(slot);
    }
    EXPECT_TRUE(rig.asks.empty());
    EXPECT_TRUE(rig.boxes.shown.empty());

    ASSERT_TRUE(rig.Open(true));
    for (int32_t slot = 1; slot <= 6; ++slot) EXPECT_TRUE(rig.Button(SLBTN_SLOT + slot)->IsEnable()) << slot;
    CopyFixed(rig.save.mSubTitle, sizeof rig.save.mSubTitle, "mended");
    rig.screen->OnCtrlSlot(1);
    rig.screen->Reaction(0, 1);
    char sub[kSaveNameSize];
    ASSERT_TRUE(CSaveData::GetSubTitle(1, sub, nullptr, nullptr));
    EXPECT_STREQ(sub, "mended");
    EXPECT_TRUE(rig.boxes.shown.empty());
}

}  // namespace
