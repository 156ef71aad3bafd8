// The title of the sample game as keva10 runs it (the whole program in this
// process: AppMain on a copy of build/sample/game, the real frame loop,
// presenter and sound output).
//
// Title/startup: from the call of AppMain to the end of start-up (services
// made, every layout read, the title made and handed to the flow), to the end
// of the first frame (the title coming in) and to the first picture of the
// opening movie on screen, in ms. The process's own start (loading the
// executable) is not in it.
//
// Title/menu-idle-cpu/0 and /1 (rectangle and renderer paths): the opening
// and the pictures are clicked through, then the menu is left alone for 10 s;
// the process's CPU time (every thread) over the wall time, as a share of one
// core. Run under Xvfb with SDL_VIDEODRIVER=x11 for a real display (the dummy
// driver's presents cost nothing):
//   xvfb-run -a -s "-screen 0 1280x1024x24" env SDL_VIDEODRIVER=x11
//     SDL_AUDIODRIVER=dummy build/bench/keva_bench --benchmark_filter='^Title/'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "core/KeyCodes.h"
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

namespace {

using Clock = std::chrono::steady_clock;

// A fresh copy of the sample game (with Novel.ini's "d3d" as asked) and the
// folders the program keeps its lock and settings in; false without the game.
bool PrepareGame(const std::string& name, bool renderer, std::string& game)
{
    const std::string sample = std::string(KEVA_BINARY_DIR) + "/sample/game";
    if (!std::filesystem::exists(sample + "/MGD/TITLE.MGD")) return false;
    const std::string root = std::string(KEVA_BINARY_DIR) + "/bench-title-" + name;
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/run");
    std::filesystem::create_directories(root + "/cfg");
    game = root + "/game";
    std::filesystem::copy(sample, game, std::filesystem::copy_options::recursive);
    const std::string ini = "[System]\nNoneEffect=0\nFrameSpeed=1\nAltAndEnter=1\nSystemSE=1\nNonePause=1\n"
                            "[MainWindow]\nd3d=" +
                            std::string(renderer ? "1" : "0") + "\n";
    platform::WriteFileAtomic(game + "/Novel.ini", ini.data(), ini.size());
    setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/cfg").c_str(), 1);
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}

// Runs the program in `game` with `hook` before each frame; the exit value.
int RunGame(const std::string& game, const std::function<void()>& hook)
{
    const std::string here = std::filesystem::current_path().string();
    std::filesystem::current_path(game);
    AppOptions o;
    o.lockFolder = std::string(getenv("XDG_RUNTIME_DIR"));
    o.installCrashHandler = false;
    o.frameHook = hook;
    const int rc = AppMain(o);
    std::filesystem::current_path(here);
    return rc;
}

void TitleStartup(benchmark::State& state)
{
    std::string game;
    if (!PrepareGame("startup", false, game)) {
        state.SkipWithError("build the sample game first");
        return;
    }
    platform::FakeMessageBox boxes;
    platform::FakeScope fakes;
    fakes.Use(boxes);
    double created = 0, firstFrame = 0, firstPicture = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        double createdMs = -1, frameMs = -1, pictureMs = -1;
        int hooks = 0;
        RunGame(game, [&] {
            CMainWindow* w = gpMainWindow;
            if (!w) return;
            const double now = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (createdMs < 0) createdMs = now;
            if (frameMs < 0 && w->mnFrameTime != 0) frameMs = now;
            if (pictureMs < 0 && w->mbMovieShown) pictureMs = now;
            if ((frameMs >= 0 && pictureMs >= 0) || ++hooks > 2000) w->PostQuit();
        });
        state.SetIterationTime(frameMs / 1000.0);
        created += createdMs;
        firstFrame += frameMs;
        firstPicture += pictureMs;
    }
    if (!boxes.shown.empty()) state.SkipWithError(boxes.shown[0].text.c_str());
    state.counters["started_ms"] = created / double(state.iterations());
    state.counters["first_frame_ms"] = firstFrame / double(state.iterations());
    state.counters["first_movie_picture_ms"] = firstPicture / double(state.iterations());
}

void TitleMenuIdleCpu(benchmark::State& state)
{
    const bool renderer = state.range(0) != 0;
    std::string game;
    if (!PrepareGame(renderer ? "idle-renderer" : "idle-rects", renderer, game)) {
        state.SkipWithError("build the sample game first");
        return;
    }
    platform::FakeMessageBox boxes;
    platform::FakeInputState keys;
    platform::FakeScope fakes;
    fakes.Use(boxes).Use(keys);
    double share = 0;
    for (auto _ : state) {
        int frames = 0;
        bool measuring = false;
        std::clock_t c0 = 0;
        Clock::time_point t0;
        RunGame(game, [&] {
            CMainWindow* w = gpMainWindow;
            if (!w || !w->mpRootFlow) return;
            ++frames;
            auto* title = dynamic_cast<CDIBTitleScreen*>(w->mpRootFlow->GetCurrentScreen());
            const bool menu = title && title->GetState() == TITLE_STATE_MENU && !w->mpRootFlow->IsChanging();
            keys.Lift(VK_LBUTTON);
            if (!menu) {
                // Clicks through the opening and the pictures.
                if (frames % 8 == 0) keys.Press(VK_LBUTTON);
                if (frames > 3000) w->PostQuit();
                return;
            }
            if (!measuring) {
                measuring = true;
                c0 = std::clock();
                t0 = Clock::now();
                return;
            }
            const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
            if (wall >= 10.0) {
                share = 100.0 * double(std::clock() - c0) / CLOCKS_PER_SEC / wall;
                w->PostQuit();
            }
        });
    }
    if (!boxes.shown.empty()) state.SkipWithError(boxes.shown[0].text.c_str());
    state.counters["cpu_share_percent"] = share;
}

}  // namespace

BENCHMARK(TitleStartup)->Name("Title/startup")->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(TitleMenuIdleCpu)->Name("Title/menu-idle-cpu")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
