#pragma once
// A scratch folder of the fuzz target's own, made once per process: the
// targets that go through data sources write their input there as a file.
// .ci/fuzz names a parent folder in KEVA_FUZZ_TMP (in memory, removed after
// the stage); without it the folder is made under /dev/shm or /tmp.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/FileIo.h"

namespace fuzz_scratch {

// "<parent>/keva-fuzz-<name>-<a number that differs between processes>", without
// a trailing slash. One name per target.
inline const std::string& Folder(const char* name)
{
    static const std::string folder = [name] {
        const char* parent = std::getenv("KEVA_FUZZ_TMP");
        const std::string base = parent && *parent ? parent : platform::IsDirectory("/dev/shm") ? "/dev/shm" : "/tmp";
        const std::string dir =
            base + "/keva-fuzz-" + name + "-" + std::to_string(reinterpret_cast<uintptr_t>(&base) & 0xFFFFFF);
        platform::MakeDirectory(dir);
        return dir;
    }();
    return folder;
}

}  // namespace fuzz_scratch
