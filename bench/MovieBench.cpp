// Movies: an 800 x 600 MPEG-1 fixture decoded by the movie player and every
// picture converted to 32-bit B, G, R, A, against the ffmpeg command line
// decoding the same file to null (plain, and converting to bgra as we do).
// Run the binary pinned to one core (taskset -c N): ffmpeg inherits the pin,
// and the player's decoder thread shares the core with the converting thread.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MoviePlayer.h"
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

}  // namespace

BENCHMARK(Movie800x600DecodeConvert)->Name("Movie/800x600/player")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FfmpegDecodeToNull)->Name("Movie/800x600/ffmpeg-null")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FfmpegDecodeToNullBgra)->Name("Movie/800x600/ffmpeg-null-bgra")->Unit(benchmark::kMillisecond)->Iterations(5);
