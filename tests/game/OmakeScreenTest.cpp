// The extras screen: its built-in layout, pages and characters from the lists,
// the first picture, the thumbnails' seen states, the picture hand-off to the
// viewer, the scene replay and the way back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/CDIBButtonCtrl.h"
#include "scenario/CDIBSnrVVram.h"
#include "tests/game/OmakeRig.h"

namespace {

using keva_test::OmakeRig;
using keva_test::PartsColor;
using keva_test::SumColor;
using keva_test::TitleColor;

uint32_t Pixel(const CDIBImage* image, int x, int y) { return image->GetRow(y)[x]; }

TEST(OmakeLayout, DefaultsAreTheBuiltInLayout)
{
    const OmakeLayout& d = CDIBOmakeScreen::DefaultLayout();
    EXPECT_STREQ(d.szTitle, "MUSIC_P");
    for (int n = 0; n < kOmakeTracks; ++n) {
        char name[8];
        std::snprintf(name, sizeof name, "M%02d", n + 1);
        EXPECT_STREQ(d.szTrack[n], n < 8 ? name : "") << n;
    }
    EXPECT_STREQ(d.mode[0].szBase, "CG_B");
    EXPECT_STREQ(d.mode[1].szBase, "SCENE_B");
    EXPECT_EQ(d.nReturnFade, 300);
    EXPECT_EQ(d.nViewFade, 500);
    EXPECT_EQ(d.nSceneFadeOut, 1000);
    EXPECT_EQ(d.nSceneFadeIn, 1000);
    EXPECT_STREQ(d.view.szScript, "CGVIEW");
    EXPECT_EQ(d.view.nCountVar, 0);
    EXPECT_EQ(d.view.nCharVar, 1);
    EXPECT_EQ(d.view.nEntryVar, 2);
    EXPECT_EQ(d.bAllOpen, 1);

    // id -> hit number, x, y, first cell (-1: cells 0).
    struct Row {
        int id, hit, x, y, cell;
    };
    const Row rows[] = {
        {0, 4, 30, 540, 25},   {1, 5, 300, 75, 30},   {2, 6, 350, 75, 35},   {3, 7, 400, 75, 40},
        {4, 8, 450, 75, 45},   {6, 0, 650, 130, 0},   {7, 1, 690, 130, 5},   {8, 2, 740, 130, 10},
        {9, 0, 0, 0, -1},      {15, 0, 0, 0, -1},     {16, 25, 30, 155, 50}, {22, 31, 30, 425, 80},
        {23, 0, 0, 0, -1},     {35, 0, 0, 0, -1},
    };
    for (int m = 0; m < kOmakeModes; ++m) {
        const OmakeModeLayout& ml = d.mode[m];
        SCOPED_TRACE(m);
        EXPECT_STREQ(ml.szParts, "OMAKE_P");
        EXPECT_STREQ(ml.szHitMap, "OMAKE_C.BMP");
        EXPECT_STREQ(ml.szSum[0][0], m == 0 ? "CGC01P01_P" : "SCENEC01P01_P");
        EXPECT_STREQ(ml.szSum[19][9], m == 0 ? "CGC20P10_P" : "SCENEC20P10_P");
        EXPECT_EQ(ml.nSumCount, 16);
        EXPECT_EQ(ml.nCharCount, 7);
        EXPECT_EQ(ml.nTitleX, 500);
        EXPECT_EQ(ml.nTitleY, 50);
        for (const Row& r : rows) {
            const CtrlLayout& c = ml.ctrl[r.id];
            SCOPED_TRACE(r.id);
            EXPECT_EQ(c.nHitNo, r.hit);
            EXPECT_EQ(c.nX, r.x);
            EXPECT_EQ(c.nY, r.y);
            for (int i = 0; i < 5; ++i) EXPECT_EQ(c.nCell[i], r.cell < 0 ? 0 : r.cell + i);
        }
        // The mode switch differs by mode.
        EXPECT_EQ(ml.ctrl[OMAKE_MODE].nHitNo, 3);
        EXPECT_EQ(ml.ctrl[OMAKE_MODE].nCell[0], m == 0 ? 15 : 20);
        EXPECT_EQ(ml.ctrl[OMAKE_MODE].nX, 30);
        EXPECT_EQ(ml.ctrl[OMAKE_MODE].nY, 490);
        // Thumbnails: a 4 x 4 grid, then nine more places, then nothing.
        for (int k = 0; k < kOmakeSumCtrls; ++k) {
            const CtrlLayout& c = ml.ctrl[OMAKE_SUM + k];
            SCOPED_TRACE(k);
            EXPECT_EQ(c.nHitNo, k < 16 ? 9 + k : 0);
            if (k < 16) {
                EXPECT_EQ(c.nX, 220 + 140 * (k % 4));
                EXPECT_EQ(c.nY, 180 + 100 * (k / 4));
            }
            const int32_t cells[5] = {2 + 3 * k, 3 + 3 * k, 4 + 3 * k, 0, 1};
            for (int i = 0; i < 5; ++i) EXPECT_EQ(c.nCell[i], k < 25 ? cells[i] : 0);
            for (int dir = 0; dir < kJumpDirs; ++dir) EXPECT_EQ(c.nJump[0][dir], -1);
        }
        EXPECT_EQ(ml.ctrl[52].nX, 500);
        EXPECT_EQ(ml.ctrl[52].nY, 270);
        EXPECT_EQ(ml.ctrl[57].nX, 350);
        EXPECT_EQ(ml.ctrl[57].nY, 370);
        EXPECT_EQ(ml.ctrl[60].nX, 500);
        EXPECT_EQ(ml.ctrl[60].nY, 470);
        EXPECT_EQ(ml.ctrl[61].nX + ml.ctrl[65].nY, 0);
    }
}

// The pages of a character: entries / 16 rounded up, one page button each,
// the last page holding the rest.
TEST(OmakeScreen, PageCountsFollowTheEntriesOfTheCharacter)
{
    struct Case {
        int entries, pages, lastPageShown;
    };
    const Case cases[] = {{0, 0, 0}, {16, 1, 16}, {17, 2, 1}, {33, 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        OmakeRig rig("omake_pages");
        rig.Lists(OmakeRig::CGRows(0, c.entries), "");
        ASSERT_TRUE(rig.Open());
        EXPECT_EQ(rig.screen->GetEntryCount(), c.entries);
        ASSERT_EQ(rig.screen->GetPageCount(), c.pages);
        for (int p = 0; p < kOmakePages; ++p) {
            EXPECT_EQ(rig.Shown(OMAKE_PAGE + p), p < c.pages) << p;
            EXPECT_EQ(rig.Enabled(OMAKE_PAGE + p), p != 0) << p;
        }
        // Thumbnails of page 1, then of the last page.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(rig.Shown(OMAKE_SUM + k), k < c.entries) << k;
        EXPECT_EQ(rig.Ctrl(OMAKE_SUM + 16), nullptr);  // as many as a page holds
        if (c.pages > 1) {
            rig.Click(OMAKE_PAGE + c.pages - 1);
            EXPECT_EQ(rig.screen->GetPage(), c.pages - 1);
            EXPECT_FALSE(rig.Enabled(OMAKE_PAGE + c.pages - 1));
            EXPECT_TRUE(rig.Enabled(OMAKE_PAGE));
            int shown = 0;
            for (int k = 0; k < 16; ++k) shown += rig.Shown(OMAKE_SUM + k) ? 1 : 0;
            EXPECT_EQ(shown, c.lastPageShown);
        }
    }
    // Bounded: at most 10 pages, at least one thumbnail a page.
    EXPECT_EQ(CDIBOmakeScreen::PageCount(100, 1), 10);
    EXPECT_EQ(CDIBOmakeScreen::PageCount(5, 0), 5);
    EXPECT_EQ(CDIBOmakeScreen::PageCount(5, -7), 5);
    EXPECT_EQ(CDIBOmakeScreen::PageCount(-3, 16), 0);
}

TEST(OmakeScreen, FirstPictureIsTheCallersUnderTheBaseWithTheControls)
{
    keva_test::ExactPixels exact;
    OmakeRig rig("omake_first");
    rig.Lists(OmakeRig::CGRows(0, 2), "");
    ASSERT_TRUE(rig.Open());
    EXPECT_TRUE(rig.boxes.shown.empty());
    EXPECT_EQ(rig.screen->GetMode(), OMAKE_MODE_CG);
    EXPECT_EQ(rig.services.mnLossResets, 2);  // ChangeMode and Initialize

    // Controls 0-4, the mode switch, 10 page buttons, 7 characters, 16 thumbnails.
    EXPECT_EQ(rig.screen->GetCtrlCount(), 5 + 1 + 10 + 7 + 16);
    EXPECT_EQ(rig.Ctrl(OMAKE_CHAR + 7), nullptr);
    EXPECT_FALSE(rig.Enabled(OMAKE_CHAR));
    EXPECT_TRUE(rig.Enabled(OMAKE_CHAR + 1));

    const CDIBImage* back = rig.screen->mpBackImage;
    EXPECT_EQ(Pixel(back, 10, 10), keva_test::BaseColor(0));
    EXPECT_EQ(Pixel(back, 10, 590), keva_test::kOwnerColor);
    const CDIBImage* draw = rig.screen->mpDrawImage;
    EXPECT_EQ(Pixel(draw, 35, 545), PartsColor(25));   // return
    EXPECT_EQ(Pixel(draw, 305, 80), PartsColor(30));   // previous track
    EXPECT_EQ(Pixel(draw, 35, 495), PartsColor(15));   // mode switch (pictures)
    EXPECT_EQ(Pixel(draw, 35, 160), PartsColor(53));   // character 1: its disabled look
    EXPECT_EQ(Pixel(draw, 35, 205), PartsColor(55));   // character 2
    EXPECT_EQ(Pixel(draw, 222, 182), SumColor(0, 1, 1, 2));  // thumbnail 0
    EXPECT_EQ(Pixel(draw, 362, 182), SumColor(0, 1, 1, 5));  // thumbnail 1
    EXPECT_EQ(Pixel(draw, 502, 182), keva_test::BaseColor(0));  // thumbnail 2: no entry
    // The track title is no part of the draw image; the screen's picture has it.
    EXPECT_EQ(Pixel(draw, 505, 55), keva_test::BaseColor(0));
    CDIBImage picture;
    ASSERT_TRUE(picture.Create(800, 600));
    rig.screen->CopyImage(&picture);
    EXPECT_EQ(Pixel(&picture, 505, 55), TitleColor(0));
    EXPECT_EQ(Pixel(&picture, 222, 182), SumColor(0, 1, 1, 2));

    // A frame presents the title over the picture.
    rig.dirty.AddAll();
    rig.Frame();
    EXPECT_EQ(Pixel(rig.dirty.mpImage, 505, 55), TitleColor(0));
    EXPECT_EQ(Pixel(rig.dirty.mpImage, 35, 545), PartsColor(25));
}

TEST(OmakeScreen, CharactersAndPagesChangeTheThumbnails)
{
    keva_test::ExactPixels exact;
    OmakeRig rig("omake_chars");
    rig.Lists(OmakeRig::CGRows(0, 3) + OmakeRig::CGRows(1, 20), "");
    ASSERT_TRUE(rig.Open());
    rig.Click(OMAKE_CHAR + 1);
    EXPECT_EQ(rig.screen->GetChar(), 1);
    EXPECT_EQ(rig.screen->GetPage(), 0);
    EXPECT_EQ(rig.screen->GetEntryCount(), 20);
    EXPECT_EQ(rig.screen->GetPageCount(), 2);
    EXPECT_TRUE(rig.Enabled(OMAKE_CHAR));
    EXPECT_FALSE(rig.Enabled(OMAKE_CHAR + 1));
    EXPECT_TRUE(rig.Shown(OMAKE_PAGE + 1));
    EXPECT_EQ(rig.Ctrl(OMAKE_SUM)->GetPartsSprite(), rig.Cache().Read("CGC02P01_P"));
    rig.Frame();
    EXPECT_EQ(Pixel(rig.dirty.mpImage, 222, 182), SumColor(0, 2, 1, 2));

    rig.Click(OMAKE_PAGE + 1);
    EXPECT_EQ(rig.screen->GetPage(), 1);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(rig.Shown(OMAKE_SUM + k), k < 4) << k;
    rig.Frame();
    EXPECT_EQ(Pixel(rig.dirty.mpImage, 222, 182), SumColor(0, 2, 2, 2));
    // Thumbnail 4 went: the base picture shows there again.
    EXPECT_EQ(Pixel(rig.dirty.mpImage, 222, 282), keva_test::BaseColor(0));

    // Back to the first character: page 1 again.
    rig.Click(OMAKE_CHAR);
    EXPECT_EQ(rig.screen->GetPage(), 0);
    EXPECT_EQ(rig.screen->GetPageCount(), 1);
    EXPECT_FALSE(rig.Shown(OMAKE_PAGE + 1));
    EXPECT_EQ(rig.Ctrl(OMAKE_SUM)->GetPartsSprite(), rig.Cache().Read("CGC01P01_P"));
    // Calls from outside keep to what exists.
    rig.screen->ChangeChar(7);
    rig.screen->ChangeChar(-1);
    rig.screen->ChangePage(10);
    EXPECT_EQ(rig.screen->GetChar(), 0);
    EXPECT_EQ(rig.screen->GetPage(), 0);
}

TEST(OmakeScreen, ModeSwitchKeepsACharacterTheOtherModeHasAndReturnsToPage1)
{
    keva_test::ExactPixels exact;
    OmakeRig rig("omake_mode");
    ASSERT_TRUE(rig.Definition("DEF 5, 1201, 2\nDEF 5, 1301, 100, 20\n"));
    rig.Lists(OmakeRig::CGRows(1, 20) + OmakeRig::CGRows(2, 1), "SCENEROW 1, \"S1\"\nSCENEROW 1, \"S2\"\n");
    ASSERT_TRUE(rig.Open());
    rig.Click(OMAKE_CHAR + 1);
    rig.Click(OMAKE_PAGE + 1);
    ASSERT_EQ(rig.screen->GetPage(), 1);
    rig.Click(OMAKE_MODE);
    EXPECT_EQ(rig.screen->GetMode(), OMAKE_MODE_SCENE);
    EXPECT_EQ(rig.screen->GetChar(), 1);
    EXPECT_EQ(rig.screen->GetPage(), 0);
    EXPECT_EQ(rig.screen->GetEntryCount(), 2);
    EXPECT_EQ(rig.Ctrl(OMAKE_CHAR + 2), nullptr);  // two characters in this mode
    EXPECT_EQ(rig.Ctrl(OMAKE_SUM)->GetPartsSprite(), rig.Cache().Read("SCENEC02P01_P"));
    auto* mode = static_cast<CDIBButtonCtrl*>(rig.Ctrl(OMAKE_MODE));
    EXPECT_EQ(mode->GetVertex().src[0].u, 20 * (20 % 17));  // cell 20: the scene mode's switch
    // The title stands where this mode puts it.
    EXPECT_EQ(rig.screen->GetTitleVertex().pos[0].x, 100);
    EXPECT_EQ(rig.screen->GetTitleVertex().pos[0].y, 20);
    rig.Frame();
    EXPECT_EQ(Pixel(rig.dirty.mpImage, 10, 10), keva_test::BaseColor(1));

    // Back to pictures on the third character; scenes have only two.
    rig.Click(OMAKE_MODE);
    rig.Click(OMAKE_CHAR + 2);
    ASSERT_EQ(rig.screen->GetChar(), 2);
    rig.Click(OMAKE_MODE);
    EXPECT_EQ(rig.screen->GetChar(), 0);
    EXPECT_FALSE(rig.Enabled(OMAKE_CHAR));
}

// Without "all open" a thumbnail opens once its entry was seen (the first name
// of a picture entry); an unseen one shows element 0 of its page.
TEST(OmakeScreen, SeenFlagsOpenThumbnailsUnlessAllAreOpen)
{
    keva_test::ExactPixels exact;
    for (int allOpen = 0; allOpen < 2; ++allOpen) {
        SCOPED_TRACE(allOpen);
        OmakeRig rig("omake_seen");
        ASSERT_TRUE(rig.Definition("DEF 5, 1500, " + std::to_string(allOpen) + "\n"));
        rig.Lists("CGROW 0, \"PA\", \"PB\"\nCGROW 0, \"PC\"\nCGROW 0, \"PD\"\n",
                  "SCENEROW 0, \"S1\"\nSCENEROW 0, \"S2\"\n");
        rig.save.mCGFlag[0][1][0] = 1;
        rig.save.mCGFlag[0][0][1] = 1;  // only a later name of entry 0
        rig.save.mSceneFlag[0][1] = 1;
        ASSERT_TRUE(rig.Open());
        EXPECT_EQ(rig.Enabled(OMAKE_SUM), allOpen == 1);
        EXPECT_TRUE(rig.Enabled(OMAKE_SUM + 1));
        EXPECT_EQ(rig.Enabled(OMAKE_SUM + 2), allOpen == 1);
        const CDIBImage* draw = rig.screen->mpDrawImage;
        EXPECT_EQ(Pixel(draw, 222, 182), SumColor(0, 1, 1, allOpen ? 2 : 0));
        EXPECT_EQ(Pixel(draw, 362, 182), SumColor(0, 1, 1, 5));
        // A closed thumbnail chooses nothing.
        rig.Click(OMAKE_SUM);
        EXPECT_EQ(rig.screen->made.size(), size_t(allOpen));
        rig.screen->made.clear();

        rig.Click(OMAKE_MODE);
        EXPECT_EQ(rig.Enabled(OMAKE_SUM), allOpen == 1);
        EXPECT_TRUE(rig.Enabled(OMAKE_SUM + 1));
        EXPECT_FALSE(rig.Shown(OMAKE_SUM + 2));
    }
}

// A picture entry: the viewer starts over the gallery's picture with the
// entry's pictures in image slots 0 .. and the count, character and entry in
// the variables of row 1400.
TEST(OmakeScreen, PictureEntryHandsItsPicturesToTheViewer)
{
    keva_test::ExactPixels exact;
    struct Case {
        bool allOpen;
        int count;
        const char* slots[3];
    };
    const Case cases[] = {{false, 2, {"PA", "PC", nullptr}}, {true, 3, {"PA", "PB", "PC"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allOpen);
        OmakeRig rig("omake_view");
        ASSERT_TRUE(rig.Definition(std::string("DEF 5, 1500, ") + (c.allOpen ? "1" : "0") +
                                   "\nDEF 5, 1400, \"VIEWER\", 10, 11, 12\nDEF 5, 1001, 250\n"));
        rig.Lists(OmakeRig::CGRows(0, 1) + "CGROW 0, \"PA\", \"PB\", \"PC\"\n", "");
        rig.save.mCGFlag[0][1][0] = 1;
        rig.save.mCGFlag[0][1][2] = 1;
        // Slots the game left filled are handed back first.
        rig.save.mpImage[0] = rig.Cache().Read("PD");
        rig.save.mpImage[1] = rig.Cache().Read("PD");
        rig.save.mnValue[1] = 77;
        ASSERT_TRUE(rig.Open());
        rig.Click(OMAKE_SUM + 1);
        CDIBImage gallery;
        ASSERT_TRUE(gallery.Create(800, 600));
        rig.screen->CopyImage(&gallery);
        EXPECT_EQ(Pixel(&gallery, 505, 55), TitleColor(0));
        ASSERT_EQ(rig.screen->made.size(), 1u);
        const SnrScreenParam& p = rig.screen->made[0];
        EXPECT_EQ(p.bLoad, 0);
        EXPECT_EQ(p.nSlot, 0);
        EXPECT_STREQ(p.szScript, "VIEWER");
        EXPECT_STREQ(p.szBGM, "");
        EXPECT_EQ(rig.save.mbSceneReplay, 1);
        ASSERT_EQ(rig.services.calls.size(), 1u);
        const auto& call = rig.services.calls[0];
        EXPECT_TRUE(call.keep);
        EXPECT_EQ(call.effect.nEffect, OV_FADE);
        EXPECT_EQ(call.effect.time.nTime, 250);
        EXPECT_FALSE(call.hasSecond);
        EXPECT_FALSE(call.hasBgm);
        auto* viewer = static_cast<CDIBSnrBaseScreen*>(call.next);
        ASSERT_NE(viewer, nullptr);
        EXPECT_EQ(viewer->GetParent(), rig.screen.get());
        // The front page holds the gallery's picture, title included.
        const CDIBImage* front = viewer->GetVVram()->GetFrontImage();
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 5) ASSERT_EQ(Pixel(front, x, y), Pixel(&gallery, x, y)) << x << "," << y;

        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            if (!c.slots[n]) {
                EXPECT_EQ(rig.save.mpImage[n], nullptr);
                continue;
            }
            ASSERT_NE(rig.save.mpImage[n], nullptr);
            EXPECT_STREQ(rig.Cache().GetDataID(rig.save.mpImage[n]), c.slots[n]);
            EXPECT_EQ(rig.Cache().GetReferences(rig.save.mpImage[n]), 1);
        }
        EXPECT_EQ(rig.Cache().GetReferences(rig.Cache().Read("PD")), 1);  // both slot references given back
        EXPECT_EQ(rig.save.mnValue[10], c.count);
        EXPECT_EQ(rig.save.mnValue[11], 0);
        EXPECT_EQ(rig.save.mnValue[12], 1);
        EXPECT_EQ(rig.save.mnValue[1], 77);
        EXPECT_TRUE(rig.boxes.shown.empty());
    }
}

// A scene entry is replayed as a called scenario screen; when it has returned
// the gallery goes on where it was.
TEST(OmakeScreen, SceneReplayStartsAndTheGalleryGoesOnAfterIt)
{
    OmakeRig rig("omake_replay");
    ASSERT_TRUE(rig.Definition("DEF 5, 1002, 700, 400\n"));
    rig.Lists(OmakeRig::CGRows(0, 1), "SCENEROW 0, \"S1\"\nSCENEROW 1, \"S2\"\nSCENEROW 1, \"S3\"\n");
    ASSERT_TRUE(rig.Open());
    rig.Click(OMAKE_MODE);
    rig.Click(OMAKE_CHAR + 1);
    rig.Click(OMAKE_SUM + 1);
    ASSERT_EQ(rig.screen->made.size(), 1u);
    EXPECT_STREQ(rig.screen->made[0].szScript, "S3");
    EXPECT_EQ(rig.screen->made[0].bLoad, 0);
    EXPECT_EQ(rig.save.mbSceneReplay, 1);
    ASSERT_EQ(rig.services.calls.size(), 1u);
    const auto& call = rig.services.calls[0];
    EXPECT_TRUE(call.keep);
    EXPECT_EQ(call.effect.nEffect, OV_FADE);
    EXPECT_EQ(call.effect.time.nTime, 700);
    ASSERT_TRUE(call.hasSecond);
    EXPECT_EQ(call.second.nEffect, OV_FADE);
    EXPECT_EQ(call.second.time.nTime, 400);
    ASSERT_TRUE(call.hasBgm);
    EXPECT_STREQ(call.bgm.szName, "");
    EXPECT_EQ(call.bgm.nFlag, BGM_STOP);
    EXPECT_EQ(call.bgm.nDelay, 0);
    EXPECT_EQ(call.bgm.nFadeIn, 400);
    EXPECT_EQ(call.bgm.nFadeOut, 700);
    ASSERT_NE(call.next, nullptr);
    EXPECT_EQ(call.next->GetParent(), rig.screen.get());

    // The replay returns: the flow deletes it and moves the gallery again.
    delete rig.services.calls[0].next;
    rig.services.calls[0].next = nullptr;
    rig.Frame();
    EXPECT_EQ(rig.screen->GetMode(), OMAKE_MODE_SCENE);
    EXPECT_EQ(rig.screen->GetChar(), 1);
    EXPECT_EQ(rig.screen->GetPage(), 0);
    rig.Click(OMAKE_SUM);
    ASSERT_EQ(rig.screen->made.size(), 2u);
    EXPECT_STREQ(rig.screen->made[1].szScript, "S2");
}

TEST(OmakeScreen, AScenarioScreenThatCannotBeMadeEndsTheGame)
{
    OmakeRig rig("omake_nosnr");
    rig.Lists(OmakeRig::CGRows(0, 1), "");
    ASSERT_TRUE(rig.Open());
    rig.screen->failMake = true;
    rig.Click(OMAKE_SUM);
    EXPECT_EQ(rig.services.mbForceClose, 1);
    EXPECT_TRUE(rig.services.calls.empty());
}

// Return and the cancel keys go back to the caller; the caller's music comes
// back unless it plays.
TEST(OmakeScreen, ReturnAndCancelKeysGoBackToTheCaller)
{
    OmakeRig rig("omake_return");
    ASSERT_TRUE(rig.Definition("DEF 5, 1000, 301\n"));
    ASSERT_TRUE(rig.Open("TITLE"));
    rig.Click(OMAKE_RETURN);
    rig.Frame({VK_RBUTTON});
    rig.Frame({VK_ESCAPE});
    ASSERT_EQ(rig.services.returns.size(), 3u);
    for (const auto& r : rig.services.returns) {
        EXPECT_EQ(r.count, 1);
        EXPECT_EQ(r.effect.nEffect, OV_FADE);
        EXPECT_EQ(r.effect.time.nTime, 301);
        EXPECT_FALSE(r.hasSecond);
        ASSERT_TRUE(r.hasBgm);  // no music player: the music is not playing
        EXPECT_STREQ(r.bgm.szName, "TITLE");
        EXPECT_EQ(r.bgm.nFlag, BGM_STOP | BGM_PLAY);
        EXPECT_EQ(r.bgm.nFadeIn, 150);
        EXPECT_EQ(r.bgm.nFadeOut, 150);
    }
    // The return button plays the cancel sound itself; the keys play it here.
    EXPECT_EQ(std::count(rig.services.mSysSE.begin(), rig.services.mSysSE.end(), 0), 3);
    EXPECT_EQ(rig.services.mnCursorIndex, 0);
}

}  // namespace
