// The extras screen's music room over a real music player on a pull-driven
// device: the track that plays on entry, play and stop, previous and next with
// their wrap, the track title, an empty list, and the music change on return.
#include <gtest/gtest.h>

#include <string>

#include "tests/game/OmakeRig.h"

namespace {

using keva_test::OmakeRig;
using keva_test::TitleColor;

OmakeRig::Options Music()
{
    OmakeRig::Options o;
    o.music = true;
    return o;
}

// Three tracks: M01-M03 (track 3 empty ends the list).
constexpr const char* kThreeTracks = "DEF 5, 1, 3, \"\"\n";

TEST(OmakeMusic, ATrackOfTheListThatPlaysBecomesTheCurrentOne)
{
    OmakeRig rig("omake_music_entry", Music());
    ASSERT_TRUE(rig.Definition(kThreeTracks));
    rig.PlayMusic("M02");
    ASSERT_TRUE(rig.Open("M02"));
    EXPECT_EQ(rig.screen->GetTrackCount(), 3);
    EXPECT_EQ(rig.screen->GetTrack(), 1);
    EXPECT_TRUE(rig.screen->IsMusicPlaying());
    EXPECT_FALSE(rig.Enabled(OMAKE_BGMPLAY));
    EXPECT_TRUE(rig.Enabled(OMAKE_BGMSTOP));
    EXPECT_TRUE(rig.Bgm()->CheckPlaying("M02"));
    EXPECT_EQ(rig.screen->GetTitleVertex().pos[1].x, 500 + 70 - 1);  // title 1 is 70 wide
    // It still plays on return: no music change.
    rig.Click(OMAKE_RETURN);
    ASSERT_EQ(rig.services.returns.size(), 1u);
    EXPECT_FALSE(rig.services.returns[0].hasBgm);
}

TEST(OmakeMusic, PlayStopPreviousAndNextWrapRoundTheList)
{
    keva_test::ExactPixels exact;
    OmakeRig rig("omake_music_room", Music());
    ASSERT_TRUE(rig.Definition(kThreeTracks));
    rig.PlayMusic("TITLE");
    ASSERT_TRUE(rig.Open("TITLE"));
    // Not in the list: stopped, track 0.
    EXPECT_EQ(rig.screen->GetTrack(), 0);
    EXPECT_FALSE(rig.screen->IsMusicPlaying());
    EXPECT_FALSE(rig.Bgm()->mbPlay);
    EXPECT_TRUE(rig.Enabled(OMAKE_BGMPLAY));
    EXPECT_FALSE(rig.Enabled(OMAKE_BGMSTOP));

    // Previous and next while stopped only choose the track.
    rig.Click(OMAKE_BGMPREV);
    EXPECT_EQ(rig.screen->GetTrack(), 2);
    EXPECT_FALSE(rig.Bgm()->mbPlay);
    rig.Click(OMAKE_BGMNEXT);
    EXPECT_EQ(rig.screen->GetTrack(), 0);

    rig.Click(OMAKE_BGMPLAY);
    EXPECT_TRUE(rig.screen->IsMusicPlaying());
    EXPECT_TRUE(rig.Bgm()->CheckPlaying("M01"));
    EXPECT_FALSE(rig.Enabled(OMAKE_BGMPLAY));
    EXPECT_TRUE(rig.Enabled(OMAKE_BGMSTOP));

    // While playing, each step plays the new track.
    struct Step {
        int id;
        int track;
        const char* name;
    };
    const Step steps[] = {{OMAKE_BGMNEXT, 1, "M02"}, {OMAKE_BGMNEXT, 2, "M03"}, {OMAKE_BGMNEXT, 0, "M01"},
                          {OMAKE_BGMPREV, 2, "M03"}, {OMAKE_BGMPREV, 1, "M02"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        rig.Click(s.id);
        EXPECT_EQ(rig.screen->GetTrack(), s.track);
        EXPECT_TRUE(rig.Bgm()->CheckPlaying(s.name));
    }
    // The title follows the track, and the old, wider title is gone from the screen.
    rig.Frame();
    EXPECT_EQ(rig.dirty.mpImage->GetRow(55)[505], TitleColor(1));
    EXPECT_EQ(rig.dirty.mpImage->GetRow(55)[500 + 75], keva_test::BaseColor(0));

    rig.Click(OMAKE_BGMSTOP);
    EXPECT_FALSE(rig.screen->IsMusicPlaying());
    EXPECT_FALSE(rig.Bgm()->mbPlay);
    EXPECT_TRUE(rig.Enabled(OMAKE_BGMPLAY));
    EXPECT_FALSE(rig.Enabled(OMAKE_BGMSTOP));

    // Another track was played: the caller's music comes back with half fades.
    rig.Click(OMAKE_RETURN);
    ASSERT_EQ(rig.services.returns.size(), 1u);
    const auto& r = rig.services.returns[0];
    ASSERT_TRUE(r.hasBgm);
    EXPECT_STREQ(r.bgm.szName, "TITLE");
    EXPECT_EQ(r.bgm.nFlag, BGM_STOP | BGM_PLAY);
    EXPECT_EQ(r.bgm.nDelay, 0);
    EXPECT_EQ(r.bgm.nFadeIn, 150);
    EXPECT_EQ(r.bgm.nFadeOut, 150);
}

// A picture opened while the music room plays hands its track to the viewer.
TEST(OmakeMusic, TheTrackThatPlaysGoesWithTheViewerAndTheReplay)
{
    OmakeRig rig("omake_music_view", Music());
    rig.Lists(OmakeRig::CGRows(0, 1), "SCENEROW 0, \"S1\"\n");
    ASSERT_TRUE(rig.Open("TITLE"));
    rig.Click(OMAKE_SUM);
    rig.Click(OMAKE_BGMNEXT);
    rig.Click(OMAKE_BGMPLAY);
    rig.Click(OMAKE_SUM);
    rig.Click(OMAKE_MODE);
    rig.Click(OMAKE_SUM);
    ASSERT_EQ(rig.screen->made.size(), 3u);
    EXPECT_STREQ(rig.screen->made[0].szBGM, "");
    EXPECT_STREQ(rig.screen->made[1].szBGM, "M02");
    EXPECT_STREQ(rig.screen->made[2].szBGM, "M02");
}

TEST(OmakeMusic, AnEmptyListLeavesEveryMusicButtonWithoutEffect)
{
    OmakeRig rig("omake_music_empty", Music());
    ASSERT_TRUE(rig.Definition("DEF 5, 1, 0, \"\"\n"));
    ASSERT_TRUE(rig.Open("TITLE"));
    EXPECT_EQ(rig.screen->GetTrackCount(), 0);
    rig.PlayMusic("TITLE");  // started after the gallery opened
    for (int id : {OMAKE_BGMPREV, OMAKE_BGMNEXT, OMAKE_BGMPLAY}) {
        rig.Click(id);
        EXPECT_EQ(rig.screen->GetTrack(), 0);
        EXPECT_FALSE(rig.screen->IsMusicPlaying());
        EXPECT_TRUE(rig.Bgm()->CheckPlaying("TITLE"));
    }
    EXPECT_TRUE(rig.Enabled(OMAKE_BGMPLAY));
    EXPECT_TRUE(rig.boxes.shown.empty());
}

}  // namespace
