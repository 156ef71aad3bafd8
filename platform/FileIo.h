#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Host file access for the engine. Engine paths are Shift-JIS with '\\'
// delimiters; host paths are UTF-8 with '/'.
namespace platform {

// Shift-JIS engine path -> UTF-8 host path ('\\' becomes '/'; trail bytes are safe).
std::string EnginePathToHost(std::string_view enginePath);

// The process's current folder as a host path (no trailing '/').
std::string CurrentDirectory();

bool FileExists(const std::string& hostPath);
bool IsDirectory(const std::string& hostPath);
bool MakeDirectory(const std::string& hostPath);  // true when it exists afterwards
bool RemoveFile(const std::string& hostPath);
// A file's last write, in nanoseconds since 1970-01-01 00:00 UTC; false when it
// cannot be asked (no such file).
bool FileWriteTime(const std::string& hostPath, int64_t& unixNanoseconds);

// Finds `name` (one component, UTF-8) inside `hostDir`, first exactly, then by an
// ASCII case-insensitive comparison. Returns the full host path or "".
std::string FindFileNoCase(const std::string& hostDir, std::string_view name);

// Whole-file helpers. ReadWholeFile fails cleanly (false) on any error.
bool ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& out);
// Writes a temporary file beside the target, flushes it and renames it over the
// target, so a failed write never destroys the old file.
bool WriteFileAtomic(const std::string& hostPath, const void* data, size_t size);
// Tests make these writes fail for the paths `fails` answers true for, as a full
// disk would (the temporary file is written, then refused); null removes it.
void SetWriteFaultForTest(bool (*fails)(const std::string& hostPath));

// Raw descriptors for the crash path: async-signal-safe.
int CreateFileForWrite(const std::string& hostPath);
bool WriteAll(int fd, const void* data, size_t size);
void CloseFile(int fd);

// A read-only open file with positioned reads (data sources and streams).
class ReadFile {
public:
    ReadFile() = default;
    ~ReadFile();
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool Open(const std::string& hostPath);
    void Close();
    bool IsOpen() const { return mFd >= 0; }
    int64_t Size() const;
    // Reads up to `size` bytes at `offset`; returns the count read (0 at end, -1 on error).
    int64_t ReadAt(int64_t offset, void* data, size_t size) const;

private:
    int mFd = -1;
};

}  // namespace platform

// ---- Added for the data sources and the file wrapper ----
namespace platform {

// One entry of a folder listing.
struct DirEntry {
    std::string name;  // UTF-8, one component
    bool isDirectory = false;
};
// Lists `hostDir` (without "." and ".."), sorted by name. False when it cannot be read.
bool ListDirectory(const std::string& hostDir, std::vector<DirEntry>& out);

// Renames over an existing target (same folder: atomic).
bool RenameFile(const std::string& fromHostPath, const std::string& toHostPath);

// A file opened for reading and/or writing with a current position, for the
// engine's file wrapper. Reads and writes never touch memory beyond the buffer.
class HostFile {
public:
    enum Mode { kReadExisting, kWriteCreate, kReadWriteExisting };
    HostFile() = default;
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    bool Open(const std::string& hostPath, Mode mode);
    bool Close();  // false when closing reported an error
    bool IsOpen() const { return mFd >= 0; }
    // Count read (0 at end), -1 on error.
    int64_t Read(void* data, size_t size);
    // True when every byte was written.
    bool Write(const void* data, size_t size);
    // whence: 0 from the start, 1 from the current position, 2 from the end. Returns the new position or -1.
    int64_t Seek(int64_t distance, int whence);
    int64_t Size() const;
    bool Sync();

private:
    int mFd = -1;
};

}  // namespace platform
