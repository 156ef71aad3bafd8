#pragma once
// The system's millisecond clock: 32 bits, wraps after about 49.7 days, so
// callers compare with a signed difference (int32_t(now - start)).
//
// Tests install their own source (platform/Backends.h); the real one counts from process start plus
// an offset, so it also wraps in a long run.
#include <cstdint>

namespace platform {

class ClockSource {
public:
    virtual ~ClockSource() = default;
    virtual uint32_t NowMs() = 0;
    virtual void SleepMs(uint32_t ms) = 0;
};

// The time now. Main thread and others alike.
uint32_t NowMs();
// Sleeps (with a fake clock: advances it instead).
void SleepMs(uint32_t ms);
// True while a test's clock source is in force: timed waits then pass on it.
bool ClockInjected();

// A clock that moves only when told to.
class FakeClock : public ClockSource {
public:
    explicit FakeClock(uint32_t start = 0) : mNow(start) {}
    uint32_t NowMs() override { return mNow; }
    void SleepMs(uint32_t ms) override { mNow += ms; }
    void Set(uint32_t now) { mNow = now; }
    void Advance(uint32_t ms) { mNow += ms; }

private:
    uint32_t mNow;
};

// Local calendar time, for the random generator's start-up seed.
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
LocalTime GetLocalTime();
// The local calendar time of a moment given in seconds since 1970-01-01 00:00 UTC,
// by the time zone in force (the TZ setting is read again on every call). All
// zero when the moment cannot be converted.
LocalTime LocalTimeOf(int64_t unixSeconds);

}  // namespace platform
