// The movie player on fixtures made by mkmpg's library, in simulated time: a
// fake clock for silent movies, the manual sound device for movies with sound.
// Every wait below is bounded by the player itself (the Wait* seams answer
// false on time-out); nothing measures real time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/MoviePlayer.h"
#include "platform/MoviePlayerInternal.h"
#include "platform/SoundDevice.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/MovieMake.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

using platform::FakeClock;
using platform::MovieError;
using platform::MovieOptions;
using platform::MoviePlayer;
using platform::MovieSource;
using platform::SoundDevice;

namespace {

constexpr uint32_t kWait = 10000;  // the bound of every wait (ms); never reached when all is well

moviemake::MovieRecipe Recipe(int width, int height, int frames, bool audio)
{
    return keva_test::MovieRecipe(width, height, frames, audio);
}

const std::vector<uint8_t>& Movie(const moviemake::MovieRecipe& recipe) { return keva_test::MovieBytes(recipe); }

std::unique_ptr<MovieSource> Memory(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size() ? bytes.size() : 1]);
    if (!bytes.empty()) std::memcpy(copy.get(), bytes.data(), bytes.size());
    return MovieSource::FromMemory(std::move(copy), bytes.size());
}

std::unique_ptr<MoviePlayer> Open(const std::vector<uint8_t>& bytes, MovieOptions options, MovieError* error = nullptr)
{
    return MoviePlayer::Open(Memory(bytes), options, error);
}

// A movie played without sound on a fake clock.
struct ClockedMovie {
    FakeClock clock;
    std::unique_ptr<MoviePlayer> player;

    explicit ClockedMovie(std::unique_ptr<MovieSource> source, uint32_t start = 0) : clock(start)
    {
        MovieOptions options;
        options.clock = &clock;
        MovieError error = MovieError::kNone;
        player = MoviePlayer::Open(std::move(source), options, &error);
        EXPECT_TRUE(player) << platform::MovieErrorText(error);
    }
    explicit ClockedMovie(const std::vector<uint8_t>& bytes, uint32_t start = 0) : ClockedMovie(Memory(bytes), start) {}
    // Moves the clock to `ms`, lets the decoder catch up and takes the due picture.
    MoviePlayer::PollResult At(uint32_t ms)
    {
        clock.Set(ms);
        EXPECT_TRUE(player->WaitUntilCurrent(kWait));
        return player->Poll();
    }
};

struct Picture {
    int width, height;
    ptrdiff_t pitch;  // bytes
    std::vector<uint32_t> pixels;
    Picture(int w, int h, int padPixels = 0) : width(w), height(h), pitch(ptrdiff_t(w + padPixels) * 4)
    {
        pixels.assign(size_t(w + padPixels) * size_t(h), 0xDEADBEEFu);
    }
    const uint32_t* Row(int y) const { return pixels.data() + size_t(y) * size_t(pitch / 4); }
    int Number() const { return moviemake::ReadFrameNumber(pixels.data(), width, height, pitch); }
};

Picture Convert(MoviePlayer& player, int padPixels = 0)
{
    Picture p(player.Width(), player.Height(), padPixels);
    EXPECT_TRUE(player.ConvertFrame(p.pixels.data(), p.width, p.height, p.pitch));
    return p;
}

// Mean absolute difference per channel against the generated picture; every
// alpha must be 255 and the padding of each row untouched.
double MeanError(const Picture& got, int frame)
{
    const std::vector<uint32_t> want = moviemake::DrawFrame(got.width, got.height, frame);
    double sum = 0;
    for (int y = 0; y < got.height; ++y) {
        const uint32_t* row = got.Row(y);
        for (int x = 0; x < got.width; ++x) {
            const uint32_t a = row[x], b = want[size_t(y) * size_t(got.width) + size_t(x)];
            EXPECT_EQ(a >> 24, 0xFFu) << "alpha at " << x << "," << y;
            for (int s = 0; s < 24; s += 8) sum += std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF));
        }
        for (int x = got.width; x < int(got.pitch / 4); ++x) EXPECT_EQ(row[x], 0xDEADBEEFu) << "padding of row " << y;
    }
    return sum / (3.0 * got.width * got.height);
}

// The pitch of a tone from its upward zero crossings between two times (ms) of
// interleaved stereo at 44100 Hz.
double Pitch(const std::vector<int16_t>& mixed, double fromMs, double toMs)
{
    const size_t a = size_t(fromMs * 44.1), b = size_t(toMs * 44.1);
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = a + 1; i < b && 2 * i < mixed.size(); ++i) {
        if (mixed[2 * (i - 1)] < 0 && mixed[2 * i] >= 0) {
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : (crossings - 1) * 44100.0 / double(last - first);
}

// Pulls `ms` of sound from the manual device in chunks, each after the player
// has written it.
void PullSound(MoviePlayer& player, SoundDevice& device, double ms, std::vector<int16_t>& out)
{
    const uint32_t total = uint32_t(ms * 44.1);
    for (uint32_t done = 0; done < total;) {
        const uint32_t n = std::min<uint32_t>(1024, total - done);
        EXPECT_TRUE(player.WaitForSound(n, kWait));
        const size_t at = out.size();
        out.resize(at + size_t(n) * 2);
        device.Mix(out.data() + at, n);
        done += n;
    }
}

}  // namespace

// ---- pictures ----

TEST(MoviePlayer, DecodedPicturesEqualTheGeneratedOnesAndReadBackTheirNumbers)
{
    // Widths 202 and 320 (202 is not a multiple of 4), and rows padded beyond the width.
    struct Case {
        int width, height, pad;
    } cases[] = {{202, 100, 0}, {202, 100, 6}, {320, 240, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " pad " + std::to_string(c.pad));
        ClockedMovie movie(Movie(Recipe(c.width, c.height, 30, false)), 1000);
        ASSERT_TRUE(movie.player);
        MoviePlayer* player = movie.player.get();
        EXPECT_EQ(player->Width(), c.width);
        EXPECT_EQ(player->Height(), c.height);
        EXPECT_DOUBLE_EQ(player->FrameRate(), 25.0);
        EXPECT_FALSE(player->HasSound());
        player->Play(0);
        // 25 pictures a second: picture n is due from 40 n ms on.
        for (int n : {0, 1, 2, 7, 12, 13, 24, 29}) {
            SCOPED_TRACE("frame " + std::to_string(n));
            movie.At(1000 + uint32_t(40 * n + 20));
            EXPECT_EQ(player->FrameIndex(), n);
            const Picture p = Convert(*player, c.pad);
            EXPECT_EQ(p.Number(), n);
            // The stated error: MPEG-1 at quantiser 2 keeps flat cells within a few levels.
            EXPECT_LE(MeanError(p, n), 4.0);
        }
    }
}

TEST(MoviePlayer, ConvertScalesToAnotherTargetSize)
{
    ClockedMovie movie(Movie(Recipe(202, 100, 30, false)));
    ASSERT_TRUE(movie.player);
    MoviePlayer* player = movie.player.get();
    player->Play(0);
    movie.At(5 * 40 + 10);
    for (auto [w, h] : {std::pair{800, 600}, std::pair{101, 50}}) {
        Picture p(w, h);
        ASSERT_TRUE(player->ConvertFrame(p.pixels.data(), w, h, p.pitch));
        EXPECT_EQ(p.Number(), 5) << w << "x" << h;
    }
    Picture small(4, 4);
    EXPECT_FALSE(player->ConvertFrame(small.pixels.data(), 4, 4, 8)) << "a pitch shorter than the width";
    EXPECT_FALSE(player->ConvertFrame(nullptr, 4, 4, 16));
}

// Decoders may hand rows bottom-up (negative line sizes, as a bottom-up bitmap
// does): the converted picture is still the right way up, for RGB and YUV rows.
TEST(MoviePlayer, BottomUpRowsConvertTheRightWayUp)
{
    const int w = 202, h = 100;
    const std::vector<uint32_t> picture = moviemake::DrawFrame(w, h, 0x1234);
    for (AVPixelFormat format : {AV_PIX_FMT_BGR24, AV_PIX_FMT_YUV420P}) {
        SCOPED_TRACE(int(format));
        AVFrame* frame = av_frame_alloc();
        frame->format = format;
        frame->width = w;
        frame->height = h;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        SwsContext* sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, format, SWS_POINT, nullptr, nullptr, nullptr);
        const uint8_t* src[4] = {reinterpret_cast<const uint8_t*>(picture.data())};
        const int srcStride[4] = {w * 4};
        sws_scale(sws, src, srcStride, 0, h, frame->data, frame->linesize);
        sws_freeContext(sws);

        platform::movie::FrameConverter converter;
        Picture topDown(w, h);
        ASSERT_TRUE(converter.Convert(frame, topDown.pixels.data(), w, h, topDown.pitch));
        EXPECT_EQ(topDown.Number(), 0x1234);

        // The same rows stored bottom-up: turn the planes over, point at the last
        // row and walk up.
        AVFrame* flipped = av_frame_alloc();
        flipped->format = format;
        flipped->width = w;
        flipped->height = h;
        ASSERT_EQ(av_frame_get_buffer(flipped, 0), 0);
        for (int plane = 0; plane < 3 && frame->data[plane]; ++plane) {
            const int rows = plane == 0 ? h : (h + 1) / 2;
            const int bytes = std::min(frame->linesize[plane], flipped->linesize[plane]);
            for (int y = 0; y < rows; ++y) {
                std::memcpy(flipped->data[plane] + (rows - 1 - y) * flipped->linesize[plane],
                            frame->data[plane] + y * frame->linesize[plane], size_t(bytes));
            }
            flipped->data[plane] += (rows - 1) * flipped->linesize[plane];
            flipped->linesize[plane] = -flipped->linesize[plane];
        }
        Picture bottomUp(w, h);
        ASSERT_TRUE(converter.Convert(flipped, bottomUp.pixels.data(), w, h, bottomUp.pitch));
        EXPECT_EQ(bottomUp.pixels, topDown.pixels);
        for (int plane = 0; plane < 3 && flipped->data[plane]; ++plane) {
            const int rows = plane == 0 ? h : (h + 1) / 2;
            flipped->linesize[plane] = -flipped->linesize[plane];
            flipped->data[plane] -= (rows - 1) * flipped->linesize[plane];
        }
        av_frame_free(&flipped);
        av_frame_free(&frame);
    }
}

// ---- play, loop, end, pause, rate, stop ----

TEST(MoviePlayer, LoopsRestartAtFrameZeroAndTheEndIsReportedOnce)
{
    ClockedMovie movie(Movie(Recipe(202, 100, 10, false)));
    ASSERT_TRUE(movie.player);
    MoviePlayer* player = movie.player.get();
    player->Play(1);  // two passes of 400 ms
    int ended = 0;
    std::vector<int> seen;
    for (uint32_t ms = 20; ms < 1200; ms += 40) {
        const MoviePlayer::PollResult r = movie.At(ms);
        ended += r.ended ? 1 : 0;
        seen.push_back(Convert(*player).Number());
    }
    std::vector<int> want;
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < 10; ++n) want.push_back(n);
    }
    want.resize(seen.size(), 9);  // frozen on the last picture after the end
    EXPECT_EQ(seen, want);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->FrameIndex(), 9);

    // Without end: still playing after five passes.
    player->Play(-1);
    movie.clock.Set(0);
    for (uint32_t ms = 20; ms < 2000; ms += 40) EXPECT_FALSE(movie.At(ms).ended);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(Convert(*player).Number(), int((1980 % 400) / 40));
}

TEST(MoviePlayer, PauseHoldsThePictureAndTheClock)
{
    ClockedMovie movie(Movie(Recipe(202, 100, 30, false)));
    ASSERT_TRUE(movie.player);
    MoviePlayer* player = movie.player.get();
    player->Play(0);
    movie.At(3 * 40 + 20);
    ASSERT_EQ(player->FrameIndex(), 3);
    player->SetPause(true);
    EXPECT_TRUE(player->IsPaused());
    EXPECT_FALSE(movie.At(5000).newFrame);
    EXPECT_EQ(player->FrameIndex(), 3);
    EXPECT_EQ(player->MsUntilNextFrame(), -1);
    player->SetPause(false);
    movie.At(5000 + 40);  // the clock goes on from 140 ms
    EXPECT_EQ(player->FrameIndex(), 4);
    EXPECT_EQ(Convert(*player).Number(), 4);
}

TEST(MoviePlayer, RateTwoHalvesTheTimeAndOnlyARateThatTookEffectIsKept)
{
    ClockedMovie movie(Movie(Recipe(202, 100, 30, false)));
    ASSERT_TRUE(movie.player);
    MoviePlayer* player = movie.player.get();
    EXPECT_DOUBLE_EQ(player->GetRate(), 1.0);
    player->Play(0);
    movie.At(0);
    EXPECT_TRUE(player->SetRate(2.0));
    EXPECT_EQ(player->MsUntilNextFrame(), 20);  // picture 1 is 40 ms of movie away
    movie.At(210);                     // 420 ms of movie
    EXPECT_EQ(player->FrameIndex(), 10);
    EXPECT_EQ(player->MovieTimeMs(), 420);
    for (double bad : {0.0, -1.0, 5.0, double(NAN), double(INFINITY)}) {
        EXPECT_FALSE(player->SetRate(bad)) << bad;
        EXPECT_DOUBLE_EQ(player->GetRate(), 2.0);
    }
    EXPECT_TRUE(player->SetRate(0.5));
    movie.At(210 + 160);  // 80 ms more
    EXPECT_EQ(player->FrameIndex(), 12);
}

TEST(MoviePlayer, StopKeepsThePictureAndPlayStartsOverWithPauseWorking)
{
    ClockedMovie movie(Movie(Recipe(202, 100, 30, false)));
    ASSERT_TRUE(movie.player);
    MoviePlayer* player = movie.player.get();
    player->Play(0);
    movie.At(6 * 40 + 20);
    player->Stop();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(movie.At(2000).newFrame);
    EXPECT_EQ(Convert(*player).Number(), 6);
    player->SetPause(true);  // nothing while stopped
    EXPECT_FALSE(player->IsPaused());

    player->Play(0);
    EXPECT_TRUE(movie.At(2000 + 20).newFrame);
    EXPECT_EQ(Convert(*player).Number(), 0);
    player->SetPause(true);
    EXPECT_TRUE(player->IsPaused());
    movie.At(9000);
    EXPECT_EQ(player->FrameIndex(), 0);
    player->SetPause(false);
    movie.At(9000 + 80);
    EXPECT_EQ(Convert(*player).Number(), 2);
}

// ---- sound ----

TEST(MoviePlayer, SoundPitchChangesAtTheExpectedTimesAndTheClockFollowsIt)
{
    auto device = SoundDevice::CreateManual(44100, 2);
    MovieOptions options;
    options.sound = device.get();
    FakeClock unused;  // the sound is the clock: this one never moves
    options.clock = &unused;
    auto player = Open(Movie(Recipe(202, 100, 50, true)), options);  // 2 s, tone steps every 500 ms
    ASSERT_TRUE(player);
    EXPECT_TRUE(player->HasSound());
    player->Play(0);
    std::vector<int16_t> mixed;
    for (int n : {3, 12, 13, 30, 49}) {
        PullSound(*player, *device, n * 40.0 + 20.0 - double(mixed.size()) / 88.2, mixed);
        ASSERT_TRUE(player->WaitUntilCurrent(kWait));
        player->Poll();
        EXPECT_EQ(player->FrameIndex(), n) << "after " << mixed.size() / 88.2 << " ms of sound";
        EXPECT_EQ(Convert(*player).Number(), n);
    }
    for (int k = 0; k < 4; ++k) {
        const double f = moviemake::ToneFrequency(k);
        EXPECT_NEAR(Pitch(mixed, k * 500 + 40, k * 500 + 460), f, f * 0.02) << "segment " << k;
        if (k > 0) {
            const double before = moviemake::ToneFrequency(k - 1);
            EXPECT_NEAR(Pitch(mixed, k * 500 - 90, k * 500 - 30), before, before * 0.05) << "before step " << k;
            EXPECT_NEAR(Pitch(mixed, k * 500 + 30, k * 500 + 90), f, f * 0.05) << "after step " << k;
        }
    }
    // Past the end of the sound and pictures: the end once, silence after it.
    int ended = 0;
    for (int i = 0; i < 20; ++i) {
        PullSound(*player, *device, 20, mixed);
        ended += player->Poll().ended ? 1 : 0;
    }
    EXPECT_EQ(ended, 1);
    std::vector<int16_t> after(2048);
    device->Mix(after.data(), 1024);
    EXPECT_EQ(after, std::vector<int16_t>(2048, 0));
}

TEST(MoviePlayer, SoundFollowsTheVolumeAndTheRate)
{
    auto device = SoundDevice::CreateManual(44100, 2);
    MovieOptions options;
    options.sound = device.get();
    options.volume = -600;  // 10^(-0.3): about half the amplitude
    auto player = Open(Movie(Recipe(202, 100, 50, true)), options);
    ASSERT_TRUE(player);
    player->Play(0);
    std::vector<int16_t> mixed;
    PullSound(*player, *device, 200, mixed);
    int peak = 0;
    for (size_t i = 2 * 4410; i < mixed.size(); ++i) peak = std::max(peak, std::abs(int(mixed[i])));
    EXPECT_NEAR(peak, 0.4 * 32767 * std::pow(10.0, -0.3), 400);

    // Twice the rate: 100 ms of output carry 200 ms of movie, an octave up.
    ASSERT_TRUE(player->SetRate(2.0));
    player->SetVolume(0);
    const size_t from = mixed.size();
    PullSound(*player, *device, 100, mixed);
    ASSERT_TRUE(player->WaitUntilCurrent(kWait));
    player->Poll();
    EXPECT_EQ(player->MovieTimeMs(), 400);
    EXPECT_EQ(player->FrameIndex(), 10);
    const double base = double(from) / 88.2;
    EXPECT_NEAR(Pitch(mixed, base + 10, base + 90), 800.0, 16.0);
    EXPECT_FALSE(player->SetRate(4.4)) << "beyond the mixer's highest voice rate";

    player->SetVolume(-10000);
    std::vector<int16_t> silent;
    PullSound(*player, *device, 50, silent);
    EXPECT_EQ(silent, std::vector<int16_t>(silent.size(), 0));
}

TEST(MoviePlayer, SoundTrackIsIgnoredWithoutADevice)
{
    ClockedMovie movie(Movie(Recipe(202, 100, 20, true)));
    ASSERT_TRUE(movie.player);
    MoviePlayer* player = movie.player.get();
    EXPECT_FALSE(player->HasSound());
    player->Play(0);
    movie.At(8 * 40 + 5);
    EXPECT_EQ(Convert(*player).Number(), 8);
}

// ---- sources and bad input ----

TEST(MoviePlayer, FileRangePlaysAnEntryInsideALargerFile)
{
    const std::string dir = keva_test::MakeTempDir("movie-range");
    const std::vector<uint8_t>& entry = Movie(Recipe(202, 100, 10, false));
    std::string bytes(1000, 'x');
    bytes.append(reinterpret_cast<const char*>(entry.data()), entry.size());
    bytes.append(500, 'y');
    keva_test::WriteFileBytes(dir + "/DATA.BIN", bytes);
    // The exact range, and one that declares far more bytes than the file has.
    for (uint64_t size : {uint64_t(entry.size()), uint64_t(1) << 40}) {
        auto file = std::make_unique<platform::ReadFile>();
        ASSERT_TRUE(file->Open(dir + "/DATA.BIN"));
        ClockedMovie movie(MovieSource::FromFileRange(std::move(file), 1000, size));
        ASSERT_TRUE(movie.player);
        MoviePlayer* player = movie.player.get();
        player->Play(0);
        movie.At(9 * 40 + 10);
        EXPECT_EQ(Convert(*player).Number(), 9);
        EXPECT_TRUE(movie.At(1000).ended) << "size " << size;
    }
    EXPECT_FALSE(MovieSource::FromFileRange(nullptr, 0, 10));
}

namespace {

using keva_test::WithDeclaredSize;

// Every picture header given the forbidden coding type 0: the stream keeps its
// headers and pictures, but the decoder refuses each one.
std::vector<uint8_t> WithBadPictureTypes(std::vector<uint8_t> bytes)
{
    int patched = 0;
    for (size_t i = 0; i + 5 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0) {
            bytes[i + 5] &= uint8_t(~0x38);  // 10 bits temporal reference, then 3 bits type
            ++patched;
        }
    }
    EXPECT_GT(patched, 0);
    return bytes;
}

using keva_test::RandomBytes;

// A source that takes its time over every read (a stalled disk).
class SlowSource : public MovieSource {
public:
    explicit SlowSource(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
    uint64_t Size() const override { return mBytes.size(); }
    int64_t ReadAt(uint64_t offset, void* data, size_t size) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (offset >= mBytes.size()) return 0;
        const size_t n = std::min<size_t>(size, mBytes.size() - size_t(offset));
        std::memcpy(data, mBytes.data() + offset, n);
        return int64_t(n);
    }

private:
    std::vector<uint8_t> mBytes;
};

}  // namespace

TEST(MoviePlayer, BadInputFailsWithAClearReason)
{
    const std::vector<uint8_t>& good = Movie(Recipe(202, 100, 10, true));
    moviemake::MovieRecipe soundOnly = Recipe(202, 100, 10, true);
    soundOnly.video = false;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        MovieError want;
    } cases[] = {
        {"empty", {}, MovieError::kNoSource},
        {"random bytes", RandomBytes(64 * 1024, 7), MovieError::kNotAMovie},
        {"sound only", Movie(soundOnly), MovieError::kNoVideo},
        {"declared 4000 x 4000", WithDeclaredSize(good, 4000, 4000), MovieError::kTooLarge},
        {"no decodable picture", WithBadPictureTypes(good), MovieError::kNoFrame},
    };
    for (const Case& c : cases) {
        MovieError error = MovieError::kNone;
        EXPECT_FALSE(Open(c.bytes, MovieOptions{}, &error)) << c.what;
        EXPECT_EQ(error, c.want) << c.what << ": " << platform::MovieErrorText(error);
    }
    MovieError error = MovieError::kNone;
    EXPECT_FALSE(MoviePlayer::Open(nullptr, MovieOptions{}, &error));
    EXPECT_EQ(error, MovieError::kNoSource);

    // A source that never delivers in time: the open gives up at its bound.
    MovieOptions quick;
    quick.openTimeoutMs = 20;
    EXPECT_FALSE(MoviePlayer::Open(std::make_unique<SlowSource>(good), quick, &error));
    EXPECT_EQ(error, MovieError::kTimeout);
}

TEST(MoviePlayer, TruncatedMoviePlaysWhatItHasThenEnds)
{
    const std::vector<uint8_t>& full = Movie(Recipe(202, 100, 30, false));
    ClockedMovie movie(std::vector<uint8_t>(full.begin(), full.begin() + full.size() / 2));
    ASSERT_TRUE(movie.player);
    MoviePlayer* player = movie.player.get();
    player->Play(0);
    int ended = 0, last = -1;
    for (uint32_t ms = 20; ms < 2000; ms += 40) {
        ended += movie.At(ms).ended ? 1 : 0;
        const int n = Convert(*player).Number();
        EXPECT_GE(n, last);
        last = n;
    }
    EXPECT_EQ(ended, 1);
    EXPECT_GT(last, 3);
    EXPECT_LT(last, 29);
}

// ---- the locked write the movie's voice is fed through ----

TEST(MoviePlayer, SoundBufferWriteWrapsAndRefusesBadRanges)
{
    auto device = SoundDevice::CreateManual(44100, 2);
    auto buffer = device->CreateBuffer(platform::SoundFormat{2, 44100, 16}, 16);  // four frames
    ASSERT_TRUE(buffer);
    const int16_t data[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(buffer->Write(12, data, 12));  // frame 3, then frames 0 and 1
    void* p1;
    void* p2;
    uint32_t n1, n2;
    ASSERT_TRUE(buffer->Lock(0, 0, &p1, &n1, &p2, &n2, true));
    const int16_t* s = static_cast<const int16_t*>(p1);
    EXPECT_EQ(std::vector<int16_t>(s, s + 8), (std::vector<int16_t>{3, 4, 5, 6, 0, 0, 1, 2}));
    ASSERT_TRUE(buffer->Write(12, nullptr, 8));
    EXPECT_EQ(std::vector<int16_t>(s, s + 8), (std::vector<int16_t>{0, 0, 5, 6, 0, 0, 0, 0}));
    EXPECT_FALSE(buffer->Write(16, data, 4));  // offset past the end
    EXPECT_FALSE(buffer->Write(0, data, 20));  // more than the buffer
    EXPECT_FALSE(buffer->Write(2, data, 4));   // not on a frame
    device->LoseAllBuffers();
    EXPECT_FALSE(buffer->Write(0, data, 4));
}
