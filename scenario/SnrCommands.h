#pragma once
// The command ids of compiled scenario files and their names, shared by the
// interpreter and the scenario assembler; both are made from the command table
// (SnrCommandTable.h).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "scenario/SnrCommandTable.h"

namespace snr {

// The id has the width of the u16 that starts each command in the stream.
struct CommandName {
    uint16_t id;
    const char* name;
};

// Command 0 is a definition row (group, row id, values), not a scenario command.
constexpr uint16_t kCmdDefine = 0;

// kCmdLPT = 1, ..., kCmdEND = 10000.
enum : uint16_t {
#define KEVA_SNR_ID(id, name) kCmd##name = id,
    KEVA_SNR_COMMANDS(KEVA_SNR_ID)
#undef KEVA_SNR_ID
};

constexpr CommandName kCommands[] = {
#define KEVA_SNR_NAME(id, name) {id, #name},
    KEVA_SNR_COMMANDS(KEVA_SNR_NAME)
#undef KEVA_SNR_NAME
};

namespace detail {
constexpr bool IdsAscend()
{
    for (size_t i = 1; i < sizeof(kCommands) / sizeof(kCommands[0]); ++i)
        if (kCommands[i - 1].id >= kCommands[i].id) return false;
    return kCommands[0].id > kCmdDefine;
}
}  // namespace detail
static_assert(detail::IdsAscend(), "command rows stay in ascending id order, above the definition row");

// Name of a command id, or null for an id without a command.
inline const char* CommandNameOf(uint16_t id)
{
    // Id 202 yields "BGMSTOP", while 11 falls in a gap and yields null.
    for (const auto& c : kCommands)
        if (c.id == id) return c.name;
    // Reached for 0 as well, so test the result before printing it.
    return nullptr;
}

// Id of a command name (upper case as in the table); false when unknown.
inline bool CommandIdOf(const char* name, uint16_t* id)
{
    // The comparison is exact: "JP" stores 3, but "jp" is not found. The name must not be null,
    // since strcmp reads it.
    for (const auto& c : kCommands)
        if (std::strcmp(c.name, name) == 0) {
            *id = c.id;
            return true;
        }
    // *id is left untouched here, so use it only after a true result.
    return false;
}

}  // namespace snr
