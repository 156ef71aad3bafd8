#pragma once
// Where the two movie players find a movie by name: the DATA source first;
// a name the DATA source does not know may be a loose file, but only one
// inside the install folder (no absolute name, no "..", nothing that leads
// out of the folder through a link).
//
// Main thread only. Every failure answers null with its reason; nothing here
// waits on anything but the file reads themselves.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {
class MoviePlayer;
class MovieSource;
struct MovieOptions;
}  // namespace platform

namespace moviefile {

enum class Failure {
    kNone,
    kBadName,    // empty, absolute, with "..", or a NUL byte
    kNotFound,   // neither in DATA nor a loose file inside the install folder
    kEmpty,      // found, but 0 bytes
    kTooLarge,   // more than kMaxInMemory bytes to hold in memory
    kNoHandle,   // the DATA source knows the name but gives no file handle
    kShortRead,  // fewer bytes could be read than the entry declares
    kNoMemory,
};
const char* FailureText(Failure failure);

// The most a movie sprite holds in memory.
constexpr uint64_t kMaxInMemory = uint64_t(512) << 20;

// The host path of `name` (Shift-JIS, '\\' or '/' between folders) as a
// regular file inside the install folder, found case-insensitively; "" when
// there is none or the name would lead outside.
std::string FindLooseFile(const char* name);

// The whole movie read into memory (the movie sprite's way).
std::unique_ptr<platform::MovieSource> ReadWhole(const char* name, Failure* why);
// A byte range read through a file handle of its own: the DATA entry's range
// of its archive (or its loose file), else the loose file from its start
// (the full-screen player's way: nothing is held in memory).
std::unique_ptr<platform::MovieSource> OpenRange(const char* name, Failure* why);

// The movie found one of those ways (whole in memory or as a range) and opened
// by a player at its start; null with the reason (a fixed text) in *why.
std::unique_ptr<platform::MoviePlayer> OpenPlayer(const char* name, bool inMemory,
                                                  const platform::MovieOptions& options, const char** why);

}  // namespace moviefile
