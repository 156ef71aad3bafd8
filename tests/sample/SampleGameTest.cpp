// The sample game: its scenario sources assemble, and the built install folder
// plays from the first scene to END through snrplay without a script error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/MGDFile.h"
#include "platform/FileIo.h"
#include "tests/support/ShellProcess.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/SnrAsm.h"

namespace {

const std::string kSource = std::string(KEVA_SOURCE_DIR) + "/sample";
const std::string kGame = std::string(KEVA_BINARY_DIR) + "/sample/game";
const std::string kPlayer = std::string(KEVA_BINARY_DIR) + "/tools/snrplay";

bool Exists(const std::string& path)
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(path, bytes);
}

}  // namespace

TEST(SampleGameTest, ScenarioSourcesAssemble)
{
    for (const char* name : {"START", "SCENE02"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> text;
        ASSERT_TRUE(platform::ReadWholeFile(kSource + "/scenario/" + name + ".snr", text));
        snrasm::AsmResult r = snrasm::Assemble(std::string(text.begin(), text.end()));
        EXPECT_TRUE(r.ok) << r.ErrorText();
    }
}

// Headless run of the built sample: both scenes to END (exit 0), a picture on
// the way that is neither empty nor black.
TEST(SampleGameTest, PlaysFromTheFirstSceneToEnd)
{
    if (!Exists(kGame + "/MSD/START.MSD") || !Exists(kPlayer)) GTEST_SKIP() << "the sample game is not built";
    const std::string dir = keva_test::MakeTempDir("sample_play");
    const std::string png = dir + "/frame40.png";
    keva_test::ProcessResult r =
        keva_test::RunProgram(kPlayer, {"--game", kGame, "--headless", "3000", "--png", "40:" + png, "START"}, dir,
                              {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, 60000);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(png, bytes));
    EXPECT_GT(bytes.size(), 1000u);
}

// With every skip test met the scenes still reach END (transitions end at once).
TEST(SampleGameTest, PlaysWithNoneEffect)
{
    if (!Exists(kGame + "/MSD/START.MSD") || !Exists(kPlayer)) GTEST_SKIP() << "the sample game is not built";
    const std::string dir = keva_test::MakeTempDir("sample_play_none");
    keva_test::ProcessResult r =
        keva_test::RunProgram(kPlayer, {"--game", kGame, "--headless", "3000", "--none-effect", "START"}, dir,
                              {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}}, 60000);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
}
