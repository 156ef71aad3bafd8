// Start-up pieces: the random generator, path delimiters, the install folder.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/Registry.h"
#include "platform/Sjis.h"
#include "shell/AppMain.h"
#include "core/Random.h"
#include "tests/support/TestEnv.h"

TEST(Random, FollowsTheLinearCongruentialRule)
{
    keva::SeedRandom(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int e : expected) EXPECT_EQ(keva::Random(), e);
    keva::SeedRandom(0);
    EXPECT_EQ(keva::Random(), 38);
    EXPECT_EQ(keva::RandomState(), 2531011u);
    // Every draw is 15 bits.
    keva::SeedRandom(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        int v = keva::Random();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
    }
}

TEST(Random, SeedFromLocalTime)
{
    struct {
        int month, day, hour, minute, second, ms;
        uint32_t seed;
    } cases[] = {
        {1, 1, 0, 0, 0, 0, 2678400000u},
        {1, 1, 0, 0, 0, 1, 2678400001u},
        {1, 1, 1, 2, 3, 4, 2678400000u + 3723004u},
        // 12/31 23:59:59.999 wraps at 32 bits.
        {12, 31, 23, 59, 59, 999,
         uint32_t((((uint64_t(23) + 24 * 31 + 720 * 12) * 60 + 59) * 60 + 59) * 1000 + 999)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keva::RandomSeedFromTime(c.month, c.day, c.hour, c.minute, c.second, c.ms), c.seed);
}

TEST(AddPathDelimiter, AppendsABackslashOnlyWhenTheLastCharacterIsNotOne)
{
    struct {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"C:\\game", "C:\\game\\"},
        {"C:\\game\\", "C:\\game\\"},
        {"/home/player/game", "/home/player/game\\"},
        // Double-byte characters whose trail byte is the backslash code.
        {"C:\\\x95\x5C", "C:\\\x95\x5C\\"},          // 表
        {"C:\\\x83\x5C", "C:\\\x83\x5C\\"},          // ソ
        {"C:\\\x83\x5C\\", "C:\\\x83\x5C\\"},
        {"\x95\x5C\x95\x5C", "\x95\x5C\x95\x5C\\"},
        // A single-byte katakana (0xA0-0xDF) is no lead byte.
        {"\xB1\\", "\xB1\\"},
        // A lead byte at the very end stands alone.
        {"abc\x95", "abc\x95\\"},
        {"\\", "\\"},
    };
    for (const auto& c : cases) {
        std::string p = c.in;
        AddPathDelimiter(p);
        EXPECT_EQ(p, c.out) << c.in;
    }
}

TEST(Startup, InstallFolderFromTheRegistryElseTheCurrentFolder)
{
    std::string dir = keva_test::MakeTempDir("install");
    std::string file = dir + "/registry.ini";
    platform::FakeScope fakes;
    fakes.UseRegistryFile(file);
    const std::string cwd = platform::Utf8ToSjis(platform::CurrentDirectory()) + "\\";

    // Missing file.
    EXPECT_EQ(FindInstallPath(), cwd);
    // Present, without a trailing delimiter.
    keva_test::WriteFileBytes(file, "[SOFTWARE\\corvane]\nInstPath=/games/sora\n");
    EXPECT_EQ(FindInstallPath(), "/games/sora\\");
    // Present, with one.
    keva_test::WriteFileBytes(file, "[SOFTWARE\\corvane]\r\nInstPath=/games/sora\\\r\n");
    EXPECT_EQ(FindInstallPath(), "/games/sora\\");
    // Damaged file: the current folder.
    keva_test::WriteFileBytes(file, std::string("\x00\xff[SOFTWARE\\corv", 16));
    EXPECT_EQ(FindInstallPath(), cwd);
    // Unreadable (a folder in its place): the current folder.
    fakes.UseRegistryFile(dir);
    EXPECT_EQ(FindInstallPath(), cwd);
    fakes.Restore();
}
