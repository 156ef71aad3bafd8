// Sound: one minute of 44.1 kHz stereo music plus eight effects, decoded and
// mixed through the real players in 30 ms frames; and the decode rate of
// libvorbisfile alone on the same file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "media/CBGMBuffer.h"
#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "media/OggMemory.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tools/lib/OggMake.h"

namespace {

constexpr int kRate = 44100;
constexpr uint32_t kFrame = 1323;  // 30 ms
constexpr int kMinuteFrames = 2000;  // 60 s of 30 ms frames

// Music-like material: a chord with a slow tremolo and some noise, so the
// encoder spends bits as it would on real music.
const std::vector<uint8_t>& MinuteOfMusic()
{
    static const std::vector<uint8_t> bytes = [] {
        oggmake::Pcm pcm;
        pcm.channels = 2;
        pcm.rate = kRate;
        const size_t n = size_t(kRate) * 60;
        pcm.samples.resize(n * 2);
        uint32_t x = 12345;
        for (size_t i = 0; i < n; ++i) {
            const double t = double(i) / kRate;
            const double env = 0.6 + 0.4 * std::sin(2 * M_PI * 0.25 * t);
            double v = 0.2 * std::sin(2 * M_PI * 220 * t) + 0.15 * std::sin(2 * M_PI * 277.2 * t) +
                       0.12 * std::sin(2 * M_PI * 329.6 * t);
            x = x * 1664525u + 1013904223u;
            const double noise = double(int32_t(x)) / 2147483648.0 * 0.03;
            pcm.samples[2 * i] = int16_t((v * env + noise) * 32767);
            pcm.samples[2 * i + 1] = int16_t((v * (1.6 - env) - noise) * 32767 * 0.8);
        }
        std::vector<uint8_t> out;
        oggmake::Encode(pcm, out, 0.4f);
        return out;
    }();
    return bytes;
}

struct Folder {
    std::string base;
    Folder()
    {
        base = std::string(KEVA_BINARY_DIR) + "/bench_data";
        platform::MakeDirectory(base);
        base += "/sound";
        platform::MakeDirectory(base);
        platform::MakeDirectory(base + "/BGM");
        platform::MakeDirectory(base + "/SE");
        const auto& music = MinuteOfMusic();
        platform::WriteFileAtomic(base + "/BGM/MINUTE.OGG", music.data(), music.size());
        // Eight effects of various formats, so some are resampled.
        const int rates[8] = {44100, 22050, 48000, 32000, 44100, 11025, 44100, 24000};
        for (int i = 0; i < 8; ++i) {
            auto fx = oggmake::SineOgg(1 + i % 2, rates[i], size_t(rates[i]) * (1 + i % 3), 300.0 + 150 * i, 0.3);
            platform::WriteFileAtomic(base + "/SE/FX" + std::to_string(i) + ".OGG", fx.data(), fx.size());
        }
    }
};

const Folder& Data()
{
    static Folder f;
    return f;
}

void RunMinute(benchmark::State& state, int effects)
{
    const Folder& data = Data();
    CFileJoin bgmSource, seSource;
    bgmSource.Initialize((data.base + "/").c_str(), "BGM", ".OGG");
    seSource.Initialize((data.base + "/").c_str(), "SE", ".OGG");
    std::vector<int16_t> out(kFrame * 2);
    double seconds = 0;
    double cpu = 0;
    for (auto _ : state) {
        CDSound ds;
        ds.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(kRate, 2), kRate, 2, 16);
        CBGMBuffer bgm;
        CSEBuffer se;
        bgm.Initialize(&ds, &bgmSource);
        se.Initialize(&ds, &seSource);
        const auto t0 = std::chrono::steady_clock::now();
        const std::clock_t c0 = std::clock();  // every thread of the process: the feeder's decoding too
        bgm.Read("minute");
        bgm.Play(0, true);
        for (int i = 0; i < effects; ++i) se.Play(se.Read(("fx" + std::to_string(i)).c_str()), 0, true);
        for (int f = 0; f < kMinuteFrames; ++f) {
            ds.mpDevice->Mix(out.data(), kFrame);
            bgm.WaitStreamIdle(5000);
            se.Move(30);
            bgm.Move(30);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += double(std::clock() - c0) / CLOCKS_PER_SEC;
        benchmark::DoNotOptimize(out.data());
    }
    const double audio = double(kMinuteFrames) * kFrame / kRate * double(state.iterations());
    // Share of one core: all threads' CPU time per second of audio; the wall
    // share also counts the hand-overs between the test thread and the feeder.
    state.counters["cpu_share_pct"] = 100.0 * cpu / audio;
    state.counters["wall_share_pct"] = 100.0 * seconds / audio;
    state.counters["audio_s_per_s"] = audio / seconds;
}

void BM_SoundMinuteMusicAndEightEffects(benchmark::State& state)
{
    RunMinute(state, 8);
}

void BM_SoundMinuteMusicOnly(benchmark::State& state)
{
    RunMinute(state, 0);
}

// The decoder alone over the same bytes in memory: the decode yardstick.
void BM_SoundDecodeVorbisfileAlone(benchmark::State& state)
{
    const auto& bytes = MinuteOfMusic();
    std::vector<uint8_t> buf(65536);
    int64_t frames = 0;
    for (auto _ : state) {
        OggDecoder dec;
        dec.Open(bytes.data(), bytes.size());
        for (;;) {
            const long got = dec.Read(buf.data(), uint32_t(buf.size()));
            if (got <= 0) break;
            frames += got / 4;
        }
        benchmark::DoNotOptimize(buf.data());
    }
    state.counters["audio_s_per_s"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_SoundMinuteMusicAndEightEffects)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoundMinuteMusicOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_SoundDecodeVorbisfileAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
