// The sample game: its scenario and screen sources assemble, and the built
// install folder plays from the first scene to END through snrplay (the game's
// scenario screen, its message window and choices, clicks scripted) without a
// script error, with its music, voice and effect, and ends on black.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "graphics/MGDFile.h"
#include "platform/FileIo.h"
#include "tests/support/ShellProcess.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/MovieMake.h"
#include "tools/lib/OggMake.h"
#include "tools/lib/SnrAsm.h"

namespace {

const std::string kSource = std::string(KEVA_SOURCE_DIR) + "/sample";
const std::string kGame = std::string(KEVA_BINARY_DIR) + "/sample/game";
const std::string kPlayer = std::string(KEVA_BINARY_DIR) + "/tools/snrplay";
const std::map<std::string, std::string> kHeadless = {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}};

bool Exists(const std::string& path)
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(path, bytes);
}

bool Built() { return Exists(kGame + "/MSD/START.MSD") && Exists(kPlayer); }

std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> bytes;
    platform::ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

// A game folder of the run's own in dir/game: the built data sources linked,
// its own "Novel.ini" (the built one unless given) and its own SAVE folder,
// which the save points write.
std::string GameFolder(const std::string& dir, const std::string& ini = ReadText(kGame + "/Novel.ini"))
{
    const std::string game = dir + "/game";
    std::filesystem::create_directory(game);
    for (const char* source : {"DATA", "MGD", "MSD", "SE", "BGM", "VOICE"})
        std::filesystem::create_directory_symlink(kGame + "/" + source, game + "/" + source);
    keva_test::WriteFileBytes(game + "/Novel.ini", ini);
    return game;
}

// Runs snrplay on a game folder of its own in `dir` (or on `game`), its output
// kept in dir/stdout.txt and dir/stderr.txt.
keva_test::ProcessResult Play(const std::string& dir, const std::vector<std::string>& args, std::string game = "")
{
    if (game.empty()) game = GameFolder(dir);
    std::vector<std::string> all = {"-c", "exec \"$0\" \"$@\" >stdout.txt 2>stderr.txt", kPlayer, "--game", game};
    all.insert(all.end(), args.begin(), args.end());
    return keva_test::RunProgram("/bin/sh", all, dir, kHeadless, 60000);
}

// The player's clicks: every 15 frames, in turn on the first choice inside the
// message window and on the first item of the choice screen. Anywhere else
// (neither is on a window button) they end the message window's click waits.
const std::vector<std::string> kClicks = {"--click-every", "15:230,526;400,222"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.begin(), more.begin(), more.end());
    return args;
}

// Root mean square of both channels over [from, to) seconds.
double Rms(const oggmake::Pcm& pcm, double from, double to)
{
    const size_t a = size_t(from * pcm.rate) * size_t(pcm.channels);
    const size_t b = std::min(pcm.samples.size(), size_t(to * pcm.rate) * size_t(pcm.channels));
    double sum = 0;
    for (size_t i = a; i < b; ++i) sum += double(pcm.samples[i]) * pcm.samples[i];
    return b > a ? std::sqrt(sum / double(b - a)) : 0.0;
}

// A PNG written by snrplay: is every pixel black?
bool AllBlack(const std::string& png)
{
    std::vector<uint8_t> bytes;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    if (!platform::ReadWholeFile(png, bytes) || !mgd::LoadPng(bytes.data(), bytes.size(), width, height, pixels, 255))
        return false;
    for (uint32_t p : pixels)
        if ((p & 0x00FFFFFFu) != 0) return false;
    return width == 800 && height == 600;
}

}  // namespace

TEST(SampleGameTest, ScenarioSourcesAssemble)
{
    for (const char* name : {"START", "SCENE02", "ACTIONS", "EFFECTS", "MESWND"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> text;
        ASSERT_TRUE(platform::ReadWholeFile(kSource + "/scenario/" + name + ".snr", text));
        snrasm::AsmResult r = snrasm::Assemble(std::string(text.begin(), text.end()));
        EXPECT_TRUE(r.ok) << r.ErrorText();
    }
}

// Headless run of the built sample: both scenes to END (exit 0 only then), a
// picture on the way that is neither empty nor black, the music, her voice and
// the chime read without an error, sound in the mix, the save points' settings
// save written, and black at the end.
TEST(SampleGameTest, PlaysFromTheFirstSceneToEnd)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    const std::string dir = keva_test::MakeTempDir("sample_play");
    keva_test::ProcessResult r = Play(dir, With({"--headless", "3000", "--png", "40:frame40.png", "--png-end",
                                                 "end.png", "--wav", "run.wav", "START"},
                                                kClicks));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadText(dir + "/stderr.txt"), "");  // no read error box, no script error
    EXPECT_TRUE(Exists(dir + "/game/SAVE/CONFIG.SAV"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(dir + "/frame40.png", bytes));
    EXPECT_GT(bytes.size(), 1000u);
    EXPECT_TRUE(AllBlack(dir + "/end.png"));

    ASSERT_TRUE(platform::ReadWholeFile(dir + "/run.wav", bytes));
    oggmake::Pcm pcm;
    ASSERT_TRUE(oggmake::ParseWav(bytes, pcm));
    EXPECT_EQ(pcm.rate, 44100);
    EXPECT_GT(pcm.Frames(), size_t(44100 * 10));  // the frames' time, 30 ms each
    EXPECT_LT(Rms(pcm, 0.0, 0.03), 50.0);        // the music fades in from silence
    EXPECT_GT(Rms(pcm, 6.0, 7.0), 300.0);        // and plays on through the scenes
}

// A scene that cannot reach END within the frames given fails the run: without
// clicks the first message waits for ever.
TEST(SampleGameTest, FailsWhenEndDoesNotComeWithinTheFrames)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    const std::string dir = keva_test::MakeTempDir("sample_play_short");
    keva_test::ProcessResult r = Play(dir, {"--headless", "100", "START"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(ReadText(dir + "/stderr.txt").find("no END within 100 frames"), std::string::npos);
}

// The layer animations scene, and the transitions scene that runs every
// OVERLAP effect in turn, end on black as well, every picture they name found.
TEST(SampleGameTest, ActionsAndEffectsScenesEndOnBlack)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    for (const char* scene : {"ACTIONS", "EFFECTS"}) {
        SCOPED_TRACE(scene);
        const std::string dir = keva_test::MakeTempDir(std::string("sample_play_") + scene);
        keva_test::ProcessResult r = Play(dir, With({"--headless", "3000", "--png-end", "end.png", scene}, kClicks));
        ASSERT_TRUE(r.exited);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(ReadText(dir + "/stderr.txt"), "");
        EXPECT_TRUE(AllBlack(dir + "/end.png"));
    }
}

// The lens-flare sheet has the flash (at least 800 x 600 at the top of the
// sheet) and eleven flare shapes after it; with fewer the flare would not show.
TEST(SampleGameTest, FlareSheetHasTheFlashAndElevenShapes)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(kGame + "/MGD/FLARE.MGD", bytes));
    mgd::Picture picture;
    ASSERT_EQ(mgd::DecodeFile(bytes.data(), bytes.size(), picture), mgd::Result::kOk);
    ASSERT_GE(picture.elements.size(), 12u);
    EXPECT_EQ(picture.elements[0].y, 0);
    EXPECT_GE(picture.elements[0].width, 800);
    EXPECT_GE(picture.elements[0].height, 600);
    for (size_t i = 1; i < 12; ++i) {
        const SprtInfo& e = picture.elements[i];
        EXPECT_GT(e.width, 0) << i;
        EXPECT_GT(e.height, 0) << i;
        EXPECT_LE(e.x + e.width, int(picture.header.width)) << i;
        EXPECT_LE(e.y + e.height, int(picture.header.height)) << i;
    }
}

// With every skip test met the scenes still reach END (transitions end at once).
TEST(SampleGameTest, PlaysWithNoneEffect)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    const std::string dir = keva_test::MakeTempDir("sample_play_none");
    keva_test::ProcessResult r = Play(dir, With({"--headless", "3000", "--none-effect", "START"}, kClicks));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
}

// snrplay takes the game's "Novel.ini" settings as the main window does:
// NoneEffect there ends the transitions at once, as --none-effect does.
TEST(SampleGameTest, SnrplayTakesTheGamesSettings)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    const std::string dir = keva_test::MakeTempDir("sample_settings");
    std::string ini = ReadText(kGame + "/Novel.ini");
    const size_t at = ini.find("NoneEffect=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 12, "NoneEffect=1");

    const std::string byOption = dir + "/option", bySetting = dir + "/setting", plain = dir + "/plain";
    for (const std::string& d : {byOption, bySetting, plain}) std::filesystem::create_directory(d);
    ASSERT_EQ(Play(byOption, With({"--headless", "3000", "--none-effect", "START"}, kClicks)).status, 0);
    ASSERT_EQ(Play(bySetting, With({"--headless", "3000", "START"}, kClicks), GameFolder(bySetting, ini)).status, 0);
    ASSERT_EQ(Play(plain, With({"--headless", "3000", "START"}, kClicks)).status, 0);
    EXPECT_EQ(ReadText(bySetting + "/stdout.txt"), ReadText(byOption + "/stdout.txt"));
    EXPECT_NE(ReadText(bySetting + "/stdout.txt"), ReadText(plain + "/stdout.txt"));
}

// The star wipe's shape covers the whole screen, its star in the middle.
TEST(SampleGameTest, StarShapeIsScreenSized)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(kGame + "/MGD/SHAPE_STAR.MGD", bytes));
    mgd::Header header;
    ASSERT_EQ(mgd::ReadHeader(bytes.data(), bytes.size(), header), mgd::Result::kOk);
    EXPECT_EQ(header.width, 800);
    EXPECT_EQ(header.height, 600);
}

TEST(SampleGameTest, SnrplayHelpPrintsItsUsage)
{
    if (!Exists(kPlayer)) GTEST_SKIP() << "snrplay is not built";
    const std::string dir = keva_test::MakeTempDir("snrplay_help");
    keva_test::ProcessResult r =
        keva_test::RunProgram("/bin/sh", {"-c", "exec \"$0\" --help >stdout.txt", kPlayer}, dir, kHeadless);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadText(dir + "/stdout.txt").rfind("usage: snrplay", 0), 0u);
}

// The movie scene: the looping movie shows its numbered pictures on a layer
// (read back from a frame of the run), and the scene ends on black. The
// opening movie is there for the title.
TEST(SampleGameTest, MovieSceneShowsItsLoopOnALayerAndEnds)
{
    if (!Built()) GTEST_SKIP() << "the sample game is not built";
    ASSERT_TRUE(Exists(kGame + "/DATA/OP.MPG"));
    const std::string dir = keva_test::MakeTempDir("sample_play_movie");
    keva_test::ProcessResult r =
        Play(dir, {"--headless", "3000", "--png", "40:frame40.png", "--png-end", "end.png", "MOVIE"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadText(dir + "/stderr.txt"), "");
    std::vector<uint8_t> bytes;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(platform::ReadWholeFile(dir + "/frame40.png", bytes));
    ASSERT_TRUE(mgd::LoadPng(bytes.data(), bytes.size(), width, height, pixels, 255));
    ASSERT_EQ(width, 800);
    // The 200 x 150 movie at (300, 225): frame 40 of a run is well inside its first passes.
    EXPECT_GE(moviemake::ReadFrameNumber(pixels.data() + 225 * 800 + 300, 200, 150, 800 * 4), 0);
    EXPECT_TRUE(AllBlack(dir + "/end.png"));
}
