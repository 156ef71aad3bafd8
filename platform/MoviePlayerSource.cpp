// The byte sources of the movie player and its error texts.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/FileIo.h"
#include "platform/MoviePlayer.h"

namespace platform {

namespace {

class MemorySource : public MovieSource {
public:
    // The source takes over the buffer; size has to be the number of bytes it really holds, as
    // ReadAt limits itself by that alone.
    MemorySource(std::unique_ptr<uint8_t[]> bytes, size_t size) : mBytes(std::move(bytes)), mSize(size) {}
    uint64_t Size() const override { return mSize; }
    int64_t ReadAt(uint64_t offset, void* data, size_t size) override
    {
        // A read at or past the end gives 0, the end of the data. The test also keeps the
        // subtraction below from wrapping.
        if (offset >= mSize) return 0;
        // A read that crosses the end is shortened: with 100 bytes held, asking for 64 at offset
        // 90 gives 10.
        const size_t n = size_t(std::min<uint64_t>(size, mSize - offset));
        std::memcpy(data, mBytes.get() + offset, n);
        return int64_t(n);
    }

private:
    std::unique_ptr<uint8_t[]> mBytes;
    size_t mSize;
};

class FileRangeSource : public MovieSource {
public:
    FileRangeSource(std::unique_ptr<ReadFile> file, uint64_t base, uint64_t size)
        : mFile(std::move(file)), mBase(base), mSize(size)
    {
    }
    uint64_t Size() const override { return mSize; }
    int64_t ReadAt(uint64_t offset, void* data, size_t size) override
    {
        if (offset >= mSize) return 0;
        const size_t n = size_t(std::min<uint64_t>(size, mSize - offset));
        // Positions go to the file as signed 64-bit numbers. Comparing by subtraction avoids an
        // overflowing sum, so a base too close to INT64_MAX for this offset gives -1.
        if (mBase > uint64_t(INT64_MAX) - offset) return -1;
        return mFile->ReadAt(int64_t(mBase + offset), data, n);
    }

private:
    std::unique_ptr<ReadFile> mFile;
    uint64_t mBase;
    uint64_t mSize;
};

}  // namespace

std::unique_ptr<MovieSource> MovieSource::FromMemory(std::unique_ptr<uint8_t[]> bytes, size_t size)
{
    // No buffer makes an empty source, whatever size was passed: ReadAt then returns before it
    // touches the null pointer.
    if (!bytes) size = 0;
    // Without memory for the object the result is null, not an exception.
    return std::unique_ptr<MovieSource>(new (std::nothrow) MemorySource(std::move(bytes), size));
}

std::unique_ptr<MovieSource> MovieSource::FromFileRange(std::unique_ptr<ReadFile> file, uint64_t base, uint64_t size)
{
    if (!file || !file->IsOpen()) return nullptr;
    return std::unique_ptr<MovieSource>(new (std::nothrow) FileRangeSource(std::move(file), base, size));
}

const char* MovieErrorText(MovieError error)
{
    switch (error) {
    case MovieError::kNone: return "no error";
    case MovieError::kNoSource: return "no movie bytes";
    case MovieError::kNotAMovie: return "not a movie we can read";
    case MovieError::kNoVideo: return "the movie has no picture stream";
    case MovieError::kUnsupported: return "the movie's picture codec is not supported";
    case MovieError::kTooLarge: return "the movie's picture is too large";
    case MovieError::kNoFrame: return "the movie ended before its first picture";
    case MovieError::kTimeout: return "the movie gave no picture in time";
    case MovieError::kNoMemory: return "out of memory";
    }
    // Reached only by a value outside the cases above. With no default label, compilers can warn
    // when a new error has no text.
    return "unknown movie error";
}

}  // namespace platform
