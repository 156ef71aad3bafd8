/*
 * Implements the name cutting, nested pause counting and fade clock on fields that the caller
 * owns.
 */
#include "media/PlayerSteps.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/SjisText.h"

namespace playersteps {

size_t FittingLength(const char* name, size_t max)
{
    // Looks one byte past max, so a character crossing the limit is measured whole: with max 4,
    // one single-byte and two double-byte characters give 3.
    const std::string_view s(name, strnlen(name, max + 1));
    size_t len = 0;
    while (len < s.size()) {
        const size_t next = len + sjis::CharLength(s, len);
        if (next > max) break;
        len = next;
    }
    return len;
}

void StoreName(char* field, size_t fieldSize, const char* name)
{
    std::memset(field, 0, fieldSize);
    if (name) std::memcpy(field, name, FittingLength(name, fieldSize - 1));
}

bool CountPause(int32_t& count, uint8_t& paused, bool pause)
{
    if (pause) {
        if (++count > 1) return false;
    } else {
        // Two pauses need two resumes: the count runs 1, 2, 1, 0 and only the first and last steps
        // go on.
        if (--count > 0) return false;
    }
    if ((paused != 0) == pause) return false;
    paused = pause ? 1 : 0;
    return true;
}

bool AdvanceFade(int32_t& mode, uint32_t& elapsed, uint32_t time, uint32_t ms)
{
    if (elapsed >= time) {
        const bool fadedOut = mode == 2;
        mode = 0;
        return fadedOut;
    }
    elapsed = ms < time - elapsed ? elapsed + ms : time;  // never wraps round
    return false;
}

}  // namespace playersteps
