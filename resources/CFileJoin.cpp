/*
 * Finds a data source on the host, indexes it when it is an archive, and serves reads from it by
 * name. Initialize settles mnKind and the later calls branch on it: for a folder mFile is the
 * loose file opened last, for an archive it is the archive itself, kept open from ReadHeader until
 * Release. Open turns a name into mnPosition, and Read continues from there. The *Multi calls work
 * with a numeric key and leave mFile, mnPosition and mnOpenIndex alone, so a stream can be set up
 * while another file is being read.
 */
#include "resources/CFileJoin.h"

#include <new>

#include "platform/Sjis.h"
#include "platform/ByteStream.h"
#include "core/SjisText.h"
#include "core/Trace.h"

namespace {

constexpr size_t kMaxExtension = 5;     // ".MGD" and the like, dot included
constexpr size_t kExtensionScan = 260;  // the "." is looked for in this many bytes
constexpr size_t kMaxFolderStreams = 32;

// Host folder of an engine base path ("" means the current folder).
std::string HostFolder(const char* base)
{
    std::string host = platform::EnginePathToHost(base ? base : "");
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    // The loop above stops at one character, so a root of "/" survives; only an empty path becomes
    // ".".
    return host.empty() ? std::string(".") : host;
}

// Splits an engine name at '/' and '\\' (never inside a double-byte character).
std::vector<std::string_view> SplitComponents(std::string_view name)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (size_t i = 0; i < name.size();) {
        // Stepping by whole characters matters because the second byte of a Shift-JIS character
        // can be 0x5C, the same value as '\\'. Testing single bytes would cut such a character in
        // two.
        size_t n = sjis::CharLength(name, i);
        if (n == 1 && (name[i] == '/' || name[i] == '\\')) {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
        i += n;
    }
    // The tail is pushed even when empty, so "A/" gives "A" and "". FolderFilePath skips the empty
    // parts.
    parts.push_back(name.substr(start));
    return parts;
}

}  // namespace

CFileJoin::CFileJoin() = default;

CFileJoin::~CFileJoin() { Release(); }

// Returns to the unusable state and drops the index and all folder streams. mnNextStreamKey is
// deliberately not among the fields reset: numbering goes on, so a folder key handed out earlier
// does not match the first stream opened after the next Initialize.
void CFileJoin::Release()
{
    TRACE("CFileJoin::Release");
    mFile.Close();
    mEntries.clear();
    mEntries.shrink_to_fit();
    mStreams.clear();
    mnBeginOffset = 0;
    mnPosition = 0;
    mnCount = 0;
    mnOpenIndex = -1;
    mnKind = kUnusable;
    mnLayout = kNoLayout;
    mbOpen = 0;
    mbSorted = false;
}

bool CFileJoin::IsSafeName(std::string_view name)
{
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    if (name[0] == '/' || name[0] == '\\') return false;
    unsigned char c0 = static_cast<unsigned char>(name[0]);
    if (name.size() >= 2 && name[1] == ':' && ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z'))) return false;
    // No component may be "..".
    size_t start = 0;
    // The loop runs one step past the last byte so that the end counts as a delimiter and the last
    // component is tested too. "A/.." is refused at i = 4 with start = 2, while "A/..B" passes
    // because its last component is three bytes long.
    for (size_t i = 0; i <= name.size();) {
        bool delimiter = i == name.size() || (sjis::CharLength(name, i) == 1 && (name[i] == '/' || name[i] == '\\'));
        if (delimiter) {
            if (i - start == 2 && name[start] == '.' && name[start + 1] == '.') return false;
            start = i + 1;
            ++i;
        } else {
            i += sjis::CharLength(name, i);
        }
    }
    return true;
}

bool CFileJoin::Initialize(const char* base, const char* name, const char* extension)
{
    TRACE("CFileJoin::Initialize");
    Release();
    if (!name || !*name || !IsSafeName(name)) return false;
    std::string folder = HostFolder(base);
    mHostPath = platform::FindFileNoCase(folder, platform::SjisToUtf8(name));
    if (extension && *extension) {
        mExtension = extension;
        // The limit counts the dot: ".ABCDEF" is kept as ".ABCD".
        if (mExtension.size() > kMaxExtension) mExtension.resize(kMaxExtension);
    }
    bool ok = FindJoin();
    mbOpen = 0;
    return ok;
}

// Decides what mHostPath is. An empty path means the lookup in Initialize found nothing; a
// directory needs no index; anything else must pass ReadHeader in full to become an archive.
bool CFileJoin::FindJoin()
{
    TRACE("CFileJoin::FindJoin");
    if (mHostPath.empty()) {
        mnKind = kUnusable;
        return false;
    }
    if (platform::IsDirectory(mHostPath)) {
        mnKind = kFolder;
        mnBeginOffset = 0;
        return true;
    }
    if (!ReadHeader()) {
        mnKind = kUnusable;
        return false;
    }
    mnKind = kArchive;
    return true;
}

CFileJoin::Layout CFileJoin::LayoutOfMagic(const uint8_t* head, size_t size)
{
    // Compared as text over at most 8 bytes, stopping after a NUL both share;
    // in this order.
    static const struct {
        const char* magic;
        // For "FJSYS" and "MGCFILE" the length takes in the literal's own terminator, so a longer
        // word with the same beginning does not match. "SM2MPX10" fills all 8 bytes and has no NUL
        // to compare.
        size_t length;  // bytes compared, the shared NUL included
        Layout layout;
    } kMagics[] = {{"FJSYS", 6, kFJSYS}, {"SM2MPX10", 8, kSM2MPX10}, {"MGCFILE", 8, kMGCFILE}};
    if (size < 8) return kNoLayout;
    for (const auto& m : kMagics) {
        bool same = true;
        for (size_t i = 0; i < m.length && same; ++i) same = head[i] == static_cast<uint8_t>(m.magic[i]);
        if (same) return m.layout;
    }
    return kNoLayout;
}

CFileJoin::Layout CFileJoin::GetFileVersion()
{
    TRACE("CFileJoin::GetFileVersion");
    uint8_t head[8];
    if (mFile.ReadAt(0, head, sizeof head) != int64_t(sizeof head)) return kNoLayout;
    return LayoutOfMagic(head, sizeof head);
}

// Archive indexes (little-endian; offsets from the start of the file).
//
// "SM2MPX10"                          "MGCFILE"
//  0  8  magic, no terminator          0  8  "MGCFILE\0"
//  8  4  u32 entry count               8  4  not read
// 12 20  not read                     12  4  u32 entry count
// 32     entries of 20 bytes:         16 16  not read
//         0 12 name, NUL-padded       32     entries of 32 bytes:
//              (12 characters: no NUL)        0 20 name, NUL-terminated
//        12  4 u32 data offset                20  4 u32 data size
//        16  4 u32 data size                  24  8 u64 data offset
//
// "FJSYS"
//  0  8  "FJSYS\0" and two bytes not compared
//  8  4  not read
// 12  4  u32 name-table size
// 16  4  u32 entry count
// 20 64  not read
// 84     entries of 16 bytes: 0 4 u32 name offset in the table, 4 4 u32 data size, 8 8 u64 data offset
// 84 + 16 × count: the name table, NUL-terminated names
//
// Every count, offset and name is checked against the file: an entry whose data
// lies beyond the end, a name offset outside the table or a name without its
// NUL makes the archive unusable.
bool CFileJoin::ReadHeader()
{
    TRACE("CFileJoin::ReadHeader");
    // Each failure after this point leaves no partial index behind and closes the archive.
    // FindJoin then sets mnKind to kUnusable.
    auto fail = [this] {
        mEntries.clear();
        mnCount = 0;
        mnLayout = kNoLayout;
        mFile.Close();
        return false;
    };
    if (!mFile.Open(mHostPath)) return fail();
    int64_t fileSize = mFile.Size();
    mnLayout = GetFileVersion();
    if (mnLayout == kNoLayout || fileSize < 0) return fail();

    size_t headerSize = mnLayout == kFJSYS ? 84 : 32;
    size_t entrySize = mnLayout == kSM2MPX10 ? 20 : mnLayout == kMGCFILE ? 32 : 16;
    // Sized for the largest header, the 84 bytes of FJSYS; the other two layouts fill only the
    // first 32.
    uint8_t header[84];
    if (mFile.ReadAt(0, header, headerSize) != int64_t(headerSize)) return fail();
    ByteReader h(header, headerSize);
    uint32_t tableSize = 0;
    int32_t count = 0;
    if (mnLayout == kSM2MPX10) {
        h.Seek(8);
        count = h.I32();
    } else if (mnLayout == kMGCFILE) {
        h.Seek(12);
        count = h.I32();
    } else {
        h.Seek(12);
        // The two reads must stay in this order, since the reader moves on from offset 12 to the
        // count at 16.
        tableSize = h.U32();
        count = h.I32();
    }
    if (count <= 0) return fail();
    // Widened before multiplying: a positive 32-bit count times at most 32 stays far below the
    // 64-bit limit. For FJSYS with 2 entries and a 30-byte table, indexBytes is 32 and need is 84
    // + 32 + 30 = 146.
    uint64_t indexBytes = uint64_t(count) * entrySize;
    uint64_t need = headerSize + indexBytes + tableSize;
    // Checked before the vector is allocated, so a damaged count cannot ask for more memory than
    // the file has bytes.
    if (need > uint64_t(fileSize)) return fail();

    std::vector<uint8_t> index(size_t(indexBytes + tableSize));
    if (mFile.ReadAt(int64_t(headerSize), index.data(), index.size()) != int64_t(index.size())) return fail();

    mEntries.resize(size_t(count));
    // The reader covers the entries only. The FJSYS name table follows them in the same buffer and
    // is reached through table, which points into index and is valid only as long as that vector.
    ByteReader r(index.data(), size_t(indexBytes));
    const char* table = reinterpret_cast<const char*>(index.data() + indexBytes);
    for (Entry& e : mEntries) {
        if (mnLayout == kSM2MPX10) {
            e.name = r.FixedString(12);
            e.offset = r.U32();
            e.size = r.U32();
        } else if (mnLayout == kMGCFILE) {
            e.name = r.FixedString(20);
            e.size = r.U32();
            e.offset = r.U64();
        } else {
            uint32_t nameAt = r.U32();
            e.size = r.U32();
            e.offset = r.U64();
            // Keeps the length passed to FixedLength above zero. With an empty table every name
            // offset fails here.
            if (nameAt >= tableSize) return fail();
            size_t len = FixedLength(table + nameAt, tableSize - nameAt);
            // In a 10-byte table, a name at 6 with no NUL gives len = 4, and 6 + 4 reaches the
            // end, so it is refused.
            if (nameAt + len >= tableSize) return fail();  // no NUL before the table ends
            e.name.assign(table + nameAt, len);
        }
        // Subtracting after the first test avoids overflow in offset + size, as offset is a full
        // 64-bit value from the file. In a 1000-byte file, offset 900 allows a size of 100 but not
        // 101.
        if (e.offset > uint64_t(fileSize) || e.size > uint64_t(fileSize) - e.offset) return fail();
    }
    if (r.Failed()) return fail();
    mnCount = count;
    // Sorted in the lookup's own order, bisection alone is exact.
    mbSorted = true;
    // The comparison is strict, so two names equal apart from case also mark the index as
    // unsorted.
    for (size_t i = 1; i < mEntries.size() && mbSorted; ++i)
        mbSorted = sjis::CompareNameNoCase(mEntries[i - 1].name, mEntries[i].name) < 0;
    return true;
}

std::string CFileJoin::WithExtension(std::string_view name) const
{
    // A byte search is enough here, since 0x2E is never the second byte of a Shift-JIS character.
    // With the default ".MGD", "BG01" becomes "BG01.MGD" and "BG01.MSK" stays as it is.
    std::string_view head = name.substr(0, name.size() < kExtensionScan ? name.size() : kExtensionScan);
    std::string full(name);
    if (head.find('.') == std::string_view::npos) full += mExtension;
    return full;
}

// Descends one component at a time, so every folder level gets the case-insensitive match and not
// just the file name. Empty parts are skipped, which makes "A//B" equal to "A/B"; the first part
// not found ends the walk.
std::string CFileJoin::FolderFilePath(std::string_view name) const
{
    std::string path = mHostPath;
    for (std::string_view part : SplitComponents(name)) {
        if (part.empty()) continue;
        path = platform::FindFileNoCase(path, platform::SjisToUtf8(part));
        if (path.empty()) return "";
    }
    return path;
}

// Returns the entry's index or -1. With 5 entries the bisection tries index 2 first, then 0 or 3.
// With forStream set, the result is only returned and the currently open entry keeps its index and
// offset.
int32_t CFileJoin::FileSearch(std::string_view name, bool forStream)
{
    TRACE("CFileJoin::FileSearch");
    int32_t found = -1;
    int32_t low = 0, high = mnCount - 1;
    while (low <= high) {
        int32_t mid = low + (high - low) / 2;
        int c = sjis::CompareNameNoCase(name, mEntries[size_t(mid)].name);
        if (c < 0) {
            high = mid - 1;
        } else if (c > 0) {
            low = mid + 1;
        } else {
            found = mid;
            break;
        }
    }
    // An archive sorted by another collation: confirm the miss.
    for (int32_t i = 0; found < 0 && !mbSorted && i < mnCount; ++i)
        if (sjis::CompareNameNoCase(name, mEntries[size_t(i)].name) == 0) found = i;
    if (found >= 0 && !forStream) {
        mnOpenIndex = found;
        mnBeginOffset = mEntries[size_t(found)].offset;
    }
    return found;
}

bool CFileJoin::SeekEntry(uint64_t offset)
{
    TRACE("CFileJoin::SeekEntry");
    mnPosition = mnBeginOffset + offset;
    return true;
}

bool CFileJoin::Open(std::string_view name)
{
    TRACE("CFileJoin::Open");
    if (mnKind == kFolder) {
        // The previous loose file is closed before the lookup, so a failed Open leaves no file
        // open in a folder source.
        mFile.Close();
        mnPosition = 0;
        std::string path = IsSafeName(name) ? FolderFilePath(WithExtension(name)) : std::string();
        if (path.empty() || !mFile.Open(path)) {
            mbOpen = 0;
            return false;
        }
    } else if (mnKind == kArchive) {
        if (!IsSafeName(name) || FileSearch(WithExtension(name), false) < 0) {
            mbOpen = 0;
            return false;
        }
        // FileSearch has just set mnBeginOffset; this moves the read position to the entry's first
        // byte.
        SeekEntry(0);
    } else {
        mbOpen = 0;
        return false;
    }
    mbOpen = 1;
    return true;
}

uint32_t CFileJoin::GetSize() const
{
    if (mnKind == kFolder) {
        int64_t size = mFile.IsOpen() ? mFile.Size() : 0;
        return size > 0 ? uint32_t(size) : 0;
    }
    if (mnKind == kArchive && mbOpen && mnOpenIndex >= 0 && mnOpenIndex < mnCount)
        return mEntries[size_t(mnOpenIndex)].size;
    return 0;
}

uint32_t CFileJoin::Read(void* buffer, uint32_t n)
{
    TRACE("CFileJoin::Read");
    // ReadAt takes a signed offset, so a position above INT64_MAX is refused before the cast.
    if (!buffer || !mFile.IsOpen() || mnPosition > uint64_t(INT64_MAX)) return 0;
    int64_t got = mFile.ReadAt(int64_t(mnPosition), buffer, n);
    if (got <= 0) return 0;
    // Advances by the bytes received, not by those requested, so the next read follows on after a
    // short one.
    mnPosition += uint64_t(got);
    return uint32_t(got);
}

void CFileJoin::Close()
{
    TRACE("CFileJoin::Close");
    if (mnKind == kFolder) mFile.Close();
    else mnOpenIndex = -1;
    mbOpen = 0;
}

const CFileJoin::FolderStream* CFileJoin::FindStream(uint32_t key) const
{
    for (const FolderStream& s : mStreams)
        if (s.key == key) return &s;
    return nullptr;
}

uint32_t CFileJoin::OpenMulti(std::string_view name)
{
    TRACE("CFileJoin::OpenMulti");
    if (!IsSafeName(name)) return 0;
    std::string full = WithExtension(name);
    // Archive keys are index + 1: entry 0 has key 1, and a miss of -1 becomes 0, the key for not
    // found.
    if (mnKind == kArchive) return uint32_t(FileSearch(full, true) + 1);
    if (mnKind != kFolder) return 0;
    std::string path = FolderFilePath(full);
    platform::ReadFile probe;
    if (path.empty() || !probe.Open(path)) return 0;
    int64_t size = probe.Size();
    FolderStream s;
    s.key = mnNextStreamKey++;
    // After the counter wraps, 0 is skipped because it means not found.
    if (mnNextStreamKey == 0) mnNextStreamKey = 1;
    s.hostPath = path;
    s.size = size > 0 ? uint32_t(size) : 0;
    mStreams.push_back(std::move(s));
    // The oldest stream is dropped when a 33rd is added, and its key then finds nothing. The new
    // entry is at the back, so it is not the one removed.
    if (mStreams.size() > kMaxFolderStreams) mStreams.pop_front();
    return mStreams.back().key;
}

std::unique_ptr<platform::ReadFile> CFileJoin::GetHandleMulti(uint32_t key)
{
    TRACE("CFileJoin::GetHandleMulti");
    std::string path;
    if (mnKind == kFolder) {
        const FolderStream* s = FindStream(key);
        if (!s) return nullptr;
        path = s->hostPath;
    } else if (mnKind == kArchive) {
        if (key == 0 || key > uint32_t(mnCount)) return nullptr;
        // The handle covers the whole archive, so the caller must add GetBeginOffsetMulti64 to its
        // positions and keep within GetSizeMulti.
        path = mHostPath;
    } else {
        return nullptr;
    }
    std::unique_ptr<platform::ReadFile> file(new (std::nothrow) platform::ReadFile);
    if (!file || !file->Open(path)) return nullptr;
    return file;
}

uint32_t CFileJoin::GetSizeMulti(uint32_t key) const
{
    if (mnKind == kFolder) {
        const FolderStream* s = FindStream(key);
        return s ? s->size : 0;
    }
    if (mnKind == kArchive && key > 0 && key <= uint32_t(mnCount)) return mEntries[key - 1].size;
    return 0;
}

uint64_t CFileJoin::GetBeginOffsetMulti64(uint32_t key) const
{
    if (mnKind == kArchive && key > 0 && key <= uint32_t(mnCount)) return mEntries[key - 1].offset;
    // Zero is also the right start for a loose file, whose handle holds nothing but that file.
    return 0;
}

std::vector<std::string> CFileJoin::ListNames() const
{
    TRACE("CFileJoin::ListNames");
    std::vector<std::string> names;
    if (mnKind == kArchive) {
        for (const Entry& e : mEntries) names.push_back(e.name);
    } else if (mnKind == kFolder) {
        std::vector<platform::DirEntry> list;
        platform::ListDirectory(mHostPath, list);
        // Converted to Shift-JIS so that both kinds of source return names in the same encoding.
        for (const auto& d : list)
            if (!d.isDirectory) names.push_back(platform::Utf8ToSjis(d.name));
    }
    return names;
}
