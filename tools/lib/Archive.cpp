/*
 * Packs files into one of three archive layouts and reads folders or archives back through the
 * engine's own CFileJoin. For packing, CollectFolder or CollectFiles gathers named blocks of
 * bytes, BuildArchive checks, sorts and lays them out in memory, and WriteArchive puts the image
 * on disk. ListSource and ExtractFromSource each split the host path and open a reader of their
 * own, so nothing is shared between calls. Entry names are Shift-JIS while host paths and messages
 * are UTF-8, and the conversions are made here.
 */
#include "tools/lib/Archive.h"

#include <algorithm>

#include "platform/FileIo.h"
#include "platform/Sjis.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "core/SjisText.h"

namespace keva_tools {

namespace {

void SetError(std::string* error, std::string text)
{
    // Callers that do not want the reason pass null.
    if (error) *error = std::move(text);
}

// Splits a host path into its folder (engine form, ending in '\\') and name.
void SplitHostPath(const std::string& hostPath, std::string& base, std::string& name)
{
    std::string path = hostPath;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // With trailing slashes gone, "data/BGM/" gives the base "data/" and the name "BGM". The loop
    // stops at one character, so "/" gives the base "/" and an empty name.
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        base = "";
        name = path;
    } else {
        base = platform::Utf8ToSjis(path.substr(0, slash + 1));
        name = path.substr(slash + 1);
    }
    name = platform::Utf8ToSjis(name);
}

}  // namespace

// On an unknown name the result is false and out keeps its former value.
bool ParseArchiveLayout(std::string_view text, ArchiveLayout& out)
{
    if (sjis::CompareNoCase(text, "SM2MPX10") == 0) out = ArchiveLayout::kSM2MPX10;
    else if (sjis::CompareNoCase(text, "MGCFILE") == 0) out = ArchiveLayout::kMGCFILE;
    else if (sjis::CompareNoCase(text, "FJSYS") == 0) out = ArchiveLayout::kFJSYS;
    else return false;
    return true;
}

const char* ArchiveLayoutName(ArchiveLayout layout)
{
    switch (layout) {
    case ArchiveLayout::kSM2MPX10: return "SM2MPX10";
    case ArchiveLayout::kMGCFILE: return "MGCFILE";
    case ArchiveLayout::kFJSYS: return "FJSYS";
    }
    // Reached only by a value outside the enum, since each layout returns above.
    return "";
}

// Layouts as the engine reads them (see CFileJoin::ReadHeader); the data of the
// files follows the index (and the name table), in entry order.
bool BuildArchive(ArchiveLayout layout, std::vector<ArchiveFile> files, std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    if (files.empty()) {
        SetError(error, "an archive needs at least one file");
        return false;
    }
    // SM2MPX10 names may fill their 12-byte field completely, MGCFILE names leave room for a NUL
    // in 20 bytes, and FJSYS names live in a separate table, so only the general bound applies to
    // them.
    size_t maxName = layout == ArchiveLayout::kSM2MPX10 ? 12 : layout == ArchiveLayout::kMGCFILE ? 19 : 0xFFFF;
    for (const ArchiveFile& f : files) {
        // A NUL inside a name would end it early, both in a fixed field and in the name table.
        if (f.name.empty() || f.name.size() > maxName || f.name.find('\0') != std::string::npos) {
            SetError(error, "name does not fit the layout: " + platform::SjisToUtf8(f.name));
            return false;
        }
    }
    // The list was taken by value, so sorting leaves the caller's order alone. It has to happen
    // before the name offsets are collected, because those are matched to files by index.
    std::stable_sort(files.begin(), files.end(), [](const ArchiveFile& a, const ArchiveFile& b) {
        return sjis::CompareNameNoCase(a.name, b.name) < 0;
    });
    // After sorting, equal names are neighbours, so comparing each with the one before finds them
    // all, exact duplicates included.
    for (size_t i = 1; i < files.size(); ++i) {
        if (sjis::CompareNameNoCase(files[i - 1].name, files[i].name) == 0) {
            SetError(error, "two files differ only in case: " + platform::SjisToUtf8(files[i].name));
            return false;
        }
    }

    size_t count = files.size();
    // These sizes must equal what the writes below produce: 8 + 4 + 20 = 32, 8 + 4 + 4 + 16 = 32
    // and 8 + 4 + 4 + 4 + 64 = 84 for the headers; 20, 32 and 16 for an entry. Changing a field on
    // one side only would shift the data offsets.
    size_t headerSize = layout == ArchiveLayout::kFJSYS ? 84 : 32;
    size_t entrySize = layout == ArchiveLayout::kSM2MPX10 ? 20 : layout == ArchiveLayout::kMGCFILE ? 32 : 16;
    std::vector<uint8_t> table;
    std::vector<uint32_t> nameAt;
    if (layout == ArchiveLayout::kFJSYS) {
        for (const ArchiveFile& f : files) {
            nameAt.push_back(uint32_t(table.size()));
            table.insert(table.end(), f.name.begin(), f.name.end());
            table.push_back(0);
        }
    }
    // Two FJSYS files "A.TXT" and "B.TXT" have names at 0 and 6 in a 12-byte table, so the data
    // starts at 84 + 2 * 16 + 12 = 128. The table is empty for the other layouts and adds nothing.
    uint64_t dataAt = headerSize + count * entrySize + table.size();

    ByteWriter w(out);
    switch (layout) {
    case ArchiveLayout::kSM2MPX10:
        w.Bytes("SM2MPX10", 8);
        w.U32(uint32_t(count));
        w.Zeros(20);
        break;
    case ArchiveLayout::kMGCFILE:
        w.Bytes("MGCFILE", 8);  // with its NUL
        w.Zeros(4);
        w.U32(uint32_t(count));
        w.Zeros(16);
        break;
    case ArchiveLayout::kFJSYS:
        w.Bytes("FJSYS\0\0\0", 8);
        w.Zeros(4);
        w.U32(uint32_t(table.size()));
        w.U32(uint32_t(count));
        w.Zeros(64);
        break;
    }
    uint64_t at = dataAt;
    for (size_t i = 0; i < count; ++i) {
        const ArchiveFile& f = files[i];
        // Sizes are 32-bit in each layout, but only SM2MPX10 also has 32-bit offsets. The offset
        // tested is where the file starts, not where it ends.
        if (f.data.size() > 0xFFFFFFFFu || (layout == ArchiveLayout::kSM2MPX10 && at > 0xFFFFFFFFu)) {
            SetError(error, "archive too large for the layout");
            // The header and earlier entries are already written, so they are dropped to leave no
            // partial image.
            out.clear();
            return false;
        }
        switch (layout) {
        case ArchiveLayout::kSM2MPX10:
            w.Bytes(f.name.data(), f.name.size());  // a 12-byte name fills the field without a NUL
            w.Zeros(12 - f.name.size());
            w.U32(uint32_t(at));
            w.U32(uint32_t(f.data.size()));
            break;
        case ArchiveLayout::kMGCFILE:
            w.FixedString(f.name, 20);
            w.U32(uint32_t(f.data.size()));
            w.U64(at);
            break;
        case ArchiveLayout::kFJSYS:
            w.U32(nameAt[i]);
            w.U32(uint32_t(f.data.size()));
            w.U64(at);
            break;
        }
        // Running sum without padding: the next file starts right where this one ends.
        at += f.data.size();
    }
    w.Bytes(table.data(), table.size());
    // Must follow the same order as the entry loop, or the offsets recorded there would point at
    // other files.
    for (const ArchiveFile& f : files) w.Bytes(f.data.data(), f.data.size());
    return true;
}

bool WriteArchive(const std::string& hostPath, ArchiveLayout layout, std::vector<ArchiveFile> files, std::string* error)
{
    std::vector<uint8_t> bytes;
    // The image is complete before the disk is touched, so a rejected file list leaves an existing
    // archive as it was.
    if (!BuildArchive(layout, std::move(files), bytes, error)) return false;
    if (!platform::WriteFileAtomic(hostPath, bytes.data(), bytes.size())) {
        SetError(error, "cannot write " + hostPath);
        return false;
    }
    return true;
}

bool CollectFolder(const std::string& hostDir, std::vector<ArchiveFile>& out, std::string* error)
{
    out.clear();
    std::vector<platform::DirEntry> list;
    if (!platform::ListDirectory(hostDir, list)) {
        SetError(error, "cannot list " + hostDir);
        return false;
    }
    for (const auto& d : list) {
        if (d.isDirectory) continue;
        ArchiveFile f;
        f.name = platform::Utf8ToSjis(d.name);
        // The folder is read with the name as listed; the converted one serves only as the entry
        // name.
        if (!platform::ReadWholeFile(hostDir + "/" + d.name, f.data)) {
            // Files read before the failure stay in out, so the return value decides whether the
            // list is usable.
            SetError(error, "cannot read " + d.name);
            return false;
        }
        out.push_back(std::move(f));
    }
    return true;
}

bool CollectFiles(const std::vector<std::string>& hostPaths, std::vector<ArchiveFile>& out, std::string* error)
{
    out.clear();
    for (const std::string& path : hostPaths) {
        ArchiveFile f;
        size_t slash = path.find_last_of('/');
        // Only the last component is kept, so "a/X.TXT" and "b/x.txt" both get in here and
        // BuildArchive then refuses the pair.
        f.name = platform::Utf8ToSjis(slash == std::string::npos ? path : path.substr(slash + 1));
        if (!platform::ReadWholeFile(path, f.data)) {
            SetError(error, "cannot read " + path);
            return false;
        }
        out.push_back(std::move(f));
    }
    return true;
}

bool ListSource(const std::string& hostPath, SourceListing& out, std::string* error)
{
    out = SourceListing();
    std::string base, name;
    SplitHostPath(hostPath, base, name);
    CFileJoin join;
    // The empty default extension leaves names to be looked up as given.
    if (!join.Initialize(base.c_str(), name.c_str(), "")) {
        SetError(error, "not a folder or a readable archive: " + hostPath);
        return false;
    }
    if (join.GetKind() == CFileJoin::kFolder) {
        out.kind = "folder";
        for (const std::string& n : join.ListNames()) {
            SourceListing::Item item;
            item.name = n;
            // A folder has no index to take sizes from, so each file is opened for its size. One
            // that does not open is still listed, with size 0; offsets stay 0 for folders.
            if (join.Open(n)) item.size = join.GetSize();
            join.Close();
            out.items.push_back(item);
        }
        return true;
    }
    out.kind = join.GetLayout() == CFileJoin::kSM2MPX10 ? "SM2MPX10" : join.GetLayout() == CFileJoin::kMGCFILE ? "MGCFILE"
                                                                                                             : "FJSYS";
    // Names, offsets and sizes come straight from the index, without opening the entries.
    for (const CFileJoin::Entry& e : join.GetEntries()) out.items.push_back({e.name, e.offset, e.size});
    return true;
}

bool ExtractFromSource(const std::string& hostPath, std::string_view name, std::vector<uint8_t>& out, std::string* error)
{
    out.clear();
    std::string base, sourceName;
    SplitHostPath(hostPath, base, sourceName);
    CFileJoin join;
    if (!join.Initialize(base.c_str(), sourceName.c_str(), "")) {
        SetError(error, "not a folder or a readable archive: " + hostPath);
        return false;
    }
    if (!join.Open(name)) {
        SetError(error, "not in the source: " + platform::SjisToUtf8(name));
        return false;
    }
    out.resize(join.GetSize());
    // An empty file skips the read and succeeds with an empty result; a read that comes up short
    // discards the partial bytes.
    if (!out.empty() && join.Read(out.data(), uint32_t(out.size())) != out.size()) {
        SetError(error, "short read");
        out.clear();
        return false;
    }
    return true;
}

}  // namespace keva_tools
