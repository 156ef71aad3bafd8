#pragma once
// One data source: a folder of loose files, or an archive in one of the
// layouts "SM2MPX10", "MGCFILE" and "FJSYS".
//
// Callers open one file at a time by name (the default extension is added when
// the name has no "."), ask its size and read it. Streaming readers use the
// *Multi operations, which hand out file handles of their own that never share
// the source's position.
//
// Names come from data: a name with a ".." component, an absolute name or a NUL
// byte is refused (not found). Loose files are found case-insensitively;
// archive entries by bisection in the ASCII case-insensitive order, and a miss
// is confirmed by a linear scan so archives sorted another way still work.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileIo.h"

class CFileJoin {
public:
    enum Kind : int32_t { kUnusable = 0, kFolder = 1, kArchive = 2 };
    enum Layout : int32_t { kNoLayout = 0, kSM2MPX10 = 2, kMGCFILE = 3, kFJSYS = 4 };

    // One archive entry as read from the index.
    struct Entry {
        std::string name;  // Shift-JIS, as stored
        uint64_t offset = 0;
        uint32_t size = 0;
    };

    CFileJoin();
    virtual ~CFileJoin();
    CFileJoin(const CFileJoin&) = delete;
    CFileJoin& operator=(const CFileJoin&) = delete;

    // base: the install folder (Shift-JIS engine path, may end with '\\' or be
    // empty for the current folder); name: "DATA", "MGD", ...; extension: ".DAT", ...
    bool Initialize(const char* base, const char* name, const char* extension);
    void Release();

    bool Open(std::string_view name);
    uint32_t GetSize() const;
    uint32_t Read(void* buffer, uint32_t n);
    void Close();

    // Stream key: 0 when not found.
    uint32_t OpenMulti(std::string_view name);
    // A new handle owned by the caller (null when it cannot be opened).
    std::unique_ptr<platform::ReadFile> GetHandleMulti(uint32_t key);
    uint32_t GetSizeMulti(uint32_t key) const;
    uint64_t GetBeginOffsetMulti64(uint32_t key) const;

    // Inspection (tools and tests).
    Kind GetKind() const { return mnKind; }
    Layout GetLayout() const { return mnLayout; }
    bool IsOpen() const { return mbOpen != 0; }
    const std::vector<Entry>& GetEntries() const { return mEntries; }
    // Names the source holds: archive entries in index order, or the loose files
    // of a folder (top level, sorted).
    std::vector<std::string> ListNames() const;

    // True for a name that stays inside its source.
    static bool IsSafeName(std::string_view name);
    // Magic test of the first 8 bytes of an archive: a Layout, or kNoLayout.
    static Layout LayoutOfMagic(const uint8_t* head, size_t size);

protected:
    bool FindJoin();
    bool ReadHeader();
    Layout GetFileVersion();
    int32_t FileSearch(std::string_view name, bool forStream);
    bool SeekEntry(uint64_t offset);

private:
    // The name with the default extension added when it has no ".".
    std::string WithExtension(std::string_view name) const;
    // Host path of a loose file in the folder source ("" when missing).
    std::string FolderFilePath(std::string_view name) const;

    struct FolderStream {
        uint32_t key = 0;
        std::string hostPath;
        uint32_t size = 0;
    };
    const FolderStream* FindStream(uint32_t key) const;

    platform::ReadFile mFile;       // the archive, or the open loose file
    std::vector<Entry> mEntries;    // the archive index
    uint64_t mnBeginOffset = 0;     // the open entry's start
    uint64_t mnPosition = 0;        // the handle's position (shared by all reads)
    int32_t mnCount = 0;
    int32_t mnOpenIndex = -1;
    Kind mnKind = kUnusable;
    Layout mnLayout = kNoLayout;
    std::string mHostPath;          // the folder or archive on the host
    std::string mExtension;         // default extension with its dot (at most 5 characters)
    uint8_t mbOpen = 0;
    bool mbSorted = false;          // the index is in the lookup's order (no linear confirmation needed)

    std::deque<FolderStream> mStreams;  // recent folder stream keys
    uint32_t mnNextStreamKey = 1;
};
