// The full-screen movie player against a fake clock (its movies play without
// sound here, on the system's clock) and a recording presenter; the test seam
// makes each Move wait (bounded) for the decoder to catch up with the clock.
// One case plays with sound on the manual sound device.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "media/CDSound.h"
#include "media/CVideoPlayer.h"
#include "media/VolumeTable.h"
#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MoviePlayer.h"
#include "platform/Presenter.h"
#include "platform/SoundDevice.h"
#include "tests/media/MovieRig.h"
#include "tools/lib/Archive.h"

using keva_test::FrameNumber;
using keva_test::kMovieWait;
using keva_test::MovieBytes;
using keva_test::MovieRecipe;
using keva_test::MovieRig;
using platform::RecordingPresenter;

namespace {

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFakes.Use(mClock);
        ASSERT_TRUE(mPlayer.Initialize(nullptr));
        mPlayer.SetWaitForTest(kMovieWait);
    }
    void TearDown() override
    {
        mPlayer.Cleanup();
        mFakes.Restore();
    }

    // One frame of the main loop at `ms` on the clock: Move, then Draw.
    void FrameAt(uint32_t ms)
    {
        mClock.Set(kStart + ms);
        mPlayer.Move(30);
        mPlayer.Draw(&mScreen);
    }
    int ScreenNumber() const { return FrameNumber(mScreen.Screen().data(), 800, 600); }
    int EndFrameNumber() const { return FrameNumber(mPlayer.GetEndFrame()->GetBits(), 800, 600); }
    bool EndFrameBlack() const
    {
        const CDIBImage* end = mPlayer.GetEndFrame();
        for (int32_t i = 0; i < 800 * 600; ++i)
            if (end->GetBits()[i] != 0) return false;
        return true;
    }
    bool Play(const char* name, bool grab)
    {
        mClock.Set(kStart);
        return mPlayer.Play(name, grab);
    }

    static constexpr uint32_t kStart = 5000;
    platform::FakeClock mClock{kStart};
    platform::FakeScope mFakes;
    MovieRig mRig{"video_player"};
    CVideoPlayer mPlayer;
    RecordingPresenter mScreen;
};

}  // namespace

TEST_F(VideoPlayerTest, InitializeMakesABlackEndFrameAndNothingPlays)
{
    ASSERT_NE(mPlayer.GetEndFrame(), nullptr);
    EXPECT_EQ(mPlayer.GetEndFrame()->GetWidth(), 800);
    EXPECT_EQ(mPlayer.GetEndFrame()->GetHeight(), 600);
    EXPECT_TRUE(EndFrameBlack());
    EXPECT_FALSE(mPlayer.IsLoaded());
    EXPECT_FALSE(mPlayer.IsPlaying());
    mPlayer.Move(30);
    mPlayer.Draw(&mScreen);
    mPlayer.Stop();
    mPlayer.SetPause(true);
    EXPECT_FALSE(mPlayer.IsPaused());
    EXPECT_TRUE(mScreen.Calls().empty());
    EXPECT_EQ(mPlayer.GetFrameWaitMs(), CVideoPlayer::kMaxWaitMs);
}

// An 800 x 600 movie and a 320 x 240 one (stretched over the whole picture), in
// both modes: the picture on screen reads back the frame due at each time.
TEST_F(VideoPlayerTest, ShowsTheDueFrameOnTheWholePictureInBothModes)
{
    mRig.PutData("OP.MPG", MovieBytes(MovieRecipe(800, 600, 30)));
    mRig.PutData("SMALL.MPG", MovieBytes(MovieRecipe(320, 240, 30)));
    for (const char* name : {"OP.MPG", "SMALL.MPG"}) {
        for (bool grab : {true, false}) {
            SCOPED_TRACE(std::string(name) + (grab ? " grab" : " window"));
            ASSERT_TRUE(Play(name, grab)) << mPlayer.GetError();
            EXPECT_TRUE(mPlayer.IsPlaying());
            EXPECT_EQ(mPlayer.IsGrab(), grab);
            for (uint32_t at : {0u, 40u, 130u, 500u, 1010u}) {
                mScreen.ClearCalls();
                FrameAt(at);
                EXPECT_EQ(ScreenNumber(), int(at / 40)) << "at " << at;
                ASSERT_EQ(mScreen.Calls().size(), 1u);
                EXPECT_TRUE(mScreen.Calls()[0].wholeFrame);
                EXPECT_EQ(mScreen.Calls()[0].rects[0].Width(), 800);
            }
            // No new picture: nothing is presented again.
            mScreen.ClearCalls();
            FrameAt(1015);
            EXPECT_TRUE(mScreen.Calls().empty());
            // A repaint shows the picture again.
            mPlayer.Paint(&mScreen);
            EXPECT_EQ(mScreen.Calls().size(), 1u);
            EXPECT_EQ(ScreenNumber(), 25);
        }
    }
}

// The frame loop waits until the next picture is due, within one frame period.
TEST_F(VideoPlayerTest, FrameWaitIsTheTimeToTheNextPicture)
{
    mRig.PutData("OP.MPG", MovieBytes(MovieRecipe(320, 240, 30)));
    ASSERT_TRUE(Play("OP.MPG", true));
    FrameAt(0);
    EXPECT_EQ(mPlayer.GetFrameWaitMs(), 30) << "picture 1 is 40 ms away: one period at most";
    FrameAt(25);
    EXPECT_EQ(mPlayer.GetFrameWaitMs(), 15);
    FrameAt(40);
    EXPECT_EQ(mPlayer.GetFrameWaitMs(), 30);
    FrameAt(79);
    EXPECT_EQ(mPlayer.GetFrameWaitMs(), 1);
    mPlayer.SetPause(true);
    EXPECT_EQ(mPlayer.GetFrameWaitMs(), 30) << "paused: a frame period";
}

// The movie's end sets the complete flag once the last picture has had its
// time; the player still plays (the last picture) until Stop.
TEST_F(VideoPlayerTest, EndSetsCompleteAndStopKeepsTheLastPictureInGrabMode)
{
    mRig.PutData("TEN.MPG", MovieBytes(MovieRecipe(320, 240, 10)));  // 400 ms
    for (bool grab : {true, false}) {
        SCOPED_TRACE(grab ? "grab" : "window");
        ASSERT_TRUE(Play("TEN.MPG", grab));
        uint32_t at = 0;
        for (; at < 2000 && !mPlayer.IsComplete(); at += 20) FrameAt(at);
        EXPECT_EQ(at, 420u) << "complete once 400 ms have passed";
        EXPECT_TRUE(mPlayer.IsPlaying());
        EXPECT_EQ(ScreenNumber(), 9);
        EXPECT_EQ(mPlayer.GetFrameWaitMs(), CVideoPlayer::kMaxWaitMs);
        mPlayer.Stop();
        EXPECT_FALSE(mPlayer.IsPlaying());
        EXPECT_TRUE(mPlayer.IsLoaded());
        if (grab) {
            EXPECT_EQ(EndFrameNumber(), 9);
            EXPECT_EQ(mPlayer.GetEndFrame()->GetBits()[0] >> 24, 0xFFu);
        } else {
            EXPECT_TRUE(EndFrameBlack()) << "window mode keeps no picture";
        }
        mScreen.ClearCalls();
        FrameAt(at + 100);
        EXPECT_TRUE(mScreen.Calls().empty()) << "a stopped movie draws nothing";
        mPlayer.Cleanup();
        EXPECT_FALSE(mPlayer.IsLoaded());
    }
}

// A skip (what the movie screen does on a click) stops mid-movie; the end
// frame holds the picture shown; the next Play clears it.
TEST_F(VideoPlayerTest, StopMidMovieKeepsThePictureShownAndPlayClearsIt)
{
    mRig.PutData("OP.MPG", MovieBytes(MovieRecipe(800, 600, 30)));
    ASSERT_TRUE(Play("OP.MPG", true));
    FrameAt(0);
    FrameAt(250);
    mPlayer.Stop();
    EXPECT_EQ(EndFrameNumber(), 6);
    EXPECT_FALSE(mPlayer.IsComplete());
    ASSERT_TRUE(Play("OP.MPG", true));
    EXPECT_TRUE(EndFrameBlack());
    FrameAt(90);
    EXPECT_EQ(ScreenNumber(), 2);
}

// Pauses nest; in grab mode the end frame takes the picture and is shown
// until the resume, while the clock stands still.
TEST_F(VideoPlayerTest, PauseShowsTheEndFrameAndHoldsTheClock)
{
    mRig.PutData("OP.MPG", MovieBytes(MovieRecipe(320, 240, 30)));
    for (bool grab : {true, false}) {
        SCOPED_TRACE(grab ? "grab" : "window");
        ASSERT_TRUE(Play("OP.MPG", grab));
        FrameAt(0);
        FrameAt(130);
        ASSERT_EQ(ScreenNumber(), 3);
        mPlayer.SetPause(true);
        mPlayer.SetPause(true);
        mPlayer.SetPause(false);
        EXPECT_TRUE(mPlayer.IsPaused());
        if (grab) EXPECT_EQ(EndFrameNumber(), 3);
        else EXPECT_TRUE(EndFrameBlack());
        mScreen.ClearCalls();
        FrameAt(1000);
        ASSERT_EQ(mScreen.Calls().size(), 1u) << "the pause is shown once";
        EXPECT_EQ(ScreenNumber(), 3);
        FrameAt(3000);
        EXPECT_EQ(ScreenNumber(), 3);
        mPlayer.SetPause(false);
        EXPECT_FALSE(mPlayer.IsPaused());
        FrameAt(3000 + 40);  // the clock goes on from 130 ms
        EXPECT_EQ(ScreenNumber(), 4);
    }
}

// The movie stored in an archive plays from its entry's byte range; the same
// name absent from DATA plays from a loose file inside the install folder.
TEST_F(VideoPlayerTest, PlaysFromAnArchiveEntryOrALooseFile)
{
    const std::string root = keva_test::MakeTempDir("video_player_archive");
    std::vector<keva_tools::ArchiveFile> files = {{"A.DAT", std::vector<uint8_t>(777, 0x55)},
                                                  {"OP.MPG", MovieBytes(MovieRecipe(320, 240, 30))},
                                                  {"Z.DAT", std::vector<uint8_t>(333, 0xAA)}};
    std::string error;
    ASSERT_TRUE(keva_tools::WriteArchive(root + "/DATA", keva_tools::ArchiveLayout::kSM2MPX10, files, &error)) << error;
    CFileJoin archive;
    ASSERT_TRUE(archive.Initialize((root + "/").c_str(), "DATA", ".DAT"));
    mRig.mServices.mpFileJoin[game::DATA] = &archive;
    ASSERT_TRUE(Play("op.mpg", true)) << mPlayer.GetError();
    FrameAt(0);
    FrameAt(290);
    EXPECT_EQ(ScreenNumber(), 7);

    mRig.mServices.mpFileJoin[game::DATA] = &mRig.mData;
    mRig.PutLoose("Movie/Open.mpg", MovieBytes(MovieRecipe(800, 600, 30)));
    ASSERT_TRUE(Play("MOVIE\\OPEN.MPG", false)) << mPlayer.GetError();
    FrameAt(0);
    FrameAt(170);
    EXPECT_EQ(ScreenNumber(), 4);
}

// A name the DATA source knows but whose file handle cannot be had (the
// archive is gone from the disk) fails the play: no loose file instead.
TEST_F(VideoPlayerTest, AHandleThatCannotBeHadFailsThePlay)
{
    const std::string root = keva_test::MakeTempDir("video_player_nohandle");
    std::string error;
    ASSERT_TRUE(keva_tools::WriteArchive(root + "/DATA", keva_tools::ArchiveLayout::kSM2MPX10,
                                         {{"OP.MPG", MovieBytes(MovieRecipe(320, 240, 30))}}, &error));
    CFileJoin archive;
    ASSERT_TRUE(archive.Initialize((root + "/").c_str(), "DATA", ".DAT"));
    ASSERT_TRUE(platform::RemoveFile(root + "/DATA"));
    mRig.mServices.mpFileJoin[game::DATA] = &archive;
    mRig.PutLoose("OP.MPG", MovieBytes(MovieRecipe(320, 240, 30)));
    EXPECT_FALSE(Play("OP.MPG", true));
    ASSERT_NE(mPlayer.GetError(), nullptr);
    EXPECT_NE(std::string(mPlayer.GetError()).find("handle"), std::string::npos);
    EXPECT_FALSE(mPlayer.IsPlaying());
}

TEST_F(VideoPlayerTest, BadInputFailsThePlay)
{
    mRig.PutOutside();
    for (const keva_test::BadMovie& bad : keva_test::BadMovies(mRig.mRoot)) {
        SCOPED_TRACE(bad.what);
        if (!bad.bytes.empty()) mRig.PutData(bad.name, bad.bytes);
        keva_test::HangGuard guard;
        EXPECT_FALSE(Play(bad.name.c_str(), true));
        EXPECT_NE(mPlayer.GetError(), nullptr);
        EXPECT_FALSE(mPlayer.IsPlaying());
        EXPECT_FALSE(mPlayer.IsLoaded());
        FrameAt(100);
        EXPECT_TRUE(mScreen.Calls().empty());
    }
    // A file cut in half plays what it has, then completes.
    const std::vector<uint8_t>& full = MovieBytes(MovieRecipe(320, 240, 30));
    mRig.PutData("HALF.MPG", std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));
    ASSERT_TRUE(Play("HALF.MPG", true));
    for (uint32_t at = 0; at < 2000 && !mPlayer.IsComplete(); at += 40) FrameAt(at);
    EXPECT_TRUE(mPlayer.IsComplete());
}

// The sound plays at the volume law's attenuation; SetVolume with nothing
// loaded only stores the volume and the next Play applies it.
TEST(VideoPlayerSoundTest, VolumeIsStoredAndAppliedByTheNextPlay)
{
    MovieRig rig("video_player_sound");
    rig.PutData("OP.MPG", MovieBytes(MovieRecipe(202, 100, 50, true)));
    CDSound sound;
    ASSERT_TRUE(sound.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(44100, 2), 44100, 2, 16));
    CVideoPlayer player;
    ASSERT_TRUE(player.Initialize(&sound));
    player.SetWaitForTest(kMovieWait);
    player.SetVolume(255);
    EXPECT_EQ(player.GetVolume(), 255);
    ASSERT_TRUE(player.Play("OP.MPG", true));
    platform::MoviePlayer* movie = player.GetMoviePlayer();
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->HasSound());
    auto peak = [&](uint32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2);
        for (uint32_t done = 0; done < frames; done += 1024) {
            EXPECT_TRUE(movie->WaitForSound(1024, kMovieWait));
            sound.mpDevice->Mix(out.data() + size_t(done) * 2, 1024);
        }
        int p = 0;
        for (size_t i = out.size() / 2; i < out.size(); ++i) p = std::max(p, std::abs(int(out[i])));
        return p;
    };
    // The tone is 0.4 of full scale; volume 255 is -673 hundredths of a dB.
    EXPECT_NEAR(peak(8192), 0.4 * 32767 * std::pow(10.0, VolumeTable[255] / 2000.0), 400);
    player.SetVolume(0);
    EXPECT_EQ(peak(8192), 0) << "volume 0 is silence";
    // The clock follows the sound: 16384 frames mixed are 371 ms of movie.
    player.Move(30);
    EXPECT_EQ(movie->FrameIndex(), 9);
}
