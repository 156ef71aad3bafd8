// The mixer in simulated time: a manual device mixed by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/Event.h"
#include "platform/SoundDevice.h"

using platform::Event;
using platform::SoundBuffer;
using platform::SoundDevice;
using platform::SoundFormat;

namespace {

// Fields are channels, frames per second and bits per sample. A mono frame is therefore 2 bytes
// and a stereo frame 4, which is the factor in the byte offsets below.
constexpr SoundFormat kMono44{1, 44100, 16};
constexpr SoundFormat kStereo44{2, 44100, 16};

// Creates a buffer of exactly the size of the samples and fills it. The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<SoundBuffer> MakeBuffer(SoundDevice& dev, const SoundFormat& f, const std::vector<int16_t>& samples)
{
    auto b = dev.CreateBuffer(f, uint32_t(samples.size() * 2));
    EXPECT_TRUE(b);
    void* p1;
    uint32_t n1;
    void* p2;
    uint32_t n2;
    // The final true asks for the whole buffer, whatever the offset and size of 0 say. The first
    // region then holds everything and the second is not used.
    EXPECT_TRUE(b->Lock(0, 0, &p1, &n1, &p2, &n2, true));
    EXPECT_EQ(n1, samples.size() * 2);
    std::memcpy(p1, samples.data(), n1);
    b->Unlock();
    return b;
}

// Starts at 1 by default, so no sample equals the silence that follows the end of a sound.
std::vector<int16_t> Ramp(int n, int start = 1)
{
    std::vector<int16_t> v(n);
    for (int i = 0; i < n; ++i) v[i] = int16_t(start + i);
    return v;
}

// Simulated time moves by exactly this many frames. The result is interleaved, so with two
// channels frame i is at 2 * i (left) and 2 * i + 1 (right).
std::vector<int16_t> Mix(SoundDevice& dev, uint32_t frames)
{
    std::vector<int16_t> out(frames * dev.GetFormat().channels);
    dev.Mix(out.data(), frames);
    return out;
}

}  // namespace

TEST(Mixer, OneShotEndsAtItsLastFrameAndReportsStopped)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto b = MakeBuffer(*dev, kMono44, Ramp(100));
    ASSERT_TRUE(b->Play(false));
    auto first = Mix(*dev, 60);
    EXPECT_EQ(b->GetStatus(), SoundBuffer::kStatusPlaying);
    // Positions are in bytes: 60 mono frames of 2 bytes.
    EXPECT_EQ(b->GetCurrentPosition(), 60u * 2);
    auto second = Mix(*dev, 60);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(first[2 * i], i + 1);
        EXPECT_EQ(first[2 * i + 1], i + 1);  // mono reaches both sides at unity
    }
    // The 40 frames left give samples 61 to 100, and the other 20 frames of this block are
    // silence.
    for (int i = 0; i < 60; ++i) EXPECT_EQ(second[2 * i], i < 40 ? 61 + i : 0) << i;
    EXPECT_EQ(b->GetStatus(), 0u);
    // Running to the end rewinds the position to 0, whereas the count of played frames keeps its
    // 100.
    EXPECT_EQ(b->GetCurrentPosition(), 0u);
    EXPECT_EQ(b->GetFramesPlayed(), 100u);
}

TEST(Mixer, OneShotEndingExactlyAtAChunkEdgeStops)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto b = MakeBuffer(*dev, kMono44, Ramp(100));
    b->Play(false);
    Mix(*dev, 100);
    // The stop must be visible right after the block that used up the last frame, with no further
    // Mix call to notice it.
    EXPECT_EQ(b->GetStatus(), 0u);
}

TEST(Mixer, LoopWrapsSampleExactly)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    std::vector<int16_t> st(2 * 100);
    // Left and right use different factors and signs, so swapped or shifted channels cannot pass.
    for (int i = 0; i < 100; ++i) {
        st[2 * i] = int16_t(i * 3);
        st[2 * i + 1] = int16_t(-i * 5);
    }
    auto b = MakeBuffer(*dev, kStereo44, st);
    b->SetCurrentPosition(90 * 4);
    b->Play(true);
    auto out = Mix(*dev, 2500);  // crosses chunk edges as well as the wrap
    for (int i = 0; i < 2500; ++i) {
        // Playback starts at frame 90, so output frame 10 is the first one after the wrap, f = 0.
        const int f = (90 + i) % 100;
        ASSERT_EQ(out[2 * i], f * 3) << i;
        ASSERT_EQ(out[2 * i + 1], -f * 5) << i;
    }
    EXPECT_EQ(b->GetStatus(), SoundBuffer::kStatusPlaying | SoundBuffer::kStatusLooping);
    EXPECT_EQ(b->GetCurrentPosition(), uint32_t((90 + 2500) % 100) * 4);
}

TEST(Mixer, NotificationsFireOncePerCrossingInOrder)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto b = MakeBuffer(*dev, kMono44, std::vector<int16_t>(400));
    Event ev[4];
    platform::SoundNotify n[4];
    // Given in reverse order: the mixer sorts them by offset.
    for (int k = 0; k < 4; ++k) n[k] = {uint32_t(((4 - k) * 100 - 1) * 2), &ev[3 - k]};
    ASSERT_TRUE(b->SetNotificationPositions(n, 4));
    b->Play(true);
    // Steps of 30 frames over two turns; record the step after which each event fired.
    std::vector<std::pair<int, int>> fired;  // (frames mixed so far, event)
    int mixed = 0;
    for (int step = 0; step < 27; ++step) {
        Mix(*dev, 30);
        mixed += 30;
        for (int k = 0; k < 4; ++k) {
            if (ev[k].IsSet()) {
                fired.push_back({mixed, k});
                // The events are manual-reset, so without this the same crossing would be recorded
                // again after every later step.
                ev[k].Reset();
            }
        }
    }
    // An event appears at the end of the step that plays its frame. Frame 99 lies in the step from
    // 90 to 120, and frame 299 is the last of the step ending at 300. On the second turn, frame
    // 400 + 99 = 499 falls in the step ending at 510.
    const std::vector<std::pair<int, int>> expected = {
        {120, 0}, {210, 1}, {300, 2}, {420, 3}, {510, 0}, {600, 1}, {720, 2}, {810, 3}};
    EXPECT_EQ(fired, expected);
    EXPECT_FALSE(b->SetNotificationPositions(n, 4));  // refused while playing
}

TEST(Mixer, NotificationAtTheLastFrameOfAOneShotFiresAsItStops)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto b = MakeBuffer(*dev, kMono44, std::vector<int16_t>(100));
    Event ev;
    platform::SoundNotify n{99 * 2, &ev};
    b->SetNotificationPositions(&n, 1);
    b->Play(false);
    Mix(*dev, 99);
    // Frames 0 to 98 have been played so far, and the notification sits on frame 99.
    EXPECT_FALSE(ev.IsSet());
    Mix(*dev, 1);
    EXPECT_TRUE(ev.IsSet());
    EXPECT_EQ(b->GetStatus(), 0u);
}

TEST(Mixer, DuplicateSharesDataWithItsOwnPositionAndGain)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto a = MakeBuffer(*dev, kMono44, std::vector<int16_t>(200, 0));
    auto d = dev->DuplicateBuffer(*a);
    ASSERT_TRUE(d);
    // Written through the original after duplicating: the duplicate sees it.
    void* p;
    uint32_t n;
    // The range does not wrap, so the pointers for the second region may be null.
    ASSERT_TRUE(a->Lock(0, 400, &p, &n, nullptr, nullptr));
    for (int i = 0; i < 200; ++i) static_cast<int16_t*>(p)[i] = int16_t(1000 + i * 10);
    a->SetCurrentPosition(50 * 2);
    a->SetVolume(0);
    // Volume is in hundredths of a decibel, so the gain is 10^(-2000 / 2000) = 0.1.
    d->SetVolume(-2000);  // gain 0.1
    a->Play(false);
    d->Play(false);
    auto out = Mix(*dev, 100);
    for (int i = 0; i < 100; ++i) {
        // The original runs 50 frames ahead at full gain. At i = 0 the sum is 1500 + 1000 * 0.1 =
        // 1600.
        const float expect = float(1000 + (50 + i) * 10) + float(1000 + i * 10) * 0.1f;
        ASSERT_NEAR(out[2 * i], expect, 1.0f) << i;
    }
    d->Stop();
    // The duplicate played 100 frames from 0, which is 200 bytes. The original went from frame 50
    // to frame 150, which is 300 bytes.
    EXPECT_EQ(d->GetCurrentPosition(), 200u);  // stop keeps the position
    EXPECT_EQ(a->GetCurrentPosition(), 300u);
    EXPECT_EQ(a->GetSize(), d->GetSize());
}

TEST(Mixer, VolumeLawAndClamp)
{
    struct Case {
        int32_t att;
        int expected;
    };
    // Gain is 10^(att / 2000). For -602 it is about 0.50003, and 20000 times that rounds to 10001.
    // At -9999 the result is 0.2, which rounds to 0.
    const Case cases[] = {{0, 20000}, {-602, 10001}, {-2000, 2000}, {-4000, 200}, {-9999, 0}, {-10000, 0}, {-20000, 0}};
    for (const Case& c : cases) {
        auto dev = SoundDevice::CreateManual(44100, 2);
        auto b = MakeBuffer(*dev, kMono44, std::vector<int16_t>(10, 20000));
        b->SetVolume(c.att);
        b->Play(false);
        auto out = Mix(*dev, 1);
        EXPECT_EQ(out[0], c.expected) << c.att;
        // Reading the volume back gives the clamped value, so -20000 is returned as -10000.
        EXPECT_EQ(b->GetVolume(), std::max(c.att, -10000));
    }
    // Sums are clamped, not wrapped.
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto hi1 = MakeBuffer(*dev, kMono44, std::vector<int16_t>(4, 30000));
    auto hi2 = MakeBuffer(*dev, kMono44, std::vector<int16_t>(4, 30000));
    auto lo = MakeBuffer(*dev, kStereo44, std::vector<int16_t>(8, -30000));
    hi1->Play(false);
    hi2->Play(false);
    auto out = Mix(*dev, 1);
    // 30000 + 30000 = 60000 is above the 16-bit range and must stop at 32767. Each buffer holds
    // four frames, so all of them still have data when one frame is mixed.
    EXPECT_EQ(out[0], 32767);
    // The loud positive buffers must stop first, or they would cancel the negative ones in the
    // next sum.
    hi1->Stop();
    hi2->Stop();
    lo->Play(false);
    auto lo2 = dev->DuplicateBuffer(*lo);
    lo2->Play(false);
    out = Mix(*dev, 1);
    EXPECT_EQ(out[1], -32768);
}

TEST(Mixer, PlayOnAPlayingBufferChangesOnlyItsLoopFlag)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto b = MakeBuffer(*dev, kMono44, Ramp(100));
    b->Play(true);
    Mix(*dev, 150);
    // 150 frames in a loop of 100 end at frame 50, byte 100.
    EXPECT_EQ(b->GetCurrentPosition(), 100u);
    b->Play(false);  // now a one-shot: it ends at its last frame
    auto out = Mix(*dev, 60);
    // The second Play did not rewind: frames 50 to 99 remain, so output frame 49 is the last ramp
    // value, 100, and silence follows.
    EXPECT_EQ(out[2 * 49], 100);
    EXPECT_EQ(out[2 * 50], 0);
    EXPECT_EQ(b->GetStatus(), 0u);
}

TEST(Mixer, ResamplingKeepsASinesFrequency)
{
    for (uint32_t rate : {8000u, 22050u, 32000u, 48000u}) {
        auto dev = SoundDevice::CreateManual(44100, 2);
        const int frames = int(rate);  // one second at the buffer's rate
        std::vector<int16_t> s(frames);
        // 441 whole periods fit into the one second of samples at each rate, so the loop point
        // makes no jump that could add a crossing.
        for (int i = 0; i < frames; ++i) s[i] = int16_t(std::lround(16000.0 * std::sin(2 * M_PI * 441.0 * i / rate)));
        auto b = MakeBuffer(*dev, SoundFormat{1, rate, 16}, s);
        b->Play(true);
        auto out = Mix(*dev, 44100);
        int crossings = 0;
        for (int i = 1; i < 44100; ++i) {
            if ((out[2 * (i - 1)] < 0) != (out[2 * i] < 0)) ++crossings;
        }
        // Two sign changes per period give 2 * 441 = 882. The tolerance of 2 covers the ends and
        // the filter.
        EXPECT_NEAR(crossings, 882, 2) << rate;
        // One second of the buffer took one second of the device.
        EXPECT_NEAR(double(b->GetFramesPlayed()), double(rate), 1.0) << rate;
    }
}

TEST(Mixer, LostBuffersRefuseUntilRestored)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto b = MakeBuffer(*dev, kMono44, Ramp(100));
    b->Play(true);
    dev->LoseAllBuffers();
    // Losing the buffer also ends playback, so neither the playing nor the looping flag remains.
    EXPECT_EQ(b->GetStatus(), SoundBuffer::kStatusBufferLost);
    void* p;
    uint32_t n;
    EXPECT_FALSE(b->Lock(0, 2, &p, &n, nullptr, nullptr));
    EXPECT_FALSE(b->Play(false));
    EXPECT_TRUE(b->Restore());
    // Restoring makes the buffer usable again but does not resume the loop.
    EXPECT_EQ(b->GetStatus(), 0u);
    ASSERT_TRUE(b->Lock(0, 2, &p, &n, nullptr, nullptr));
    // The ramp's first sample was 1, so 0 shows that the old contents are gone and must be written
    // again.
    EXPECT_EQ(*static_cast<int16_t*>(p), 0);  // the bytes were lost
}

TEST(Mixer, RefusesBadFormatsAndLockRanges)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    EXPECT_FALSE(dev->CreateBuffer(SoundFormat{3, 44100, 16}, 600));
    EXPECT_FALSE(dev->CreateBuffer(SoundFormat{1, 44100, 8}, 600));
    EXPECT_FALSE(dev->CreateBuffer(kStereo44, 6));  // not whole frames
    EXPECT_FALSE(dev->CreateBuffer(kStereo44, 0));
    auto b = dev->CreateBuffer(kStereo44, 400);
    void *p1, *p2;
    uint32_t n1, n2;
    // An offset equal to the size is already outside, and a length may not exceed the buffer.
    // Offset plus length may, as the next lock shows.
    EXPECT_FALSE(b->Lock(400, 4, &p1, &n1, &p2, &n2));
    EXPECT_FALSE(b->Lock(0, 404, &p1, &n1, &p2, &n2));
    ASSERT_TRUE(b->Lock(300, 200, &p1, &n1, &p2, &n2));  // wraps into a second region
    // 300 + 200 runs 100 bytes past the end at 400, so the lock splits into 100 bytes up to the
    // end and 100 from the start. The second pointer is the buffer's first byte, hence the
    // distance of 300.
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(n2, 100u);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 300);
    EXPECT_FALSE(b->SetCurrentPosition(400));
}

TEST(Mixer, BufferOutlivesItsDevice)
{
    auto dev = SoundDevice::CreateManual(44100, 2);
    auto b = dev->CreateBuffer(kStereo44, 400);
    dev.reset();
    // A buffer keeps working as an object after its device is gone: Play still answers true, and
    // destroying it afterwards must not touch the device.
    EXPECT_TRUE(b->Play(true));
    b.reset();
}

TEST(Event, WaitAnyGivesTheLowestSetEventAndTimesOut)
{
    Event a, b, c;
    Event* list[] = {&a, &b, &c};
    EXPECT_EQ(Event::WaitAny(list, 3, 0), Event::kTimeout);
    c.Set();
    b.Set();
    // The answer is an index into the list. Both 1 and 2 are set, and the lower one wins although
    // c was set first.
    EXPECT_EQ(Event::WaitAny(list, 3, 0), 1);
    b.Reset();
    // An infinite wait cannot hang here because c is already set.
    EXPECT_EQ(Event::WaitAny(list, 3, Event::kInfinite), 2);
    EXPECT_TRUE(c.Wait(0));  // manual reset: still set
    EXPECT_FALSE(a.Wait(1));
}

TEST(SoundDevice, OutputOpensOnTheDummyDriverOrAnswersNull)
{
    auto dev = SoundDevice::OpenOutput(44100, 2);
    if (!dev) GTEST_SKIP() << "no audio output";
    EXPECT_FALSE(dev->IsManual());
    auto b = dev->CreateBuffer(kStereo44, 4000);
    b->Play(true);
    // The buffer is destroyed while it is still playing on an open output, and before its device.
    b.reset();
    dev.reset();
}
