/*
 * Turns a movie's name into an opened player. OpenPlayer takes one of two routes: ReadWhole copies
 * the movie into a single memory block, while OpenRange passes on a file handle with a start
 * offset and a size. Both turn to FindLooseFile only when the DATA source does not open the name.
 * Their refusals go through Fail, which stores the reason, traces it and supplies the null result.
 */
#include "media/MovieFile.h"

#include <filesystem>
#include <new>
#include <string_view>
#include <system_error>

#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "core/Services.h"
#include "core/SjisText.h"
#include "core/Trace.h"
#include "platform/FileIo.h"
#include "platform/MoviePlayer.h"
#include "platform/Sjis.h"
#include "resources/CFileJoin.h"

namespace moviefile {

namespace {

std::string InstallFolder()
{
    // Trailing slashes go, but a lone "/" stays: trimmed to nothing, the root folder would be
    // taken for a missing path and replaced by the current directory.
    std::string host = platform::EnginePathToHost(GetInstallPath());
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    return host.empty() ? platform::CurrentDirectory() : host;
}

// True when `path` (after every link) lies inside `folder` (after every link).
bool LiesInside(const std::string& path, const std::string& folder)
{
    std::error_code e1, e2;
    const std::filesystem::path real = std::filesystem::canonical(path, e1);
    const std::filesystem::path root = std::filesystem::canonical(folder, e2);
    // canonical fails on a path that does not exist, so a missing file or folder counts as
    // outside.
    if (e1 || e2) return false;
    const std::string r = real.string(), f = root.string();
    // A matching prefix is not enough: for folder "/games/a" the path "/games/ab/m" matches 8
    // characters, but r[8] is 'b', not '/', so it is refused. The size test comes first and keeps
    // r[f.size()] in range.
    return r.size() > f.size() && r.compare(0, f.size(), f) == 0 && (f.back() == '/' || r[f.size()] == '/');
}

std::unique_ptr<uint8_t[]> NewBlock(uint64_t size)
{
    // Gives null instead of throwing when memory runs out, which ReadWhole reports as kNoMemory.
    // Both calls come after the kMaxInMemory check, so the cast to size_t loses nothing.
    return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[size_t(size)]);
}

std::unique_ptr<platform::MovieSource> Fail(Failure* why, Failure failure)
{
    if (why) *why = failure;
    Trace(FailureText(failure));
    return nullptr;
}

}  // namespace

const char* FailureText(Failure failure)
{
    switch (failure) {
    case Failure::kNone: return "no failure";
    case Failure::kBadName: return "movie: a name that may not leave its folder";
    case Failure::kNotFound: return "movie: neither in DATA nor a file in the install folder";
    case Failure::kEmpty: return "movie: an empty file";
    case Failure::kTooLarge: return "movie: too large to hold in memory";
    case Failure::kNoHandle: return "movie: DATA gives no file handle";
    case Failure::kShortRead: return "movie: the file ends before its declared size";
    case Failure::kNoMemory: return "movie: out of memory";
    }
    return "movie: unknown failure";
}

std::string FindLooseFile(const char* name)
{
    if (!name || !CFileJoin::IsSafeName(name)) return "";
    const std::string folder = InstallFolder();
    std::string path = folder;
    const std::string_view s(name);
    size_t start = 0;
    for (size_t i = 0; i <= s.size();) {
        // The end of the name counts as a delimiter, so the last part is looked up too. Stepping
        // by whole characters matters because the second byte of a Shift-JIS character can be
        // 0x5C, the code of '\\', and must not split the name.
        const bool delimiter = i == s.size() || (sjis::CharLength(s, i) == 1 && (s[i] == '/' || s[i] == '\\'));
        if (!delimiter) {
            i += sjis::CharLength(s, i);
            continue;
        }
        // Empty parts are skipped, so "a//b" is looked up like "a/b".
        if (i > start) {
            path = platform::FindFileNoCase(path, platform::SjisToUtf8(s.substr(start, i - start)));
            if (path.empty()) return "";
        }
        start = ++i;
    }
    // Links are checked on the finished path, since any part found on the way may be one. A path
    // still equal to the folder means the name had no parts.
    if (path == folder || platform::IsDirectory(path) || !LiesInside(path, folder)) return "";
    return path;
}

std::unique_ptr<platform::MovieSource> ReadWhole(const char* name, Failure* why)
{
    TRACE("moviefile::ReadWhole");
    if (why) *why = Failure::kNone;
    if (!name || !CFileJoin::IsSafeName(name)) return Fail(why, Failure::kBadName);
    std::unique_ptr<uint8_t[]> block;
    uint64_t size = 0;
    CFileJoin* data = GetServices().GetFileJoin(game::DATA);
    if (data && data->Open(name)) {
        size = data->GetSize();
        // The size is judged before anything is allocated. An entry of exactly 512 MiB still
        // passes, and that limit also keeps the uint32_t cast in the read below exact.
        const Failure bad = size == 0 ? Failure::kEmpty : size > kMaxInMemory ? Failure::kTooLarge : Failure::kNone;
        if (bad == Failure::kNone) block = NewBlock(size);
        const bool read = block && data->Read(block.get(), uint32_t(size)) == size;
        data->Close();
        // The order of these tests matters: an empty or too large entry also leaves block null and
        // would otherwise be reported as out of memory. The source is already closed here,
        // whatever the outcome.
        if (bad != Failure::kNone) return Fail(why, bad);
        if (!block) return Fail(why, Failure::kNoMemory);
        if (!read) return Fail(why, Failure::kShortRead);
    } else {
        const std::string path = FindLooseFile(name);
        platform::ReadFile file;
        if (path.empty() || !file.Open(path)) return Fail(why, Failure::kNotFound);
        const int64_t length = file.Size();
        if (length <= 0) return Fail(why, Failure::kEmpty);
        if (uint64_t(length) > kMaxInMemory) return Fail(why, Failure::kTooLarge);
        size = uint64_t(length);
        block = NewBlock(size);
        if (!block) return Fail(why, Failure::kNoMemory);
        if (file.ReadAt(0, block.get(), size_t(size)) != length) return Fail(why, Failure::kShortRead);
    }
    auto source = platform::MovieSource::FromMemory(std::move(block), size_t(size));
    // Without std::move the conditional would have to copy source, which unique_ptr forbids.
    return source ? std::move(source) : Fail(why, Failure::kNoMemory);
}

std::unique_ptr<platform::MovieSource> OpenRange(const char* name, Failure* why)
{
    TRACE("moviefile::OpenRange");
    if (why) *why = Failure::kNone;
    if (!name || !CFileJoin::IsSafeName(name)) return Fail(why, Failure::kBadName);
    std::unique_ptr<platform::ReadFile> file;
    uint64_t base = 0, size = 0;
    CFileJoin* data = GetServices().GetFileJoin(game::DATA);
    if (const uint32_t key = data ? data->OpenMulti(name) : 0) {
        // A name the source knows but cannot hand a handle for is a read error,
        // not a reason to look elsewhere.
        file = data->GetHandleMulti(key);
        if (!file) return Fail(why, Failure::kNoHandle);
        base = data->GetBeginOffsetMulti64(key);
        size = data->GetSizeMulti(key);
    } else {
        const std::string path = FindLooseFile(name);
        file = std::make_unique<platform::ReadFile>();
        if (path.empty() || !file->Open(path)) return Fail(why, Failure::kNotFound);
        const int64_t length = file->Size();
        // A negative length becomes 0 and so ends in the kEmpty check below. No upper limit
        // applies, as the movie is not loaded; base stays 0 for a loose file.
        size = length > 0 ? uint64_t(length) : 0;
    }
    if (size == 0) return Fail(why, Failure::kEmpty);
    auto source = platform::MovieSource::FromFileRange(std::move(file), base, size);
    return source ? std::move(source) : Fail(why, Failure::kNoMemory);
}

std::unique_ptr<platform::MoviePlayer> OpenPlayer(const char* name, bool inMemory,
                                                  const platform::MovieOptions& options, const char** why)
{
    TRACE("moviefile::OpenPlayer");
    Failure failure = Failure::kNone;
    std::unique_ptr<platform::MovieSource> source = inMemory ? ReadWhole(name, &failure) : OpenRange(name, &failure);
    // Unlike in the two functions above, why must not be null here. It is written only on failure.
    if (!source) {
        *why = FailureText(failure);
        return nullptr;
    }
    platform::MovieError error = platform::MovieError::kNone;
    std::unique_ptr<platform::MoviePlayer> player = platform::MoviePlayer::Open(std::move(source), options, &error);
    if (!player) {
        *why = platform::MovieErrorText(error);
        // Only the player's own error is traced here; Fail has already traced a missing source.
        Trace(*why);
    }
    return player;
}

}  // namespace moviefile
