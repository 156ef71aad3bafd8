// The sample game as keva10 runs it (headless, the real frame loop): the
// first screen is the title, which plays the opening movie; clicks skip the
// movie and the title's pictures; in the menu a click on Start begins the
// game's first scene.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/CInput.h"
#include "game/CDIBMovieScreen.h"
#include "game/CDIBTitleScreen.h"
#include "media/CVideoPlayer.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/InputState.h"
#include "platform/MessageBox.h"
#include "shell/AppMain.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "tests/support/ShellProcess.h"
#include "tests/sample/SampleCopy.h"
#include "tests/support/TestEnv.h"

namespace {

const std::string& kGame = keva_test::kSampleGame;

bool Built()
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(kGame + "/MGD/TITLE.MGD", bytes) && platform::ReadWholeFile(kGame + "/DATA/OP.MPG", bytes);
}

}  // namespace

TEST(SampleTitle, Keva10StartsOnTheTitleAndPlaysTheOpening)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    const keva_test::SampleCopy copy = keva_test::CopySampleGame("sample_title");
    const std::string& game = copy.game;
    const std::string report = copy.root + "/report.txt";
    auto r = keva_test::RunInChild(
        [&] {
            platform::FakeMessageBox boxes;
            platform::FakeInputState keys;
            platform::FakeScope fakes;
            fakes.Use(boxes).Use(keys);
            std::string seen;
            auto note = [&](const std::string& what) {
                if (seen.empty() || seen.substr(seen.rfind(' ') + 1) != what) seen += " " + what;
            };
            int frames = 0, menuFrames = 0;
            AppOptions o;
            o.lockFolder = copy.LockFolder();
            o.installCrashHandler = false;
            o.frameHook = [&] {
                CMainWindow* w = gpMainWindow;
                if (!w || !w->mpRootFlow) return;
                ++frames;
                CDIBBaseScreen* current = w->mpRootFlow->GetCurrentScreen();
                auto* title = dynamic_cast<CDIBTitleScreen*>(current);
                // A click now and then once the movie plays (the button goes down
                // for one frame's poll and up for the next).
                const bool movie = dynamic_cast<CDIBMovieScreen*>(current) && w->mpVideoPlayer->IsPlaying();
                if (movie) note("movie");
                if (title && !w->mpRootFlow->IsChanging() && title->GetState() != TITLE_STATE_MENU)
                    note("title" + std::to_string(title->GetState()));
                if (dynamic_cast<CDIBSnrBaseScreen*>(current) && !w->mpRootFlow->IsChanging()) {
                    note("scenario");
                    w->PostQuit();
                }
                if (frames > 900) w->PostQuit();
                keys.Lift(VK_LBUTTON);
                if (title && title->GetState() == TITLE_STATE_MENU && !w->mpRootFlow->IsChanging()) {
                    // Start, in the middle of its button: the pointer there, then a click.
                    note("menu");
                    keys.MoveTo(621 + 80, 373 + 20);
                    if (++menuFrames == 3) keys.Press(VK_LBUTTON);
                    return;
                }
                if ((movie || (title && title->GetState() == TITLE_STATE_NAME)) && frames % 10 == 0) {
                    keys.Press(VK_LBUTTON);
                }
            };
            const int rc = AppMain(o);
            std::string text = std::to_string(rc) + seen + "\n";
            for (const auto& b : boxes.shown) text += b.text + "\n";
            keva_test::WriteFileBytes(report, text);
            return rc;
        },
        game, copy.env, 60000);
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(keva_test::ReadFileBytes(report), "0 title0 movie title1 menu scenario\n");
}
