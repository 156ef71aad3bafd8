#include <gtest/gtest.h>

#include <cstdlib>

#include "core/GameConst.h"
#include "platform/Backends.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "tests/support/TestEnv.h"

using platform::Profile;
using platform::Registry;

namespace {

// One ini text with one lookup in it. An expected value of "def" means that the lookup finds
// nothing and hands back the caller's default.
struct IniCase {
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

}  // namespace

TEST(Profile, ReadsValuesByTheFileRules)
{
    const IniCase cases[] = {
        {"[System]\nFrameSpeed=3\n", "System", "FrameSpeed", "3"},
        {"[system]\nframespeed = 7 \n", "System", "FrameSpeed", "7"},                  // case, blanks
        {"[System]\r\nA=1\r\nB=2\r\n", "System", "B", "2"},                             // CRLF
        {"[Other]\nA=1\n[System]\nA=2\n", "System", "A", "2"},                         // right section
        {"[System]\nA=1\nA=2\n", "System", "A", "1"},                                   // first key wins
        {"[System]\n;A=5\n", "System", "A", "def"},                                     // comment
        {"[System]\nA=\"quoted\"\n", "System", "A", "quoted"},                          // quotes
        {"[System]\nA=\n", "System", "A", ""},                                          // empty value
        {"garbage\x01\xff\n=\n[Sys", "System", "A", "def"},                             // damaged
        {"", "System", "A", "def"},
        {"[System]\nAB=1\n", "System", "A", "def"},
    };
    for (const auto& c : cases) {
        // No stored value equals "def", so the row "A=" can tell an empty value (returns "") from
        // a missing key (returns "def"). The size of 256 is far above these values, so nothing is
        // cut here.
        EXPECT_EQ(Profile::GetStringFromText(c.text, c.section, c.key, "def", 256), c.expected) << c.text;
    }
}

TEST(Profile, CutsValuesToTheBuffer)
{
    std::string text = "[S]\nK=" + std::string(300, 'x') + "\n";
    // The size counts the terminator: of 300 characters, 256 - 1 = 255 are kept.
    EXPECT_EQ(Profile::GetStringFromText(text, "S", "K", "", 256).size(), 255u);
}

// Leading blanks and one sign are accepted and parsing stops at the first non-digit, so "7abc"
// gives 7. Overflow wraps at 32 bits: 4294967297 is 2^32 + 1 and gives 1.
TEST(Profile, ParsesDecimalLikeTheEngine)
{
    struct {
        const char* text;
        int value;
        bool digits;
    } cases[] = {{"12", 12, true}, {"  -4", -4, true}, {"+9", 9, true}, {"7abc", 7, true},
                 {"abc", 0, false}, {"", 0, false}, {"-", 0, false}, {"4294967297", 1, true}};
    for (const auto& c : cases) {
        // Starts as the opposite of the expected flag, so a ParseInt that never writes it fails
        // the check.
        bool digits = !c.digits;
        EXPECT_EQ(Profile::ParseInt(c.text, &digits), c.value) << c.text;
        EXPECT_EQ(digits, c.digits) << c.text;
    }
}

TEST(Profile, MissingFileGivesTheDefault)
{
    std::string dir = keva_test::MakeTempDir("profile-missing");
    EXPECT_EQ(Profile::GetString("System", "A", "5", dir + "/Novel.ini"), "5");
}

TEST(Profile, WriteKeepsOtherLinesAndAddsWhatIsMissing)
{
    std::string dir = keva_test::MakeTempDir("profile-write");
    std::string path = dir + "/Novel.ini";
    keva_test::WriteFileBytes(path, "; settings\r\n[System]\r\nNoneEffect=1\r\nOwn=keep\r\n\r\n[Mine]\r\nX=1\r\n");
    // An existing key is replaced in place.
    ASSERT_TRUE(Profile::WriteString("System", "NoneEffect", "0", path));
    // A new key goes after the last line of its section, before the blank line that parts it from
    // [Mine].
    ASSERT_TRUE(Profile::WriteString("System", "FrameSpeed", "1", path));
    // A new section is added at the end of the file, after a blank line, with the CRLF endings the
    // file already uses.
    ASSERT_TRUE(Profile::WriteString("MainWindow", "Pos", "10,20", path));
    EXPECT_EQ(keva_test::ReadFileBytes(path),
              "; settings\r\n[System]\r\nNoneEffect=0\r\nOwn=keep\r\nFrameSpeed=1\r\n\r\n[Mine]\r\nX=1\r\n"
              "\r\n[MainWindow]\r\nPos=10,20\r\n");
    EXPECT_EQ(Profile::GetString("MainWindow", "Pos", "", path), "10,20");
}

TEST(Profile, FindsTheFileWithoutRegardToCase)
{
    std::string dir = keva_test::MakeTempDir("profile-case");
    keva_test::WriteFileBytes(dir + "/NOVEL.INI", "[System]\nA=3\n");
    EXPECT_EQ(Profile::GetString("System", "A", "0", dir + "/Novel.ini"), "3");
    // The write must land in the existing NOVEL.INI. A new Novel.ini beside it would leave the old
    // value in the file read below.
    ASSERT_TRUE(Profile::WriteString("System", "A", "4", dir + "/Novel.ini"));
    EXPECT_EQ(keva_test::ReadFileBytes(dir + "/NOVEL.INI"), "[System]\nA=4\n");
}

TEST(Registry, ReadsTheInstallFolderFromTheStandIn)
{
    std::string dir = keva_test::MakeTempDir("registry");
    std::string file = dir + "/registry.ini";
    platform::FakeScope fakes;
    fakes.UseRegistryFile(file);
    const Registry registry(game::kRegistryFolder);
    // Filled beforehand to show that a failed lookup clears the result.
    std::string out = "stale";

    // Missing file.
    EXPECT_FALSE(registry.GetString(Registry::kCurrentUser, "SOFTWARE\\corvane", "InstPath", out));
    EXPECT_EQ(out, "");

    // Present, UTF-8 in the file, Shift-JIS out ("ゲーム").
    keva_test::WriteFileBytes(file, "[SOFTWARE\\corvane]\nInstPath=/games/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0\n");
    ASSERT_TRUE(registry.GetString(Registry::kCurrentUser, "SOFTWARE\\corvane", "InstPath", out));
    EXPECT_EQ(out, "/games/\x83\x51\x81\x5B\x83\x80");

    // Value missing, other key.
    keva_test::WriteFileBytes(file, "[SOFTWARE\\corvane]\nOther=1\n");
    EXPECT_FALSE(registry.GetString(Registry::kCurrentUser, "SOFTWARE\\corvane", "InstPath", out));

    // A value that does not fit 256 bytes with its terminator fails.
    keva_test::WriteFileBytes(file, "[SOFTWARE\\corvane]\nInstPath=" + std::string(256, 'a') + "\n");
    EXPECT_FALSE(registry.GetString(Registry::kCurrentUser, "SOFTWARE\\corvane", "InstPath", out));
    keva_test::WriteFileBytes(file, "[SOFTWARE\\corvane]\nInstPath=" + std::string(255, 'a') + "\n");
    EXPECT_TRUE(registry.GetString(Registry::kCurrentUser, "SOFTWARE\\corvane", "InstPath", out));

    // Unreadable: the path is a folder.
    fakes.UseRegistryFile(dir);
    // The file used before still holds a value that fits, so this failure also shows that an
    // existing Registry follows a changed path.
    EXPECT_FALSE(registry.GetString(Registry::kCurrentUser, "SOFTWARE\\corvane", "InstPath", out));
    fakes.Restore();
}

TEST(Registry, DefaultFileFollowsXdgConfigHomeAndTheFolderHandedIn)
{
    ::setenv("XDG_CONFIG_HOME", "/cfg-root", 1);
    // XDG_CONFIG_HOME wins while it is set. It has to be unset below before the fallback to
    // .config under HOME can show.
    EXPECT_EQ(Registry(game::kRegistryFolder).FilePath(), "/cfg-root/corvane/registry.ini");
    EXPECT_EQ(Registry("othervendor").FilePath(), "/cfg-root/othervendor/registry.ini");
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/player", 1);
    EXPECT_EQ(Registry(game::kRegistryFolder).FilePath(), "/home/player/.config/corvane/registry.ini");
}
