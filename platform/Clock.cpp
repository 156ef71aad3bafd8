/*
 * Routes millisecond time and sleeps through one atomic pointer: an installed source answers both,
 * while null means the steady clock and a real thread sleep. The calendar functions bypass that
 * pointer and use the system's wall time and time zone, so a fake clock does not move them.
 */
#include "platform/Clock.h"

#include "platform/Backends.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include <sys/time.h>

namespace platform {

namespace {

std::atomic<ClockSource*> gSource{nullptr};

uint32_t RealNow()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so a count of 4294967296 ms reads as 0.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

uint32_t NowMs()
{
    ClockSource* s = gSource.load(std::memory_order_acquire);
    return s ? s->NowMs() : RealNow();
}

void SleepMs(uint32_t ms)
{
    ClockSource* s = gSource.load(std::memory_order_acquire);
    if (s) {
        s->SleepMs(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool ClockInjected() { return gSource.load(std::memory_order_acquire) != nullptr; }

void install::SetClockSource(ClockSource* source) { gSource.store(source, std::memory_order_release); }

LocalTime GetLocalTime()
{
    struct timeval tv {};
    ::gettimeofday(&tv, nullptr);
    LocalTime t = LocalTimeOf(tv.tv_sec);
    t.millisecond = static_cast<int>(tv.tv_usec / 1000);
    return t;
}

LocalTime LocalTimeOf(int64_t unixSeconds)
{
    LocalTime t;
    ::tzset();
    const time_t secs = static_cast<time_t>(unixSeconds);
    struct tm lt {};
    // A moment that time_t cannot hold changes in the cast and is caught here, while t is still
    // all zero.
    if (static_cast<int64_t>(secs) != unixSeconds || !::localtime_r(&secs, &lt)) return t;
    t.year = lt.tm_year + 1900;
    t.month = lt.tm_mon + 1;
    t.day = lt.tm_mday;
    t.hour = lt.tm_hour;
    t.minute = lt.tm_min;
    t.second = lt.tm_sec;
    return t;
}

}  // namespace platform
