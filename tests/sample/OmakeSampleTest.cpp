// The sample game's extras screen: its definition file, lists, pictures and
// hit map open the gallery without a message, every control sits under its
// hit number, a picture entry hands its pictures to the viewer scenario, which
// shows them one click at a time, and the scene entry names the replay scene.
#include <gtest/gtest.h>

#include <string>

#include "framework/CDIBButtonCtrl.h"
#include "graphics/CDIBSprite.h"
#include "scenario/CDIBSnrVVram.h"
#include "tests/game/OmakeRig.h"
#include "tests/support/ExpectedPicture.h"

namespace {

using keva_test::OmakeRig;

const std::string kGame = std::string(KEVA_BINARY_DIR) + "/sample/game";

bool Built()
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(kGame + "/MSD/OMAKE.MSD", bytes) &&
           platform::ReadWholeFile(kGame + "/DATA/OMAKE_C.BMP", bytes);
}

OmakeRig::Options SampleGame()
{
    OmakeRig::Options o;
    o.gameDir = kGame;
    o.music = true;
    return o;
}

// The control under the middle of a control's cell, by the sample's hit map.
void ClickCtrl(OmakeRig& rig, int id)
{
    auto* b = static_cast<CDIBButtonCtrl*>(rig.Ctrl(id));
    ASSERT_NE(b, nullptr) << id;
    const DIBVERTEX& q = b->GetVertex();
    rig.ClickAt((q.pos[0].x + q.pos[2].x) / 2, (q.pos[0].y + q.pos[2].y) / 2);
}

// A player who has seen every picture and scene of the lists.
void SeeEverything(CSaveData& save)
{
    for (int g = 0; g < kCGGroups; ++g)
        for (int e = 0; e < kCGEntries; ++e)
            for (int n = 0; n < kCGNames; ++n)
                if (CSaveData::sCGList[g][e][n][0]) save.mCGFlag[g][e][n] = 1;
    for (int g = 0; g < kSceneGroups; ++g)
        for (int e = 0; e < kSceneEntries; ++e)
            if (CSaveData::sSceneList[g][e][0]) save.mSceneFlag[g][e] = 1;
}

TEST(OmakeSample, GalleryOpensAndItsControlsAnswerTheHitMap)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    keva_test::ExactPixels exact;
    OmakeRig rig("omake_sample", SampleGame());
    ASSERT_TRUE(CDIBOmakeScreen::SetupStatic());
    ASSERT_TRUE(CSaveData::ReadCGList());
    ASSERT_TRUE(CSaveData::ReadSceneList());
    SeeEverything(rig.save);
    ASSERT_TRUE(rig.Open("BGM01"));
    EXPECT_TRUE(rig.boxes.shown.empty()) << rig.BoxText(0);
    EXPECT_EQ(rig.screen->GetTrackCount(), 3);
    EXPECT_EQ(rig.screen->GetEntryCount(), 2);
    EXPECT_EQ(rig.Ctrl(OMAKE_CHAR + 2), nullptr);
    CDIBImage picture;
    ASSERT_TRUE(picture.Create(800, 600));
    rig.screen->CopyImage(&picture);
    EXPECT_TRUE(keva_test::MatchesExpectedPicture(picture, "tests/sample/omake_png/gallery.png"));

    // The music room plays its tracks.
    ClickCtrl(rig, OMAKE_BGMNEXT);
    ClickCtrl(rig, OMAKE_BGMPLAY);
    EXPECT_TRUE(rig.Bgm()->CheckPlaying("M02"));
    ClickCtrl(rig, OMAKE_BGMSTOP);
    EXPECT_FALSE(rig.Bgm()->mbPlay);

    // Characters, the picture entry, the mode switch and the scene entry.
    ClickCtrl(rig, OMAKE_CHAR + 1);
    EXPECT_EQ(rig.screen->GetChar(), 1);
    EXPECT_EQ(rig.screen->GetEntryCount(), 1);
    ClickCtrl(rig, OMAKE_CHAR);
    ClickCtrl(rig, OMAKE_SUM);
    ASSERT_EQ(rig.screen->made.size(), 1u);
    EXPECT_STREQ(rig.screen->made[0].szScript, "CGVIEW");
    EXPECT_EQ(rig.save.mnValue[0], 2);
    EXPECT_STREQ(rig.Cache().GetDataID(rig.save.mpImage[0]), "BG_SKY");
    EXPECT_STREQ(rig.Cache().GetDataID(rig.save.mpImage[1]), "BG_ROOM");
    ClickCtrl(rig, OMAKE_MODE);
    EXPECT_EQ(rig.screen->GetMode(), OMAKE_MODE_SCENE);
    ClickCtrl(rig, OMAKE_SUM);
    ASSERT_EQ(rig.screen->made.size(), 2u);
    EXPECT_STREQ(rig.screen->made[1].szScript, "REPLAY01");
    ClickCtrl(rig, OMAKE_RETURN);
    EXPECT_EQ(rig.services.returns.size(), 1u);
    EXPECT_TRUE(rig.boxes.shown.empty()) << rig.BoxText(0);
}

// The sample opens only what was seen: before any scene has been played no
// thumbnail opens the viewer or a replay.
TEST(OmakeSample, NothingSeenOpensNothing)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    OmakeRig rig("omake_sample_unseen", SampleGame());
    ASSERT_TRUE(CDIBOmakeScreen::SetupStatic());
    EXPECT_EQ(CDIBOmakeScreen::sLayout.bAllOpen, 0);
    ASSERT_TRUE(CSaveData::ReadCGList());
    ASSERT_TRUE(CSaveData::ReadSceneList());
    ASSERT_TRUE(rig.Open("BGM01"));
    ClickCtrl(rig, OMAKE_SUM);
    ClickCtrl(rig, OMAKE_MODE);
    EXPECT_EQ(rig.screen->GetMode(), OMAKE_MODE_SCENE);
    ClickCtrl(rig, OMAKE_SUM);
    EXPECT_TRUE(rig.screen->made.empty());
    EXPECT_TRUE(rig.boxes.shown.empty()) << rig.BoxText(0);
}

// The viewer scenario in the interpreter: each picture after a click, then END.
TEST(OmakeSample, ViewerShowsThePicturesOneClickAtATime)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    keva_test::ExactPixels exact;
    OmakeRig rig("omake_sample_view", SampleGame());
    ASSERT_TRUE(CSaveData::ReadCGList());
    rig.save.mpImage[0] = rig.Cache().Read("BG_SKY");
    rig.save.mpImage[1] = rig.Cache().Read("BG_ROOM");
    SnrScreenParam param = {};
    std::strcpy(param.szScript, "CGVIEW");
    CDIBSnrBaseScreen viewer(nullptr);
    ASSERT_TRUE(viewer.Initialize(&param));
    rig.save.mnValue[0] = 2;  // after the new game's clearing
    ASSERT_TRUE(viewer.GetBuffer()->Read("CGVIEW"));
    const uint32_t sky = rig.save.mpImage[0]->GetRow(300)[400];
    const uint32_t room = rig.save.mpImage[1]->GetRow(300)[400];
    ASSERT_NE(sky, room);
    auto frames = [&](int n, bool click) {
        for (int i = 0; i < n; ++i) {
            for (auto& k : rig.input.mKey) k = CInput::KeyData{};
            if (click && i == 0) rig.input.mKey[VK_LBUTTON].bPush = rig.input.mKey[VK_LBUTTON].bDown = 1;
            viewer.Move(30);
        }
    };
    frames(40, false);
    EXPECT_EQ(viewer.GetVVram()->GetFrontImage()->GetRow(300)[400], sky);
    EXPECT_FALSE(viewer.IsHalted());
    frames(40, true);
    EXPECT_EQ(viewer.GetVVram()->GetFrontImage()->GetRow(300)[400], room);
    EXPECT_FALSE(viewer.IsHalted());
    frames(3, true);
    EXPECT_TRUE(viewer.IsHalted());
    EXPECT_TRUE(rig.boxes.shown.empty()) << rig.BoxText(0);
}

}  // namespace
