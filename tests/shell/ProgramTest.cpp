// The program as a whole: normal shut-down, single instance, crash path and the
// debug companion, each in a child process.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

#include "platform/Backends.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "shell/AppMain.h"
#include "shell/CMainWindow.h"
#include "core/DebugCompanion.h"
#include "core/InstallPath.h"
#include "core/Trace.h"
#include "tests/support/ShellProcess.h"
#include "tests/support/TestEnv.h"

namespace {

const std::string kProgram = KEVA_BINARY_DIR "/keva10";

// The six data sources as empty folders.
void MakeGameFolder(const std::string& dir)
{
    for (const char* source : {"DATA", "MGD", "MSD", "SE", "BGM", "VOICE"})
        std::filesystem::create_directories(dir + "/" + source);
}

struct Folders {
    std::string root, game, runtime, config;
};

Folders MakeFolders(const std::string& name)
{
    Folders f;
    f.root = keva_test::MakeTempDir(name);
    f.game = f.root + "/game";
    f.runtime = f.root + "/run";
    f.config = f.root + "/cfg";
    for (const std::string* d : {&f.game, &f.runtime, &f.config}) std::filesystem::create_directories(*d);
    MakeGameFolder(f.game);
    return f;
}

std::map<std::string, std::string> Env(const Folders& f)
{
    return {{"XDG_RUNTIME_DIR", f.runtime}, {"XDG_CONFIG_HOME", f.config}, {"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"}};
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

}  // namespace

TEST(Program, WithoutAFirstScreenItEndsThroughTheNormalShutDown)
{
    Folders f = MakeFolders("prog-normal");
    auto r = keva_test::RunProgram(kProgram, {}, f.game, Env(f));
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 0);
    // The settings were written back into the current folder (no registry value).
    std::string ini = f.game + "/Novel.ini";
    ASSERT_TRUE(Exists(ini));
    for (const char* key : {"NoneEffect", "FrameSpeed", "AltAndEnter", "SystemSE", "NonePause", "BGMSmallVolume",
                            "AlphaFlip"})
        EXPECT_NE(platform::Profile::GetString("System", key, "<none>", ini), "<none>") << key;
    EXPECT_NE(platform::Profile::GetString("MainWindow", "Pos", "<none>", ini), "<none>");
    EXPECT_FALSE(Exists(f.game + "/ZRLog.txt"));
}

TEST(Program, AFolderWithoutGameDataFailsStartUpWithMinusOne)
{
    Folders f = MakeFolders("prog-nodata");
    std::filesystem::remove_all(f.game);
    std::filesystem::create_directories(f.game);
    auto r = keva_test::RunProgram(kProgram, {}, f.game, Env(f));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 255);
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));
}

TEST(Program, InstallFolderComesFromTheRegistryStandIn)
{
    Folders f = MakeFolders("prog-registry");
    std::string install = f.root + "/installed";
    MakeGameFolder(install);
    std::filesystem::create_directories(f.config + "/corvane");
    keva_test::WriteFileBytes(f.config + "/corvane/registry.ini", "[SOFTWARE\\corvane]\nInstPath=" + install + "\n");
    auto r = keva_test::RunProgram(kProgram, {}, f.game, Env(f));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Exists(install + "/Novel.ini"));
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));
}

TEST(Program, AnUnreadableRegistryFileGivesTheCurrentFolder)
{
    Folders f = MakeFolders("prog-badreg");
    std::filesystem::create_directories(f.config + "/corvane/registry.ini");  // a folder, not a file
    auto r = keva_test::RunProgram(kProgram, {}, f.game, Env(f));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Exists(f.game + "/Novel.ini"));
}

TEST(Program, ASecondInstanceRaisesTheFirstAndExitsZero)
{
    Folders f = MakeFolders("prog-second");
    std::mutex lock;
    std::condition_variable cv;
    std::string asked;
    platform::SingleInstance first("KEVA10", f.runtime);
    first.SetRaiseHandler([&](const std::string& title) {
        std::lock_guard<std::mutex> g(lock);
        asked = title;
        cv.notify_all();
    });
    ASSERT_TRUE(first.Acquire());

    auto r = keva_test::RunProgram(kProgram, {}, f.game, Env(f));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));  // it never started
    {
        std::unique_lock<std::mutex> g(lock);
        cv.wait_for(g, std::chrono::seconds(20), [&] { return !asked.empty(); });
    }
    EXPECT_EQ(asked, "ソラメルカ");
    // The first one still holds its lock.
    platform::SingleInstance probe("KEVA10", f.runtime);
    EXPECT_TRUE(probe.OtherRunning());
}

namespace {

// 300 distinct names, so that the ring keeps the last 256.
const char* StepName(int i)
{
    static std::string names[300];
    if (names[i].empty()) {
        char text[32];
        std::snprintf(text, sizeof(text), "Test::Step%03d", i);
        names[i] = text;
    }
    return names[i].c_str();
}

// A running game: the start-up's close request (no first screen) is dropped.
void StandInForARunningGame()
{
    platform::MessageQueue::Instance().Clear();
    if (gpMainWindow) gpMainWindow->mbForceClose = 0;
}

}  // namespace

TEST(Program, AFrameThatThrowsWritesTheCrashLogAndExits255)
{
    Folders f = MakeFolders("prog-throw");
    for (int i = 0; i < 300; ++i) StepName(i);
    std::string boxFile = f.root + "/box.txt";
    auto r = keva_test::RunInChild(
        [&] {
            platform::FakeMessageBox box;
            platform::FakeScope fakes;
            fakes.Use(box);
            AppOptions o;
            o.lockFolder = f.runtime;
            o.installCrashHandler = false;
            o.startHook = StandInForARunningGame;
            o.frameHook = [] {
                for (int i = 0; i < 300; ++i) TRACE(StepName(i));
                throw std::runtime_error("frame failed");
            };
            int rc = AppMain(o);
            std::string shown;
            for (const auto& s : box.shown) shown += s.caption + "|" + s.text + "\n";
            keva_test::WriteFileBytes(boxFile, shown);
            return rc;
        },
        f.game, Env(f));
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 255);

    std::string expected = "\x81\x79\x8E\xC0\x8D\x73\x83\x8D\x83\x4F\x81\x7A\nOld\n";
    for (int n = 1; n <= 256; ++n) {
        char line[64];
        std::snprintf(line, sizeof(line), "%04d:Test::Step%03d\n", n, n + 43);
        expected += line;
    }
    expected += "New\n";
    EXPECT_EQ(keva_test::ReadFileBytes(f.game + "/ZRLog.txt"), expected);
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));  // settings not written on this path
    std::string folder = f.game + "\\";  // the install folder as the engine holds it
    std::string shown = keva_test::ReadFileBytes(boxFile);
    std::string last = "ソラメルカ|予期せぬエラーが発生しました。\nエラーログを出力しました。\n" + folder + "ZRLog.txt\n";
    ASSERT_GE(shown.size(), last.size());
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last);
}

TEST(Program, AFatalSignalInAFrameWritesTheCrashLogAndExits255)
{
    Folders f = MakeFolders("prog-signal");
    auto r = keva_test::RunInChild(
        [&] {
            AppOptions o;
            o.lockFolder = f.runtime;
            o.startHook = StandInForARunningGame;
            o.frameHook = [] {
                TRACE("Test::BeforeFault");
                std::raise(SIGSEGV);
            };
            return AppMain(o);
        },
        f.game, Env(f));
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 255);
    std::string log = keva_test::ReadFileBytes(f.game + "/ZRLog.txt");
    EXPECT_NE(log.find("Test::BeforeFault\nNew\n"), std::string::npos);
    EXPECT_EQ(log.rfind("\x81\x79\x8E\xC0\x8D\x73\x83\x8D\x83\x4F\x81\x7A\nOld\n0001:", 0), 0u);
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));
}

#ifdef KEVA_COMPANION_DIR
TEST(Program, TheDebugCompanionIsFoundByTheLinkerSearchAndToldOfStartAndEnd)
{
    Folders f = MakeFolders("prog-companion");
    auto env = Env(f);
    env["LD_LIBRARY_PATH"] = KEVA_COMPANION_DIR;
    env["ZRDEBUG_FAKE_LOG"] = f.root + "/calls.txt";
    auto r = keva_test::RunProgram(kProgram, {}, f.game, env);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(keva_test::ReadFileBytes(f.root + "/calls.txt"), "ZRDInitialize 0\nZRDRelease\n");
}

TEST(DebugCompanion, ExportsAreLookedUpAtEachCallAndMissingOnesSkipped)
{
    std::string dir = keva_test::MakeTempDir("companion");
    SetInstallPath(dir + "/");
    MakeGameFolder(dir);
    platform::MessageQueue::Instance().Clear();
    keva_test::WriteFileBytes(dir + "/Novel.ini", "[MainWindow]\nDebugWndAttach=1\n");
    debugcompanion::SetLibraryName(KEVA_COMPANION_DIR "/libZRDebug.so");
    platform::FakeMessageBox box;
    platform::FakeScope fakes;
    fakes.Use(box);
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    ASSERT_NE(w.mpDebugLib, nullptr);
    auto calls = reinterpret_cast<const char* (*)()>(w.mpDebugLib->Find("ZRDFakeCalls"));
    ASSERT_NE(calls, nullptr);
    // With DebugWndAttach the companion receives the window's number.
    EXPECT_EQ(std::string(calls()), "ZRDInitialize " + std::to_string(w.GetHwnd()->Id()) + "\n");

    debugcompanion::OnSnrFileChange("start.snr");
    debugcompanion::OnUpdateLayBlend(1, 2, 1);  // not exported: skipped
    debugcompanion::OnUpdateValue(3, -4);
    debugcompanion::OnUpdateLayCamXYRate(1, 2, 0.5f);
    debugcompanion::OnLayOverlap();  // not exported
    EXPECT_EQ(std::string(calls()), "ZRDInitialize " + std::to_string(w.GetHwnd()->Id()) +
                                        "\nZRDOnSnrFileChange start.snr\nZRDOnUpdateValue 3 -4\n"
                                        "ZRDOnUpdateLayCamXYRate 1 2 0.50\n");
    // Released first when the window goes.
    w.mbForceClose = 1;
    w.GetHwnd()->Send(platform::WM_CLOSE);
    EXPECT_EQ(w.mpDebugLib, nullptr);
    debugcompanion::OnUpdateValue(1, 1);  // no library: nothing happens
    gpMainWindow = nullptr;
    platform::MessageQueue::Instance().Clear();
    debugcompanion::SetLibraryName("libZRDebug.so");
    fakes.Restore();
}
#endif

TEST(Program, TheLoopTakesOneMessageAPassAndDropsThreadMessages)
{
    Folders f = MakeFolders("prog-loop");
    std::string record = f.root + "/passes.txt";
    auto r = keva_test::RunInChild(
        [&] {
            platform::FakeMessageBox box;
            platform::FakeScope fakes;
            fakes.Use(box);
            std::string passes;
            AppOptions o;
            o.lockFolder = f.runtime;
            o.installCrashHandler = false;
            o.startHook = [] {
                auto& q = platform::MessageQueue::Instance();
                q.Clear();
                // A thread message first: removed and dropped, never dispatched.
                q.Post(nullptr, platform::WM_CLOSE, 0, 0);
                for (int i = 0; i < 3; ++i) gpMainWindow->GetHwnd()->Post(platform::WM_TIMER, uintptr_t(i), 0);
                gpMainWindow->mbForceClose = 1;
                gpMainWindow->GetHwnd()->Post(platform::WM_CLOSE);
            };
            o.frameHook = [&passes] {
                passes += std::to_string(platform::MessageQueue::Instance().PendingCount()) + " ";
            };
            int rc = AppMain(o);
            keva_test::WriteFileBytes(record, passes);
            return rc;
        },
        f.game, Env(f));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // Five messages, one a pass; the close posts the quit, which ends the loop
    // before another frame.
    EXPECT_EQ(keva_test::ReadFileBytes(record), "4 3 2 1 1 ");
}
