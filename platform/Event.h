#pragma once
// Manual-reset events with a wait on any of several.
//
// Every event of the process shares one lock and one condition, so a thread can
// wait on any set of events, or on a condition over several of them, without
// polling. Set and Reset may be called from any thread, the audio thread included
// (they never allocate).
#include <cstdint>
#include <functional>

namespace platform {

class Event {
public:
    // Waits without a time limit.
    static constexpr uint32_t kInfinite = 0xFFFFFFFFu;
    static constexpr int kTimeout = -1;

    explicit Event(bool initiallySet = false);
    ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // True when the event is (or becomes) set within the time.
    bool Wait(uint32_t timeoutMs);

    // Index of the lowest set event among `events`, or kTimeout.
    static int WaitAny(Event* const* events, int count, uint32_t timeoutMs);

    // Waits until `ready` answers true; it is evaluated under the events' lock each
    // time any event changes, so it may read only event states (IsSetLocked) and
    // values that change before a Set or Reset. False on timeout.
    static bool WaitUntil(const std::function<bool()>& ready, uint32_t timeoutMs);
    bool IsSetLocked() const { return mSet; }

private:
    bool mSet;
};

}  // namespace platform
