#pragma once
// The trace ring: the last 256 engine calls, written into the crash log.
//
// Every engine method begins with TRACE("Class::Method"). Only the main thread
// records (the thread that called TraceInit); other threads' calls are ignored,
// so the ring needs no lock.

constexpr int kTraceSlots = 256;
constexpr int kTraceSlotBytes = 1024;

bool TraceInit();
void Trace(const char* text);
// With a folder (ending in a delimiter) and tracing on, writes folder + "ZRLog.txt".
// Always frees the ring and switches tracing off. Returns true.
bool TraceDump(const char* folder);

// The crash-log text of the current ring (what TraceDump would write).
// Used by the fatal-signal path, which must not allocate, through TraceDumpToFd.
void TraceDumpToFd(int fd);

#define TRACE(name) ::Trace(name)
