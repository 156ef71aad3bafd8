// Movies: an 800 x 600 MPEG-1 fixture decoded by the movie player and every
// picture converted to 32-bit B, G, R, A, against the ffmpeg command line
// decoding the same file to null (plain, and converting to bgra as we do).
// Run the binary pinned to one core (taskset -c N): ffmpeg inherits the pin,
// and the player's decoder thread shares the core with the converting thread.
//
// Movie/fullscreen-cpu: the full-screen movie player playing the sample's
// opening (800 x 600 with sound) through the main window's real frame loop,
// presenter and sound output for 8 s: the process's CPU time over the wall
// time, as a share of one core. Run it under Xvfb with SDL_VIDEODRIVER=x11
// for a real display (the dummy driver's presents cost nothing).
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CInput.h"
#include "graphics/CDIBDirtyRgn.h"
#include "media/CDSound.h"
#include "media/CVideoPlayer.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MessageQueue.h"
#include "platform/MoviePlayer.h"
#include "platform/Presenter.h"
#include "resources/CFileJoin.h"
#include "shell/CMainWindow.h"
#include "shell/CRootFlow.h"
#include "tools/lib/MovieMake.h"

namespace {

constexpr int kFrames = 500;  // 20 s at 25 pictures a second

// The fixture on disk (made once per run): numbered blocks under a moving
// wave, so every picture carries real coefficients and motion.
const std::string& Fixture()
{
    static const std::string path = [] {
        moviemake::MovieRecipe recipe;
        recipe.width = 800;
        recipe.height = 600;
        recipe.frames = kFrames;
        recipe.audio = false;
        recipe.quality = 4;
        recipe.texture = 24;
        std::vector<uint8_t> bytes;
        std::string error;
        const std::string file = std::string(KEVA_BINARY_DIR) + "/bench-movie-800x600.mpg";
        if (!moviemake::MakeMovie(recipe, bytes, &error) || !platform::WriteFileAtomic(file, bytes.data(), bytes.size())) {
            return std::string();
        }
        return file;
    }();
    return path;
}

void Movie800x600DecodeConvert(benchmark::State& state)
{
    const std::string& file = Fixture();
    if (file.empty()) {
        state.SkipWithError("no fixture");
        return;
    }
    std::vector<uint32_t> pixels(800 * 600);
    int64_t frames = 0;
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto handle = std::make_unique<platform::ReadFile>();
        if (!handle->Open(file)) {
            state.SkipWithError("cannot open the fixture");
            return;
        }
        const uint64_t size = uint64_t(handle->Size());
        platform::FakeClock clock;
        platform::MovieOptions options;
        options.clock = &clock;
        auto player = platform::MoviePlayer::Open(platform::MovieSource::FromFileRange(std::move(handle), 0, size),
                                                  options);
        if (!player) {
            state.SkipWithError("the fixture did not open");
            return;
        }
        player->Play(0);
        for (int n = 0; n < kFrames + 2; ++n) {
            player->WaitUntilCurrent(10000);
            const platform::MoviePlayer::PollResult r = player->Poll();
            if (r.newFrame) {
                player->ConvertFrame(pixels.data(), 800, 600, 800 * 4);
                ++frames;
            }
            if (r.ended) break;
            clock.Advance(40);
        }
        benchmark::DoNotOptimize(pixels.data());
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = frames ? ms / double(frames) : 0.0;
    state.counters["frames"] = double(frames) / double(state.iterations());
}

void FfmpegCommandLine(benchmark::State& state, const char* output)
{
    const std::string& file = Fixture();
    if (file.empty() || std::system("ffmpeg -version >/dev/null 2>&1") != 0) {
        state.SkipWithError("no fixture or no ffmpeg command");
        return;
    }
    const std::string command =
        "ffmpeg -nostdin -v error -threads 1 -i '" + file + "' " + output + " -f null - >/dev/null 2>&1";
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = ms / double(kFrames * state.iterations());
}

void FfmpegDecodeToNull(benchmark::State& state)
{
    FfmpegCommandLine(state, "");
}

void FfmpegDecodeToNullBgra(benchmark::State& state)
{
    FfmpegCommandLine(state, "-pix_fmt bgra");
}

// The main window with no screens: only the movie moves and is presented.
class MovieWindow : public CMainWindow {
public:
    bool HasCurrentScreen() const override { return false; }
    void MoveFlow() override {}
    void DrawFlow() override {}
};

void FullScreenMovieCpu(benchmark::State& state)
{
    const bool renderer = state.range(0) != 0;
    // The sample's opening: 800 x 600, 25 pictures a second, sound, moving waves.
    const std::string dir = std::string(KEVA_BINARY_DIR) + "/bench-movie-game";
    platform::MakeDirectory(dir);
    platform::MakeDirectory(dir + "/DATA");
    moviemake::MovieRecipe recipe;
    recipe.width = 800;
    recipe.height = 600;
    recipe.frames = 225;  // 9 s
    recipe.quality = 4;
    recipe.texture = 16;
    std::vector<uint8_t> bytes;
    if (!moviemake::MakeMovie(recipe, bytes, nullptr) ||
        !platform::WriteFileAtomic(dir + "/DATA/OP.MPG", bytes.data(), bytes.size())) {
        state.SkipWithError("no fixture");
        return;
    }
    CFileJoin data;
    data.Initialize((dir + "/").c_str(), "DATA", ".DAT");
    MovieWindow w;
    CDIBDirtyRgn rgn;
    CInput input;
    CRootFlow flow;
    if (!w.CreateWnd("movie bench", "GAMECLASS", platform::WS_POPUP | platform::WS_CAPTION, 0, 0, 800, 600, nullptr,
                     nullptr, 107, 107) ||
        !rgn.Initialize()) {
        state.SkipWithError("no window");
        return;
    }
    w.GetHwnd()->Show();
    input.Initialize(w.GetHwnd(), nullptr);
    w.mpFileJoin[0] = &data;
    w.mpDirtyRgn = &rgn;
    w.mpInput = &input;
    w.mpRootFlow = &flow;
    w.mbRunning = 1;
    w.mbD3D = renderer ? 1 : 0;
    w.mpDSound = new CDSound();  // the window deletes it
    if (!w.mpDSound->Initialize(&w, 44100, 2, 16)) {
        delete w.mpDSound;
        w.mpDSound = nullptr;
    }
    w.mpVideoPlayer = new CVideoPlayer();
    w.mpVideoPlayer->Initialize(w.mpDSound);
    w.mpVideoPlayer->SetVolume(200);
    double share = 0, presents = 0;
    for (auto _ : state) {
        if (!w.mpVideoPlayer->Play("OP.MPG", true)) {
            state.SkipWithError("the movie did not play");
            break;
        }
        auto& queue = platform::MessageQueue::Instance();
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        const auto end = t0 + std::chrono::seconds(8);
        while (std::chrono::steady_clock::now() < end) {
            platform::Message m;
            if (queue.PeekOne(m) && m.window && m.message != platform::WM_QUIT) queue.Dispatch(m);
            w.OnIdle();
        }
        const double cpu = double(std::clock() - c0) / CLOCKS_PER_SEC;
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        share += 100.0 * cpu / wall;
        presents += double(w.mpVideoPlayer->GetMoviePlayer()->FrameIndex() + 1);
        w.mpVideoPlayer->Stop();
        w.mpVideoPlayer->Cleanup();
    }
    state.counters["cpu_percent_of_a_core"] = share / double(state.iterations());
    state.counters["pictures"] = presents / double(state.iterations());
    state.counters["sound"] = w.mpDSound ? 1 : 0;
    w.mpFileJoin[0] = nullptr;
    w.mpDirtyRgn = nullptr;
    w.mpInput = nullptr;
    w.mpRootFlow = nullptr;
    w.ReleaseFrame();
}

}  // namespace

BENCHMARK(FullScreenMovieCpu)->Name("Movie/fullscreen-cpu/rects")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(FullScreenMovieCpu)->Name("Movie/fullscreen-cpu/renderer")->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(Movie800x600DecodeConvert)->Name("Movie/800x600/player")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FfmpegDecodeToNull)->Name("Movie/800x600/ffmpeg-null")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FfmpegDecodeToNullBgra)->Name("Movie/800x600/ffmpeg-null-bgra")->Unit(benchmark::kMillisecond)->Iterations(5);
