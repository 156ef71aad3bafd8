// Data sources: the same files through a folder and the three archive layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/Archive.h"

namespace {

using keva_tools::ArchiveFile;
using keva_tools::ArchiveLayout;

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The shared files: a 12-character name, mixed case, a double-byte name whose
// trail byte is a letter, and names at both ends of the order.
std::vector<ArchiveFile> SampleFiles()
{
    // Lookups ignore case, so no two names here may differ only in ASCII case. BuildArchive
    // refuses such a pair for FJSYS.
    std::vector<ArchiveFile> files;
    files.push_back({"A.DAT", Bytes("first file")});
    files.push_back({"ABCDEFGH.MGD", Bytes("twelve-character name")});
    files.push_back({"Mixed.Ogg", Bytes("mixed case")});
    files.push_back({"START.DAT", Bytes("start script bytes")});
    files.push_back({"\x83\x41.DAT", Bytes("katakana a")});       // ア
    files.push_back({"\x83\x61.DAT", Bytes("katakana small ya")});  // ャ: trail 'a' differs only in case from 'A'
    files.push_back({"ZZZ.DAT", Bytes("last file")});
    // At 70000 bytes the size does not fit 16 bits. The pattern (3, 10, 17, ...) repeats after 256
    // bytes, so a read that starts at a wrong offset shows unless it is off by a multiple of 256.
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + 3);
    // Stays last in the list: the inspector test extracts "big.dat" and compares it with
    // files.back().
    files.push_back({"BIG.DAT", Bytes(big)});
    return files;
}

// The ways to store the same files. FileJoinSources runs once for each of them.
enum class SourceKind { kFolder, kSM2MPX10, kMGCFILE, kFJSYS };

// The text also ends up in test names, where gtest takes only letters, digits and underscores, and
// the inspector test compares it with the kind reported for an archive.
std::string KindName(SourceKind k)
{
    switch (k) {
    case SourceKind::kFolder: return "Folder";
    case SourceKind::kSM2MPX10: return "SM2MPX10";
    case SourceKind::kMGCFILE: return "MGCFILE";
    case SourceKind::kFJSYS: return "FJSYS";
    }
    return "";
}

// Makes an install folder holding the source "DATA"; returns the install folder.
std::string MakeSource(SourceKind kind, const std::vector<ArchiveFile>& files)
{
    std::string root = keva_test::MakeTempDir("filejoin-" + KindName(kind));
    // DATA is a directory here and a single archive file in the other branch. The name is the
    // same, so tests open either kind with the same Initialize call.
    if (kind == SourceKind::kFolder) {
        platform::MakeDirectory(root + "/DATA");
        for (const ArchiveFile& f : files)
            keva_test::WriteFileBytes(root + "/DATA/" + platform::EnginePathToHost(f.name),
                                      std::string(f.data.begin(), f.data.end()));
    } else {
        ArchiveLayout layout = kind == SourceKind::kSM2MPX10 ? ArchiveLayout::kSM2MPX10
                               : kind == SourceKind::kMGCFILE ? ArchiveLayout::kMGCFILE
                                                              : ArchiveLayout::kFJSYS;
        std::string error;
        EXPECT_TRUE(keva_tools::WriteArchive(root + "/DATA", layout, files, &error)) << error;
    }
    // A file beside the source that no name may reach.
    keva_test::WriteFileBytes(root + "/OUTSIDE.DAT", "outside");
    return root;
}

// Reads the whole open file in one call. GetSize gives the full size and not what is left, so call
// this straight after Open, before any other Read. An empty file is returned without a Read.
std::string ReadOpen(CFileJoin& join)
{
    std::string out(join.GetSize(), '\0');
    if (!out.empty()) {
        EXPECT_EQ(join.Read(out.data(), uint32_t(out.size())), out.size());
    }
    return out;
}

// Gives each test a fresh source of the kind under test, opened with the default extension ".DAT".
// The expected bytes stay in mFiles.
class FileJoinSources : public ::testing::TestWithParam<SourceKind> {
protected:
    void SetUp() override
    {
        mFiles = SampleFiles();
        mRoot = MakeSource(GetParam(), mFiles);
        ASSERT_TRUE(mJoin.Initialize((mRoot + "/").c_str(), "DATA", ".DAT"));
    }
    std::vector<ArchiveFile> mFiles;
    std::string mRoot;
    CFileJoin mJoin;
};

TEST_P(FileJoinSources, EveryFileGivesItsBytesAndSize)
{
    // The three layouts report the same kind, kArchive. Callers see no difference between them
    // here.
    EXPECT_EQ(mJoin.GetKind(), GetParam() == SourceKind::kFolder ? CFileJoin::kFolder : CFileJoin::kArchive);
    for (const ArchiveFile& f : mFiles) {
        SCOPED_TRACE(f.name);
        ASSERT_TRUE(mJoin.Open(f.name));
        EXPECT_EQ(mJoin.GetSize(), f.data.size());
        EXPECT_EQ(ReadOpen(mJoin), std::string(f.data.begin(), f.data.end()));
        mJoin.Close();
        // Close drops the size as well, so a stale size cannot be taken for that of the next file.
        EXPECT_EQ(mJoin.GetSize(), 0u);
    }
}

// Runs one table of names against folder and archives alike: a name must be found or refused the
// same way whichever source holds it. Open and OpenMulti have to agree on each row.
TEST_P(FileJoinSources, LookupRules)
{
    struct Case {
        const char* name;
        const char* expect;  // null: not found
    } cases[] = {
        {"a.dat", "first file"},                     // case differs
        {"abcdefgh.mgd", "twelve-character name"},   // 12 characters, case differs
        {"MIXED.OGG", "mixed case"},
        {"START", "start script bytes"},             // default extension added
        {"start", "start script bytes"},
        {"\x83\x41.dat", "katakana a"},
        {"\x83\x61.DAT", "katakana small ya"},        // not confused with ア
        {"0.DAT", nullptr},                          // before the first entry
        {"ZZZZ.DAT", nullptr},                       // after the last entry
        {"\xFC\xFC.DAT", nullptr},
        {"ABCDEFGH.MGDX", nullptr},                  // longer than the 12-byte field
        {"A", "first file"},
        {"MIXED", nullptr},                          // gets ".DAT"
        {"..\\OUTSIDE.DAT", nullptr},                // leaves the source
        {"../OUTSIDE.DAT", nullptr},
        {"X\\..\\..\\OUTSIDE.DAT", nullptr},
        {"\\OUTSIDE.DAT", nullptr},
        {"/etc/passwd", nullptr},
        {"C:\\OUTSIDE.DAT", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool found = mJoin.Open(c.name);
        EXPECT_EQ(found, c.expect != nullptr);
        // The source is reused from row to row, so a refused name must also close the file a
        // previous row left open.
        EXPECT_EQ(mJoin.IsOpen(), found);
        if (found) {
            EXPECT_EQ(ReadOpen(mJoin), c.expect);
        }
        EXPECT_EQ(mJoin.OpenMulti(c.name) != 0, c.expect != nullptr);
    }
    // A NUL inside the name is refused even when the part before it exists.
    EXPECT_FALSE(mJoin.Open(std::string_view("A.DAT\0X", 7)));
    EXPECT_EQ(mJoin.OpenMulti(std::string_view("A.DAT\0X", 7)), 0u);
}

// A source has one current file and one position. Opening another file replaces both, and reading
// starts at the beginning of the new one.
TEST_P(FileJoinSources, SecondOpenMovesTheSharedPosition)
{
    ASSERT_TRUE(mJoin.Open("A.DAT"));
    char buf[5] = {};
    ASSERT_EQ(mJoin.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "first");
    ASSERT_TRUE(mJoin.Open("ZZZ.DAT"));
    ASSERT_EQ(mJoin.Read(buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "last ");  // not " file" of the first entry
    // A failed open leaves nothing open.
    EXPECT_FALSE(mJoin.Open("MISSING.DAT"));
    EXPECT_FALSE(mJoin.IsOpen());
    EXPECT_EQ(mJoin.GetSize(), 0u);
}

// OpenMulti returns a key, with 0 for failure. The key leads to a size, a start offset and a
// handle, and reading through them must not disturb the file opened with Open.
TEST_P(FileJoinSources, StreamsHaveHandlesOfTheirOwn)
{
    ASSERT_TRUE(mJoin.Open("A.DAT"));
    for (const ArchiveFile& f : mFiles) {
        SCOPED_TRACE(f.name);
        uint32_t key = mJoin.OpenMulti(f.name);
        ASSERT_NE(key, 0u);
        EXPECT_EQ(mJoin.GetSizeMulti(key), f.data.size());
        uint64_t begin = mJoin.GetBeginOffsetMulti64(key);
        // A loose file begins at its own byte 0. In an archive the offset counts from the start of
        // the archive, so a reader has to add it to each position.
        if (GetParam() == SourceKind::kFolder) {
            EXPECT_EQ(begin, 0u);
        }
        auto handle = mJoin.GetHandleMulti(key);
        ASSERT_TRUE(handle);
        std::string got(f.data.size(), '\0');
        // ReadAt is given the position with the call, so reading needs no seek that others could
        // notice.
        ASSERT_EQ(handle->ReadAt(int64_t(begin), got.data(), got.size()), int64_t(got.size()));
        EXPECT_EQ(got, std::string(f.data.begin(), f.data.end()));
    }
    // The source's own file and position are untouched.
    char buf[10] = {};
    // A.DAT was opened before the loop and not read yet. Ten bytes from its beginning show that
    // the streams moved nothing.
    ASSERT_EQ(mJoin.Read(buf, 10), 10u);
    EXPECT_EQ(std::string(buf, 10), "first file");
    EXPECT_EQ(mJoin.OpenMulti("MISSING.DAT"), 0u);
    // Key 0 and a key that was never handed out give size 0 or an empty handle, so a failed
    // OpenMulti can be passed on.
    EXPECT_EQ(mJoin.GetSizeMulti(0), 0u);
    EXPECT_FALSE(mJoin.GetHandleMulti(0));
    EXPECT_FALSE(mJoin.GetHandleMulti(100000));
}

// The last argument names the runs, as in AllKinds/FileJoinSources.LookupRules/MGCFILE, so a
// failure tells which source it came from.
INSTANTIATE_TEST_SUITE_P(AllKinds, FileJoinSources,
                         ::testing::Values(SourceKind::kFolder, SourceKind::kSM2MPX10, SourceKind::kMGCFILE,
                                           SourceKind::kFJSYS),
                         [](const auto& info) { return KindName(info.param); });

TEST(FileJoin, MgcfileStreamOffsetIsByte24OfItsEntry)
{
    auto files = SampleFiles();
    std::string root = MakeSource(SourceKind::kMGCFILE, files);
    std::string archive = keva_test::ReadFileBytes(root + "/DATA");
    CFileJoin join;
    ASSERT_TRUE(join.Initialize((root + "/").c_str(), "DATA", ".DAT"));
    for (const ArchiveFile& f : files) {
        uint32_t key = join.OpenMulti(f.name);
        ASSERT_NE(key, 0u);
        // Keys count from 1 in index order. The header takes 32 bytes and each entry 32, so key 3
        // is the entry at 32 + 32 * 2 = 96. Within an entry the name has 20 bytes, the size is at
        // 20 and the 64-bit offset at 24.
        size_t entry = 32 + 32 * size_t(key - 1);
        ByteReader r(archive.data(), archive.size());
        r.Seek(entry);
        EXPECT_EQ(r.FixedString(20), f.name);
        r.Seek(entry + 20);
        EXPECT_EQ(r.U32(), f.data.size());
        r.Seek(entry + 24);
        EXPECT_EQ(join.GetBeginOffsetMulti64(key), r.U64());
    }
}

TEST(FileJoin, SourceNameAndLooseFilesAreFoundCaseInsensitively)
{
    std::string root = keva_test::MakeTempDir("filejoin-case");
    platform::MakeDirectory(root + "/data");
    platform::MakeDirectory(root + "/data/Sub");
    keva_test::WriteFileBytes(root + "/data/Sub/File.Ogg", "nested");
    CFileJoin join;
    // The folder on disk is "data" and the install path ends in a backslash. Both must be resolved
    // before any file can be opened.
    ASSERT_TRUE(join.Initialize((root + "\\").c_str(), "DATA", ".OGG"));
    EXPECT_EQ(join.GetKind(), CFileJoin::kFolder);
    // Case, separator and the missing extension are settled together: this reaches Sub/File.Ogg.
    ASSERT_TRUE(join.Open("SUB\\FILE"));
    EXPECT_EQ(ReadOpen(join), "nested");
    ASSERT_TRUE(join.Open("sub/file.ogg"));
    // The path would end inside the source again, but a ".." part is refused wherever it leads.
    EXPECT_FALSE(join.Open("SUB\\..\\SUB\\FILE"));
}

TEST(FileJoin, ArchiveSortedAnotherWayStillFindsEveryEntry)
{
    // Entries in descending order: bisection misses, the linear scan finds them.
    std::vector<uint8_t> bytes;
    // The archive is written by hand to fix the order of its entries. The header is 8 bytes of
    // magic, 4 of count and 20 of zeros, 32 in all. An entry is a 12-byte name, the offset and the
    // size, 20 in all.
    ByteWriter w(bytes);
    const char* names[] = {"ZED.DAT", "MID.DAT", "ALPHA.DAT"};
    w.Bytes("SM2MPX10", 8);
    w.U32(3);
    w.Zeros(20);
    // The data starts after the header and three entries, at 92. Each file holds its own name, so
    // ZED.DAT is at 92, MID.DAT at 99 and ALPHA.DAT at 106.
    uint32_t at = 32 + 3 * 20;
    for (const char* n : names) {
        w.FixedString(n, 12);
        w.U32(at);
        w.U32(uint32_t(std::strlen(n)));
        at += uint32_t(std::strlen(n));
    }
    for (const char* n : names) w.Bytes(n, std::strlen(n));
    std::string root = keva_test::MakeTempDir("filejoin-unsorted");
    keva_test::WriteFileBytes(root + "/DATA", std::string(bytes.begin(), bytes.end()));
    CFileJoin join;
    ASSERT_TRUE(join.Initialize((root + "/").c_str(), "DATA", ".DAT"));
    for (const char* n : names) {
        ASSERT_TRUE(join.Open(n)) << n;
        EXPECT_EQ(ReadOpen(join), n);
    }
    // The scan must also end with "not found" for a name no entry has.
    EXPECT_FALSE(join.Open("NONE.DAT"));
}

// ---- Bad archives: Initialize fails cleanly ----

struct BadArchive {
    // Shown in the trace together with the layout, so two layouts may share a text such as "index
    // cut".
    const char* what;
    ArchiveLayout layout;
    // Changes the good archive's bytes.
    void (*spoil)(std::vector<uint8_t>&);
};

// Overwrites four bytes in place, lowest byte first: 0x10000 becomes 00 00 01 00. The buffer must
// already reach to at + 4, as it is not grown.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Every case spoils one thing in a good archive of the 8 sample files, at offsets fixed by the
// layout. SM2MPX10 has its count at 8 and 20-byte entries from 32, with the data offset at +12.
// MGCFILE has its count at 12 and 32-byte entries from 32, with the size at +20. FJSYS has the
// name table's size at 12, the count at 16 and 16-byte entries from 84. Its name table starts at
// 84 + 16 * 8 = 212, and a 1 at +12 of an entry sets the high half of the 64-bit offset, which
// adds 4 GiB.
const BadArchive kBadArchives[] = {
    {"only the magic", ArchiveLayout::kSM2MPX10, [](auto& b) { b.resize(8); }},
    {"short magic", ArchiveLayout::kMGCFILE, [](auto& b) { b.resize(5); }},
    {"header cut", ArchiveLayout::kFJSYS, [](auto& b) { b.resize(40); }},
    {"index cut", ArchiveLayout::kSM2MPX10, [](auto& b) { b.resize(32 + 20 * 2 + 5); }},
    {"index cut", ArchiveLayout::kMGCFILE, [](auto& b) { b.resize(32 + 31); }},
    {"name table cut", ArchiveLayout::kFJSYS, [](auto& b) { b.resize(84 + 16 * 8 + 3); }},
    {"count 0", ArchiveLayout::kSM2MPX10, [](auto& b) { PutU32(b, 8, 0); }},
    {"count negative", ArchiveLayout::kMGCFILE, [](auto& b) { PutU32(b, 12, 0x80000000u); }},
    {"count beyond the file", ArchiveLayout::kFJSYS, [](auto& b) { PutU32(b, 16, 0x7FFFFFFFu); }},
    {"name table beyond the file", ArchiveLayout::kFJSYS, [](auto& b) { PutU32(b, 12, 0xFFFFFFF0u); }},
    {"data offset beyond the file", ArchiveLayout::kSM2MPX10, [](auto& b) { PutU32(b, 32 + 12, 0xFFFFFF00u); }},
    {"data size beyond the file", ArchiveLayout::kMGCFILE, [](auto& b) { PutU32(b, 32 + 20, 0x7FFFFFFFu); }},
    {"64-bit offset beyond the file", ArchiveLayout::kFJSYS, [](auto& b) { PutU32(b, 84 + 12, 1); }},
    {"name offset outside the table", ArchiveLayout::kFJSYS, [](auto& b) { PutU32(b, 84, 0x10000); }},
    {"unterminated last name", ArchiveLayout::kFJSYS,
     [](auto& b) {
         // The name table ends the index: drop its final NUL from the count.
         uint32_t table = uint32_t(b[12] | b[13] << 8 | b[14] << 16 | b[15] << 24);
         // The file keeps its length. Only the stated size shrinks, so the last name now runs to
         // the end of the table without a NUL.
         PutU32(b, 12, table - 1);
     }},
    {"unknown magic", ArchiveLayout::kSM2MPX10, [](auto& b) { b[7] = 'X'; }},
    {"MGCFILE without its NUL", ArchiveLayout::kMGCFILE, [](auto& b) { b[7] = ' '; }},
};

TEST(FileJoin, BadArchivesFailInitialize)
{
    for (const BadArchive& bad : kBadArchives) {
        SCOPED_TRACE(std::string(keva_tools::ArchiveLayoutName(bad.layout)) + ": " + bad.what);
        std::vector<uint8_t> bytes;
        // Built anew for each case, because the spoiling changes the bytes in place. The build is
        // asserted so that a failing Initialize can only be put down to the spoiled part.
        ASSERT_TRUE(keva_tools::BuildArchive(bad.layout, SampleFiles(), bytes));
        bad.spoil(bytes);
        std::string root = keva_test::MakeTempDir("filejoin-bad");
        keva_test::WriteFileBytes(root + "/DATA", std::string(bytes.begin(), bytes.end()));
        CFileJoin join;
        EXPECT_FALSE(join.Initialize((root + "/").c_str(), "DATA", ".DAT"));
        EXPECT_EQ(join.GetKind(), CFileJoin::kUnusable);
        // After a failed Initialize the object can still be called: Open, OpenMulti and Read
        // answer with false or 0.
        EXPECT_FALSE(join.Open("A.DAT"));
        EXPECT_EQ(join.OpenMulti("A.DAT"), 0u);
        char buf[4];
        EXPECT_EQ(join.Read(buf, 4), 0u);
    }
}

TEST(FileJoin, MagicIsTestedAsText)
{
    struct Case {
        // Eight bytes of magic and the literal's own terminator. The comparison stops at a NUL as
        // for text: "FJSYS" ends at byte 5 and what follows is ignored, while "SM2MPX10" fills the
        // eight bytes without one.
        const char head[9];
        CFileJoin::Layout layout;
    } cases[] = {
        {"FJSYS\0ab", CFileJoin::kFJSYS},   // the last two bytes are not compared
        {"FJSYSX\0\0", CFileJoin::kNoLayout},
        {"SM2MPX10", CFileJoin::kSM2MPX10},
        {"SM2MPX1\0", CFileJoin::kNoLayout},
        {"MGCFILE\0", CFileJoin::kMGCFILE},
        {"MGCFILEX", CFileJoin::kNoLayout},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CFileJoin::LayoutOfMagic(reinterpret_cast<const uint8_t*>(c.head), 8), c.layout) << c.head;
}

TEST(FileJoin, MissingSourceIsUnusable)
{
    std::string root = keva_test::MakeTempDir("filejoin-missing");
    CFileJoin join;
    EXPECT_FALSE(join.Initialize((root + "/").c_str(), "VOICE", ".OGG"));
    EXPECT_EQ(join.GetKind(), CFileJoin::kUnusable);
    // ".." names a folder that does exist, so this fails because of the name and not because
    // nothing is there.
    EXPECT_FALSE(join.Initialize((root + "/").c_str(), "..", ".OGG"));
}

TEST(FileJoin, InspectorListsAndExtracts)
{
    auto files = SampleFiles();
    for (SourceKind kind : {SourceKind::kFolder, SourceKind::kSM2MPX10, SourceKind::kMGCFILE, SourceKind::kFJSYS}) {
        SCOPED_TRACE(KindName(kind));
        std::string root = MakeSource(kind, files);
        keva_tools::SourceListing listing;
        std::string error;
        ASSERT_TRUE(keva_tools::ListSource(root + "/DATA", listing, &error)) << error;
        // The inspector writes "folder" in lower case, unlike KindName. The archive names are the
        // same in both.
        EXPECT_EQ(listing.kind, kind == SourceKind::kFolder ? "folder" : KindName(kind));
        // An equal count also shows that OUTSIDE.DAT beside the source is not listed.
        ASSERT_EQ(listing.items.size(), files.size());
        std::vector<uint8_t> bytes;
        // Asked for in lower case: extraction ignores case as CFileJoin does.
        ASSERT_TRUE(keva_tools::ExtractFromSource(root + "/DATA", "big.dat", bytes, &error)) << error;
        EXPECT_EQ(bytes, files.back().data);
        EXPECT_FALSE(keva_tools::ExtractFromSource(root + "/DATA", "NONE.DAT", bytes));
    }
}

TEST(FileJoin, PackerRefusesNamesThatDoNotFit)
{
    std::vector<uint8_t> out;
    // 13 characters for a 12-byte field. A name of exactly 12 fits, as ABCDEFGH.MGD in the sample
    // files shows, so this field needs no NUL.
    EXPECT_FALSE(keva_tools::BuildArchive(ArchiveLayout::kSM2MPX10, {{"THIRTEEN.CHR1", Bytes("x")}}, out));
    // The MGCFILE field has 20 bytes, and a name of 20 characters is refused, which leaves room
    // for a NUL. The 18 characters of the next name fit.
    EXPECT_FALSE(keva_tools::BuildArchive(ArchiveLayout::kMGCFILE, {{"TWENTY-CHARACTERS.AB", Bytes("x")}}, out));
    EXPECT_TRUE(keva_tools::BuildArchive(ArchiveLayout::kMGCFILE, {{"NINETEEN-CHARS.ABC", Bytes("x")}}, out));
    // Names that differ only in case would be one name to a lookup. The empty list below is
    // refused too, matching Initialize, which rejects a count of 0.
    EXPECT_FALSE(keva_tools::BuildArchive(ArchiveLayout::kFJSYS, {{"A.DAT", Bytes("x")}, {"a.dat", Bytes("y")}}, out));
    EXPECT_FALSE(keva_tools::BuildArchive(ArchiveLayout::kFJSYS, {}, out));
}

}  // namespace
