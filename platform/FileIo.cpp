/*
 * Wraps POSIX calls for paths, folders and files, and reports system errors through return values.
 * ReadWholeFile is built on ReadFile, while WriteFileAtomic and HostFile::Write share WriteAll.
 * ReadFile and HostFile own one descriptor each, with -1 meaning closed, and release it on
 * reopening and on destruction. ReadFile takes an offset with each read, whereas HostFile works at
 * the descriptor's current position, which Read, Write and Seek move.
 */
#include "platform/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Sjis.h"

namespace platform {

// The text is decoded before the delimiters are replaced, because 0x5C can also be the second byte
// of a Shift-JIS character, as in 0x83 0x5C. In UTF-8 the bytes of a multi-byte character are 0x80
// or above, so a '\\' found there is a real one.
std::string EnginePathToHost(std::string_view enginePath)
{
    std::string utf8 = SjisToUtf8(enginePath);
    for (char& c : utf8)
        if (c == '\\') c = '/';
    return utf8;
}

std::string CurrentDirectory()
{
    char buf[4096];
    if (!::getcwd(buf, sizeof buf)) return ".";
    return buf;
}

bool FileExists(const std::string& hostPath)
{
    struct stat st;
    // stat follows symbolic links, so a link to a regular file counts; folders and devices do not.
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& hostPath)
{
    struct stat st;
    return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeDirectory(const std::string& hostPath)
{
    if (::mkdir(hostPath.c_str(), 0755) == 0) return true;
    // EEXIST is also reported when a plain file has that name, hence the second check. Parent
    // folders are not created.
    return errno == EEXIST && IsDirectory(hostPath);
}

bool RemoveFile(const std::string& hostPath) { return ::unlink(hostPath.c_str()) == 0; }

bool FileWriteTime(const std::string& hostPath, int64_t& unixNanoseconds)
{
    struct stat st;
    if (::stat(hostPath.c_str(), &st) != 0) return false;
    // One second and 500 nanoseconds give 1000000500.
    unixNanoseconds = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
    return true;
}

std::string FindFileNoCase(const std::string& hostDir, std::string_view name)
{
    // A name with a '/' would reach outside the one folder being searched.
    if (name.empty() || name.find('/') != std::string_view::npos) return "";
    std::string dir = hostDir.empty() ? "." : hostDir;
    std::string exact = dir + "/" + std::string(name);
    struct stat st;
    // The exact spelling wins without reading the folder. The match may be a folder as well as a
    // file.
    if (::stat(exact.c_str(), &st) == 0) return exact;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return "";
    std::string found;
    std::string want(name);
    while (dirent* e = ::readdir(d)) {
        // The first match in the folder's own order is taken, so when several names differ only in
        // case, which one is found is not defined.
        if (::strcasecmp(e->d_name, want.c_str()) == 0) {
            found = dir + "/" + e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

bool ReadWholeFile(const std::string& hostPath, std::vector<uint8_t>& out)
{
    out.clear();
    ReadFile f;
    if (!f.Open(hostPath)) return false;
    int64_t size = f.Size();
    if (size < 0) return false;
    out.resize(size_t(size));
    // The size is measured once. A file that shrinks in the meantime gives a short count and
    // fails; bytes appended later are not read.
    int64_t got = size ? f.ReadAt(0, out.data(), out.size()) : 0;
    if (got != size) { out.clear(); return false; }
    return true;
}

namespace {
bool (*gWriteFault)(const std::string&) = nullptr;
}  // namespace

void SetWriteFaultForTest(bool (*fails)(const std::string& hostPath)) { gWriteFault = fails; }

bool WriteFileAtomic(const std::string& hostPath, const void* data, size_t size)
{
    std::string tmp = hostPath + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // The data is flushed before the rename, so the target's name does not move to contents that
    // are still unwritten. The test hook is asked only after the write has succeeded.
    bool ok = WriteAll(fd, data, size) && !(gWriteFault && gWriteFault(hostPath)) && ::fsync(fd) == 0;
    // close stands on the left of && so that it runs even after an earlier failure; its own error
    // also fails the write.
    ok = (::close(fd) == 0) && ok;
    if (ok) ok = ::rename(tmp.c_str(), hostPath.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

int CreateFileForWrite(const std::string& hostPath)
{
    return ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

// write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on with
// the rest. After a false answer, part of the data may already be in the file.
bool WriteAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        size -= size_t(n);
    }
    return true;
}

void CloseFile(int fd)
{
    if (fd >= 0) ::close(fd);
}

ReadFile::~ReadFile() { Close(); }

bool ReadFile::Open(const std::string& hostPath)
{
    Close();
    mFd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (mFd < 0) return false;
    struct stat st;
    // A folder can be opened for reading too, so the type is checked, on the open descriptor
    // rather than by path, which could name something else by then.
    if (::fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    return true;
}

void ReadFile::Close()
{
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
}

int64_t ReadFile::Size() const
{
    struct stat st;
    if (mFd < 0 || ::fstat(mFd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

// pread leaves the descriptor's position alone, so reads do not disturb one another. A count below
// `size` means the end was reached: 4 bytes asked at offset 8 of a 10-byte file return 2, and an
// offset past the end returns 0.
int64_t ReadFile::ReadAt(int64_t offset, void* data, size_t size) const
{
    if (mFd < 0 || offset < 0) return -1;
    size_t done = 0;
    char* p = static_cast<char*>(data);
    while (done < size) {
        ssize_t n = ::pread(mFd, p + done, size - done, off_t(offset + int64_t(done)));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

}  // namespace platform

// ---- Added for the data sources and the file wrapper ----
#include <algorithm>

namespace platform {

bool ListDirectory(const std::string& hostDir, std::vector<DirEntry>& out)
{
    out.clear();
    std::string dir = hostDir.empty() ? "." : hostDir;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        DirEntry entry;
        entry.name = name;
        // The folder is put in front because the bare name would be looked up in the current
        // folder. A link to a folder counts as a folder.
        entry.isDirectory = IsDirectory(dir + "/" + name);
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    // readdir gives no useful order. The comparison is by bytes, so "B" comes before "a".
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return true;
}

bool RenameFile(const std::string& fromHostPath, const std::string& toHostPath)
{
    return ::rename(fromHostPath.c_str(), toHostPath.c_str()) == 0;
}

HostFile::~HostFile() { Close(); }

bool HostFile::Open(const std::string& hostPath, Mode mode)
{
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case kReadExisting: flags |= O_RDONLY; break;
    // Existing contents are dropped on opening. The other two modes fail when the file does not
    // exist.
    case kWriteCreate: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case kReadWriteExisting: flags |= O_RDWR; break;
    }
    mFd = ::open(hostPath.c_str(), flags, 0644);
    if (mFd < 0) return false;
    struct stat st;
    if (::fstat(mFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        return false;
    }
    return true;
}

// The descriptor is forgotten even when close reports an error, since its number may be reused and
// a second close could hit another file. Closing a closed file succeeds.
bool HostFile::Close()
{
    if (mFd < 0) return true;
    bool ok = ::close(mFd) == 0;
    mFd = -1;
    return ok;
}

// Repeats short reads until the buffer is full or the end comes. After -1 the position may already
// have moved past the bytes read before the error.
int64_t HostFile::Read(void* data, size_t size)
{
    if (mFd < 0) return -1;
    size_t done = 0;
    char* p = static_cast<char*>(data);
    while (done < size) {
        ssize_t n = ::read(mFd, p + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += size_t(n);
    }
    return int64_t(done);
}

bool HostFile::Write(const void* data, size_t size) { return mFd >= 0 && WriteAll(mFd, data, size); }

int64_t HostFile::Seek(int64_t distance, int whence)
{
    if (mFd < 0) return -1;
    // A whence other than 1 or 2 counts from the start.
    int w = whence == 1 ? SEEK_CUR : whence == 2 ? SEEK_END : SEEK_SET;
    off_t r = ::lseek(mFd, off_t(distance), w);
    return r < 0 ? -1 : int64_t(r);
}

int64_t HostFile::Size() const
{
    struct stat st;
    if (mFd < 0 || ::fstat(mFd, &st) != 0) return -1;
    return int64_t(st.st_size);
}

bool HostFile::Sync() { return mFd >= 0 && ::fsync(mFd) == 0; }

}  // namespace platform
