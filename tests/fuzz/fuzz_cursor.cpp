// Fuzzes the cursor decoder (.cur, .ico, .ani) and the animation steps of the
// decoded cursor.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/Cursor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::unique_ptr<platform::Cursor> cursor = platform::Cursor::FromFile(data, size);
    if (!cursor) return 0;
    const platform::CursorData& d = cursor->Data();
    if (d.frames.empty() || d.sequence.size() != d.stepMs.size()) std::abort();
    for (const platform::CursorFrame& f : d.frames) {
        if (f.width <= 0 || f.height <= 0 || f.pixels.size() != size_t(f.width) * size_t(f.height)) std::abort();
        if (f.hotX < 0 || f.hotX >= f.width || f.hotY < 0 || f.hotY >= f.height) std::abort();
    }
    for (uint32_t s : d.sequence)
        if (s >= d.frames.size()) std::abort();
    for (uint32_t t : {0u, 1u, 16u, 100u, 1000u, 65535u, 0xFFFFFFFFu})
        if (cursor->StepAt(t) >= d.sequence.size()) std::abort();
    // Shown and stepped without a display: no window-system cursor is made.
    platform::Cursor::Set(cursor.get());
    for (uint32_t now = 0; now < 2000; now += 250) platform::Cursor::Animate(now);
    platform::Cursor::Set(nullptr);
    return 0;
}
