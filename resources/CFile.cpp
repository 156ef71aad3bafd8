/*
 * Opens, reads, writes and positions one host file through mFile. Open either opens an existing
 * file in place or, for kCreateAlways, starts a temporary file and records both paths for the
 * rename in Close. A non-empty mTargetPath is what tells Close that a commit is due, and a failure
 * in Write reaches it through mbWriteFailed.
 */
#include "resources/CFile.h"

#include "core/Trace.h"

namespace {

// Host path of an engine name, with its last component matched case-insensitively
// when a file of that name exists in some letter case.
std::string ResolveHostPath(const char* name)
{
    std::string host = platform::EnginePathToHost(name ? name : "");
    size_t slash = host.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
    // A slash at index 0 leaves dir empty, so "/a.sav" must be looked up in "/".
    if (slash == 0) dir.assign(1, '/');
    std::string leaf = slash == std::string::npos ? host : host.substr(slash + 1);
    if (leaf.empty()) return host;
    std::string found = platform::FindFileNoCase(dir, leaf);
    return found.empty() ? host : found;
}

}  // namespace

CFile::~CFile() { Close(); }

bool CFile::Open(const char* name, uint32_t access, uint32_t creation)
{
    TRACE("CFile::Open");
    Close();
    if (!name || !*name) return false;
    std::string path = ResolveHostPath(name);
    if (creation == kCreateAlways) {
        if (!(access & kGenericWrite)) return false;
        mTempPath = path + ".tmp";
        if (!mFile.Open(mTempPath, platform::HostFile::kWriteCreate)) {
            mTempPath.clear();
            return false;
        }
        mTargetPath = path;
        mbWriteFailed = false;
        return true;
    }
    platform::HostFile::Mode mode =
        (access & kGenericWrite) ? platform::HostFile::kReadWriteExisting : platform::HostFile::kReadExisting;
    return mFile.Open(path, mode);
}

bool CFile::Close()
{
    TRACE("CFile::Close");
    if (!mFile.IsOpen()) return true;
    if (mTargetPath.empty()) return mFile.Close();
    // Sync precedes the rename so the target name is not given to data still waiting to be
    // written.
    bool ok = !mbWriteFailed && mFile.Sync();
    // mFile.Close() stands left of && so that it runs even after a failure.
    ok = mFile.Close() && ok;
    if (ok) ok = platform::RenameFile(mTempPath, mTargetPath);
    if (!ok) platform::RemoveFile(mTempPath);
    mTargetPath.clear();
    mTempPath.clear();
    return ok;
}

uint32_t CFile::Read(void* buffer, uint32_t n)
{
    TRACE("CFile::Read");
    if (!buffer && n) return 0;
    // A short read counts as failure: asking for 10 bytes with 4 left returns 0, not 4.
    int64_t got = mFile.Read(buffer, n);
    return got == int64_t(n) ? n : 0;
}

uint32_t CFile::Write(const void* buffer, uint32_t n)
{
    TRACE("CFile::Write");
    if ((!buffer && n) || !mFile.Write(buffer, n)) {
        mbWriteFailed = true;
        return 0;
    }
    return n;
}

uint32_t CFile::Seek(int32_t distance, uint32_t method)
{
    TRACE("CFile::Seek");
    int64_t pos = mFile.Seek(distance, int(method));
    return pos < 0 ? 0xFFFFFFFFu : uint32_t(pos);
}

uint32_t CFile::Size()
{
    TRACE("CFile::Size");
    int64_t size = mFile.Size();
    return size < 0 ? 0xFFFFFFFFu : uint32_t(size);
}
