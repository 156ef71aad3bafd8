/*
 * Writes, reads and reopens save files through one CFile object to check its open modes, seeking
 * and letter-case rules. Written data reaches the target name only when Close succeeds, so its
 * result matters as much as that of Write.
 */
#include <gtest/gtest.h>

#include "platform/FileIo.h"
#include "resources/CFile.h"
#include "tests/support/TestEnv.h"

TEST(CFile, WriteCommitsOnCloseAndReadsBack)
{
    std::string dir = keva_test::MakeTempDir("cfile");
    std::string name = dir + "/GAME01.SAV";
    CFile f;
    ASSERT_TRUE(f.Open(name.c_str(), CFile::kGenericWrite, CFile::kCreateAlways));
    EXPECT_EQ(f.Write("hello world", 11), 11u);
    EXPECT_FALSE(platform::FileExists(name));  // not replaced before the commit
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(keva_test::ReadFileBytes(name), "hello world");

    // Found in another letter case.
    std::string lower = dir + "/game01.sav";
    ASSERT_TRUE(f.Open(lower.c_str(), CFile::kGenericRead, CFile::kOpenExisting));
    EXPECT_EQ(f.Size(), 11u);
    // One byte longer than the reads, so the zero left at the end terminates the text for
    // EXPECT_STREQ.
    char buf[6] = {};
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_STREQ(buf, "hello");
    // Five back from the end of 11 bytes is position 6, the "w" of "world".
    EXPECT_EQ(f.Seek(-5, CFile::kEnd), 6u);
    EXPECT_EQ(f.Read(buf, 5), 5u);
    EXPECT_STREQ(buf, "world");
    EXPECT_EQ(f.Read(buf, 1), 0u);  // short read gives 0
    f.Close();

    // Rewriting through the other case replaces the same file.
    ASSERT_TRUE(f.Open(lower.c_str(), CFile::kGenericWrite, CFile::kCreateAlways));
    f.Write("new", 3);
    EXPECT_TRUE(f.Close());
    EXPECT_EQ(keva_test::ReadFileBytes(name), "new");
    // No second file may appear under the lower-case name.
    EXPECT_FALSE(platform::FileExists(lower));
}

TEST(CFile, MissingFileFailsToOpen)
{
    std::string dir = keva_test::MakeTempDir("cfile-missing");
    CFile f;
    EXPECT_FALSE(f.Open((dir + "/NONE.SAV").c_str(), CFile::kGenericRead, CFile::kOpenExisting));
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(f.Read(nullptr, 0), 0u);
    // The missing folder is reported by Open already and is not created.
    EXPECT_FALSE(f.Open((dir + "/NOFOLDER/X.SAV").c_str(), CFile::kGenericWrite, CFile::kCreateAlways));
}
