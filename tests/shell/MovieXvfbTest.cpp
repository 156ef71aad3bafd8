// The full-screen movie through the real frame loop, presenter and display, run
// by scripts/xvfb-check under Xvfb (skipped in the headless suite): on the
// rectangle and renderer paths, in grab and window mode, a screenshot taken
// mid-movie (held by a pause) must read back the frame number of the picture
// the player shows.
//
// The test asks the script for the screenshot with a marker line, then waits
// (bounded) for the file:
//   KEVA-SHOT <name> <png path>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/CDIBDirtyRgn.h"
#include "graphics/CDIBImage.h"
#include "graphics/MGDFile.h"
#include "media/CVideoPlayer.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MessageQueue.h"
#include "platform/MoviePlayer.h"
#include "platform/Presenter.h"
#include "framework/CInput.h"
#include "resources/CFileJoin.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/MovieMake.h"

namespace {

bool OnDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    return std::getenv("DISPLAY") && driver && std::string(driver) == "x11";
}

class MovieWindow : public CMainWindow {
public:
    bool HasCurrentScreen() const override { return false; }
    void MoveFlow() override {}
    void DrawFlow() override {}
};

// Runs the loop (one message a pass, then a frame) for `ms` of real time, or
// until `done` answers true.
template <class Done>
void RunLoop(CMainWindow& w, uint32_t ms, Done done)
{
    auto& queue = platform::MessageQueue::Instance();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end && !done()) {
        platform::Message m;
        if (queue.PeekOne(m) && m.window && m.message != platform::WM_QUIT) queue.Dispatch(m);
        w.OnIdle();
    }
}
void RunLoop(CMainWindow& w, uint32_t ms)
{
    RunLoop(w, ms, [] { return false; });
}

std::vector<uint8_t> MovieFile(int width, int height)
{
    moviemake::MovieRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = 250;  // 10 s
    recipe.audio = false;
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(moviemake::MakeMovie(recipe, bytes, &error)) << error;
    return bytes;
}

// Asks the script for a screenshot and reads the frame number shown in the
// window's client area from it; -2 when no screenshot came.
int ShotNumber(CMainWindow& w, const std::string& name, const std::string& dir)
{
    const std::string path = dir + "/" + name + ".png";
    std::printf("KEVA-SHOT %s %s\n", name.c_str(), path.c_str());
    std::fflush(stdout);
    RunLoop(w, 20000, [&] { return platform::FileExists(path); });
    RunLoop(w, 300);  // the file is complete once renamed into place
    std::vector<uint8_t> png;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!platform::ReadWholeFile(path, png) || !mgd::LoadPng(png.data(), png.size(), width, height, pixels, 255))
        return -2;
    const platform::Rect client = w.GetHwnd()->GetClientRect();
    if (client.left < 0 || client.top < 0 || client.left + 800 > width || client.top + 600 > height) return -2;
    return moviemake::ReadFrameNumber(pixels.data() + size_t(client.top) * size_t(width) + size_t(client.left), 800,
                                      600, ptrdiff_t(width) * 4);
}

}  // namespace

TEST(MovieXvfb, FullScreenMovieOnBothPathsAndModes)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/xvfb-check)";
    const std::string root = keva_test::MakeTempDir("xvfb-movie");
    platform::MakeDirectory(root + "/DATA");
    for (auto [name, w, h] : {std::tuple{"FULL.MPG", 800, 600}, std::tuple{"SMALL.MPG", 320, 240}}) {
        const std::vector<uint8_t> bytes = MovieFile(w, h);
        keva_test::WriteFileBytes(root + "/DATA/" + name, std::string(bytes.begin(), bytes.end()));
    }
    CFileJoin data;
    ASSERT_TRUE(data.Initialize((root + "/").c_str(), "DATA", ".DAT"));

    for (bool renderer : {false, true}) {
        MovieWindow w;
        CDIBDirtyRgn rgn;
        CInput input;
        CRootFlow flow;
        ASSERT_TRUE(w.CreateWnd("movie check", "GAMECLASS", platform::WS_POPUP | platform::WS_CAPTION, 0, 0, 800, 600,
                                nullptr, nullptr, 107, 107));
        w.GetHwnd()->Show();
        ASSERT_TRUE(rgn.Initialize());
        input.Initialize(w.GetHwnd(), nullptr);
        w.mpFileJoin[game::DATA] = &data;
        w.mpDirtyRgn = &rgn;
        w.mpInput = &input;
        w.mpRootFlow = &flow;
        w.mbRunning = 1;
        w.mbD3D = renderer ? 1 : 0;
        gbAlphaFlip = false;
        w.mpVideoPlayer = new CVideoPlayer();
        ASSERT_TRUE(w.mpVideoPlayer->Initialize(nullptr));
        w.mnFrameStart = platform::NowMs();
        RunLoop(w, 500);

        for (bool grab : {true, false}) {
            const std::string name = std::string(renderer ? "renderer" : "rects") + (grab ? "-grab" : "-window");
            SCOPED_TRACE(name);
            ASSERT_TRUE(w.mpVideoPlayer->Play(grab ? "SMALL.MPG" : "FULL.MPG", grab)) << w.mpVideoPlayer->GetError();
            RunLoop(w, 1500);
            // Held mid-movie as a deactivation holds it: the picture shown stays.
            w.mpVideoPlayer->SetPause(true);
            const int64_t shown = w.mpVideoPlayer->GetMoviePlayer()->FrameIndex();
            EXPECT_GT(shown, 10);
            EXPECT_LT(shown, 240);
            if (grab) {
                EXPECT_EQ(moviemake::ReadFrameNumber(w.mpVideoPlayer->GetEndFrame()->GetBits(), 800, 600, 3200),
                          shown);
            }
            RunLoop(w, 300);
            EXPECT_EQ(ShotNumber(w, name, root), shown);
            w.mpVideoPlayer->SetPause(false);
            RunLoop(w, 300);
            w.mpVideoPlayer->Stop();
            w.mpVideoPlayer->Cleanup();
            RunLoop(w, 200);
        }
        w.mpFileJoin[game::DATA] = nullptr;
        w.mpDirtyRgn = nullptr;
        w.mpInput = nullptr;
        w.mpRootFlow = nullptr;
        w.ReleaseFrame();
    }
}
