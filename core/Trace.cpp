/*
 * Records call names in a ring of preallocated text slots and writes them out oldest first.
 * TraceInit must run first, on the thread to be recorded; until then Trace does nothing. TraceDump
 * writes the log and then tears the ring down, while TraceDumpToFd only reads it and uses no heap.
 */
#include "core/Trace.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/FileIo.h"

namespace {

char* gTable[kTraceSlots];
bool gHaveTable = false;
// The slot the next call will overwrite, which is also the oldest entry once the ring is full; -1
// while tracing is off.
int gIndex = -1;
thread_local bool tIsTracingThread = false;

// "【実行ログ】\n" in Shift-JIS.
const char kHeader[] = "\x81\x79\x8E\xC0\x8D\x73\x83\x8D\x83\x4F\x81\x7A\n";

}  // namespace

bool TraceInit()
{
    if (gHaveTable) return false;
    for (int i = 0; i < kTraceSlots; ++i) {
        // The trailing () zero-fills the slot; the dump recognises a slot never written by its
        // empty first byte.
        gTable[i] = new (std::nothrow) char[kTraceSlotBytes]();
        if (!gTable[i]) {
            for (int j = 0; j < i; ++j) { delete[] gTable[j]; gTable[j] = nullptr; }
            return false;
        }
    }
    gHaveTable = true;
    gIndex = 0;
    tIsTracingThread = true;
    return true;
}

void Trace(const char* text)
{
    if (gIndex < 0 || !tIsTracingThread) return;
    char* slot = gTable[gIndex];
    size_t n = std::strlen(text);
    // Leaves room for the newline and the NUL, so at most 1022 bytes of a text are kept.
    if (n > kTraceSlotBytes - 2) n = kTraceSlotBytes - 2;
    std::memcpy(slot, text, n);
    slot[n] = '\n';
    slot[n + 1] = '\0';
    gIndex = (gIndex + 1) % kTraceSlots;
}

void TraceDumpToFd(int fd)
{
    if (fd < 0) return;
    platform::WriteAll(fd, kHeader, sizeof(kHeader) - 1);
    platform::WriteAll(fd, "Old\n", 4);
    if (gHaveTable && gIndex >= 0) {
        int line = 0;
        for (int k = 0; k < kTraceSlots; ++k) {
            // Starting at gIndex gives oldest first. After 300 calls gIndex is 44, and slot 44
            // holds call 45, the oldest one left.
            const char* slot = gTable[(gIndex + k) % kTraceSlots];
            if (!slot[0]) continue;
            char num[8];
            ++line;
            // "%04d:" without snprintf, so the signal path can use it.
            num[0] = char('0' + line / 1000 % 10);
            num[1] = char('0' + line / 100 % 10);
            num[2] = char('0' + line / 10 % 10);
            num[3] = char('0' + line % 10);
            num[4] = ':';
            // num has no terminating NUL, so the length is given; the slot text brings its own
            // newline.
            platform::WriteAll(fd, num, 5);
            platform::WriteAll(fd, slot, std::strlen(slot));
        }
    }
    platform::WriteAll(fd, "New\n", 4);
}

// The ring is freed even when the folder is null or the file cannot be opened, so a second dump
// has nothing to write. TraceInit may then start a new ring.
bool TraceDump(const char* folder)
{
    if (folder && gHaveTable && gIndex >= 0) {
        std::string path = std::string(folder) + "ZRLog.txt";
        int fd = platform::CreateFileForWrite(platform::EnginePathToHost(path));
        if (fd >= 0) {
            TraceDumpToFd(fd);
            platform::CloseFile(fd);
        }
    }
    if (gHaveTable) {
        for (int i = 0; i < kTraceSlots; ++i) { delete[] gTable[i]; gTable[i] = nullptr; }
    }
    gHaveTable = false;
    gIndex = -1;
    return true;
}
