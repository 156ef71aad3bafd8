/*
 * Implements the waits as predicates over event flags, checked under a common mutex. Set and Reset
 * change a flag under the lock and then notify all threads, and each waiter tests its own
 * predicate again. Wait, WaitAny and WaitUntil differ only in that predicate and share WaitLocked.
 */
#include "platform/Event.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {
namespace {

std::mutex& Lock()
{
    static std::mutex m;
    return m;
}

std::condition_variable& Changed()
{
    static std::condition_variable c;
    return c;
}

// Waits on the shared condition until `ready` or the time is up.
template <typename Ready>
bool WaitLocked(std::unique_lock<std::mutex>& lock, uint32_t timeoutMs, Ready ready)
{
    if (timeoutMs == Event::kInfinite) {
        Changed().wait(lock, ready);
        return true;
    }
    // The predicate is tested before sleeping and once more at the deadline, so a timeout of 0
    // simply polls.
    return Changed().wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace

Event::Event(bool initiallySet) : mSet(initiallySet)
{
    // Touching both statics here completes their construction before the event's own, so they are
    // destroyed after an event with static storage.
    Lock();
    Changed();
}

void Event::Set()
{
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (mSet) return;
        mSet = true;
    }
    Changed().notify_all();
}

void Event::Reset()
{
    {
        std::lock_guard<std::mutex> guard(Lock());
        if (!mSet) return;
        mSet = false;
    }
    // Waiters of WaitUntil may be waiting for an event to clear.
    Changed().notify_all();
}

bool Event::IsSet() const
{
    std::lock_guard<std::mutex> guard(Lock());
    return mSet;
}

bool Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(Lock());
    return WaitLocked(lock, timeoutMs, [this] { return mSet; });
}

int Event::WaitAny(Event* const* events, int count, uint32_t timeoutMs)
{
    int found = kTimeout;
    auto anySet = [&] {
        for (int i = 0; i < count; ++i) {
            // Null entries are skipped but keep their index: {null, set, set} answers 1.
            if (events[i] && events[i]->mSet) {
                found = i;
                return true;
            }
        }
        return false;
    };
    std::unique_lock<std::mutex> lock(Lock());
    if (!WaitLocked(lock, timeoutMs, anySet)) return kTimeout;
    return found;
}

bool Event::WaitUntil(const std::function<bool()>& ready, uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(Lock());
    return WaitLocked(lock, timeoutMs, ready);
}

}  // namespace platform
