// The program as a whole: normal shut-down, single instance, crash path and the
// debug companion, each in a child process.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/Backends.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/Registry.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "shell/AppMain.h"
#include "shell/CMainWindow.h"
#include "core/DebugCompanion.h"
#include "core/InstallPath.h"
#include "core/Trace.h"
#include "tests/support/ShellProcess.h"
#include "tests/support/TestEnv.h"

namespace {

// KEVA_BINARY_DIR is a string literal supplied by the build, joined to the name at compile time,
// so the tests start the program from their own build tree.
const std::string kProgram = KEVA_BINARY_DIR "/keva10";

// The six data sources as empty folders.
void MakeGameFolder(const std::string& dir)
{
    for (const char* source : {"DATA", "MGD", "MSD", "SE", "BGM", "VOICE"})
        std::filesystem::create_directories(dir + "/" + source);
}

// The places one child process sees: game is its current folder, runtime holds the single-instance
// lock and config holds the registry file. All lie under one temporary root.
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
    // All three exist before the program starts, so a test that wants one missing or empty has to
    // remove it itself.
    for (const std::string* d : {&f.game, &f.runtime, &f.config}) std::filesystem::create_directories(*d);
    MakeGameFolder(f.game);
    return f;
}

std::map<std::string, std::string> Env(const Folders& f)
{
    // Pointing both XDG folders into the test's own root keeps a child away from the user's real
    // registry file and from a copy of the game that is already running. The dummy drivers let it
    // run without a screen or a sound device.
    return {{"XDG_RUNTIME_DIR", f.runtime}, {"XDG_CONFIG_HOME", f.config}, {"SDL_VIDEODRIVER", "dummy"},
            {"SDL_AUDIODRIVER", "dummy"}};
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Runs a program as RunProgram does, with its stderr kept in `err`.
keva_test::ProcessResult RunCapturingStderr(const std::string& program, const std::vector<std::string>& args,
                                            const std::string& cwd, const std::map<std::string, std::string>& env,
                                            std::string& err)
{
    // A new folder for each call, so the output of one run is never mixed with that of another.
    const std::string file = keva_test::MakeTempDir("stderr") + "/err.txt";
    auto r = keva_test::RunInChild(
        [&] {
            // Close-on-exec drops only this descriptor. The copy that dup2 makes as number 2 does
            // not inherit the flag, so the new program keeps its stderr.
            int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // Status 126 means the redirection failed and 127 below that the program could not be
            // started, which keeps both apart from the program's own results.
            if (fd < 0 || ::dup2(fd, 2) < 0) return 126;
            // By convention the first argument is the program's own path. The casts are needed
            // because execv takes non-const pointers; it does not change the strings.
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            // Reached only if execv failed, since on success the new program replaces this code.
            return 127;
        },
        cwd, env);
    err = keva_test::ReadFileBytes(file);
    return r;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(Program, WithoutADisplayItSaysSoAndFails)
{
    // The program may find a screen through such a device even with no display server named, and
    // then the failure expected here would not come.
    if (Exists("/dev/dri")) GTEST_SKIP() << "a display device may be there";
    Folders f = MakeFolders("prog-nodisplay");
    auto env = Env(f);
    for (const char* v : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) env[v] = "";
    struct {
        std::string program;
        std::vector<std::string> args;
        // The two programs fail with different statuses: 255 for the game, whose main result of -1
        // is cut to eight bits, and 1 for the tool.
        int status;
    } cases[] = {
        {kProgram, {}, 255},
        {KEVA_BINARY_DIR "/tools/snrplay", {"--game", f.game, "START"}, 1},
    };
    for (const auto& c : cases) {
        if (!Exists(c.program)) continue;  // a build of the engine alone has no tools
        std::string err;
        auto r = RunCapturingStderr(c.program, c.args, f.game, env, err);
        ASSERT_TRUE(r.exited) << c.program << " " << r.signal;
        EXPECT_EQ(r.status, c.status) << c.program;
        // Each program puts its own file name before the message, so the expected text is derived
        // from the path.
        const std::string name = std::filesystem::path(c.program).filename().string();
        EXPECT_TRUE(Contains(err, name + ": no display found")) << err;
    }
    // A normal run writes this file back when it closes, so its absence shows that the program
    // stopped before start-up.
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));  // keva10 never started
}

TEST(Program, AnExplicitlyChosenDriverIsKept)
{
    std::vector<std::string> drivers = {"dummy"};
#ifndef __SANITIZE_ADDRESS__
    drivers.push_back("offscreen");  // its GL driver leaks for the leak checker
#endif
    for (const std::string& driver : drivers) {
        Folders f = MakeFolders("prog-chosen-driver");
        auto env = Env(f);
        // Set over the dummy driver from Env(), with no display server named, so the run can only
        // succeed if the chosen driver is respected.
        env["SDL_VIDEODRIVER"] = driver;
        env["DISPLAY"] = "";
        env["WAYLAND_DISPLAY"] = "";
        std::string err;
        auto r = RunCapturingStderr(kProgram, {}, f.game, env, err);
        ASSERT_TRUE(r.exited) << driver << " " << r.signal;
        EXPECT_EQ(r.status, 0) << driver << ": " << err;
        // The settings appear only after a complete start and shut-down, which a status of 0 alone
        // would not show.
        EXPECT_TRUE(Exists(f.game + "/Novel.ini")) << driver;
    }
}

TEST(Program, AFolderWithoutGameDataNamesTheSearchedFolderOnStderr)
{
    Folders f = MakeFolders("prog-nodata-where");
    const std::string install = f.root + "/installed";
    std::filesystem::create_directories(install);
    // Removes the six data sources and keeps an empty current folder, so the very first one, DATA,
    // is the one reported.
    std::filesystem::remove_all(f.game);
    std::filesystem::create_directories(f.game);
    const std::string registry = f.config + "/corvane/registry.ini";
    struct {
        // Decides whether a registry file exists in this pass. Both passes fail in the same way;
        // only the folder searched and the reason given for it differ.
        bool fromRegistry;
        std::string folder, origin;
    } cases[] = {
        {false, f.game + "/", "(the current folder, as no InstPath is in " + registry + ")"},
        {true, install + "/", "(InstPath in " + registry + ")"},
    };
    for (const auto& c : cases) {
        // Clears the registry before each pass, so the case without one cannot pick up a value
        // left by another.
        std::filesystem::remove_all(f.config + "/corvane");
        if (c.fromRegistry) {
            std::filesystem::create_directories(f.config + "/corvane");
            // The doubled backslash is C++ escaping; the section name in the file has a single
            // one.
            keva_test::WriteFileBytes(registry, "[SOFTWARE\\corvane]\nInstPath=" + install + "\n");
        }
        std::string err;
        auto r = RunCapturingStderr(kProgram, {}, f.game, Env(f), err);
        ASSERT_TRUE(r.exited);
        // The program returns -1, and a process status keeps only the low eight bits: -1 & 0xFF =
        // 255.
        EXPECT_EQ(r.status, 255);
        EXPECT_TRUE(Contains(err, "keva10: no data source DATA (a folder or an archive) in " + c.folder + " " + c.origin))
            << err;
        // The box keeps its text (without a display it is on stderr too).
        EXPECT_TRUE(Contains(err, "[ソラメルカ] MainWindow:FileJoin\n連結ファイル DATA を読み込めません。")) << err;
    }
}

TEST(Program, SettingsThatCannotBeWrittenAreReportedAndTheOldFilesKept)
{
    Folders f = MakeFolders("prog-readonly");
    // As a read-only folder would (also for root): the temporary file beside
    // Novel.ini cannot be made, nor the SAVE folder.
    keva_test::WriteFileBytes(f.game + "/Novel.ini", "[System]\nNoneEffect=1\n");
    // A folder occupying the temporary name makes opening it for writing fail for every user.
    // Plain permissions would not do, since root ignores them.
    std::filesystem::create_directories(f.game + "/Novel.ini.tmp");
    keva_test::WriteFileBytes(f.game + "/SAVE", "a file");
    std::string err;
    auto r = RunCapturingStderr(kProgram, {}, f.game, Env(f), err);
    ASSERT_TRUE(r.exited) << r.signal;
    // Settings that cannot be saved are reported but do not turn a normal end into a failure.
    EXPECT_EQ(r.status, 0);
    const std::string folder = f.game + "\\";  // the install folder as the engine holds it
    EXPECT_TRUE(Contains(err, "[ソラメルカ] 書き込みエラー\nOBJECT:CMainWindow\nFILE:" + folder + "Novel.ini\n")) << err;
    EXPECT_TRUE(Contains(err, "[ソラメルカ] 書き込みエラー\nOBJECT:CSaveData\nFILE:" + folder + "SAVE\\CONFIG.SAV\n"))
        << err;
    // The new text goes to the temporary file first, so when that cannot be made the old settings
    // stay untouched.
    EXPECT_EQ(keva_test::ReadFileBytes(f.game + "/Novel.ini"), "[System]\nNoneEffect=1\n");
    EXPECT_EQ(keva_test::ReadFileBytes(f.game + "/SAVE"), "a file");
}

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
    // The log belongs to the crash path, so a normal end must not leave one.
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
    // A start-up that fails does not write settings back, so the folder is not given a new file.
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));
}

TEST(Program, InstallFolderComesFromTheRegistryStandIn)
{
    Folders f = MakeFolders("prog-registry");
    std::string install = f.root + "/installed";
    // Both folders hold usable data, so the program starts either way; only the place where
    // Novel.ini turns up shows which one it chose.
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
    // A folder with the file's name cannot be read as a file by any user, whatever the
    // permissions.
    std::filesystem::create_directories(f.config + "/corvane/registry.ini");  // a folder, not a file
    auto r = keva_test::RunProgram(kProgram, {}, f.game, Env(f));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(Exists(f.game + "/Novel.ini"));
}

TEST(Program, ASecondInstanceRaisesTheFirstAndExitsZero)
{
    Folders f = MakeFolders("prog-second");
    // These three are declared before the instance whose handler refers to them, so they are
    // destroyed after it.
    std::mutex lock;
    std::condition_variable cv;
    std::string asked;
    // Uses the name and the lock folder that the child will use, so the child meets a lock that is
    // already held.
    platform::SingleInstance first("KEVA10", f.runtime);
    // The request arrives while this thread is busy with the child or waiting, so the title is
    // handed over under the mutex.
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
        // The condition is tested before waiting, so a request that came while the child was still
        // running is not missed. The limit of 20 seconds keeps a lost request from hanging the
        // suite.
        cv.wait_for(g, std::chrono::seconds(20), [&] { return !asked.empty(); });
    }
    EXPECT_EQ(asked, "ソラメルカ");
    // The first one still holds its lock.
    platform::SingleInstance probe("KEVA10", f.runtime);
    // A third object asks about the same lock, which shows that raising the first instance did not
    // make it give the lock up.
    EXPECT_TRUE(probe.OtherRunning());
}

namespace {

// 300 distinct names, so that the ring keeps the last 256.
const char* StepName(int i)
{
    // Static and filled once per entry, so the returned pointers stay valid for the rest of the
    // process, even after the call that traced them.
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
    // Without this the loop would deliver the pending close and end, and the frame hooks would not
    // see a game that keeps running. Hooks that post messages of their own must do so after this
    // call.
    platform::MessageQueue::Instance().Clear();
    if (gpMainWindow) gpMainWindow->mbForceClose = 0;
}

}  // namespace

TEST(Program, AFrameThatThrowsWritesTheCrashLogAndExits255)
{
    Folders f = MakeFolders("prog-throw");
    // Fills the table before the child is made; the child inherits the finished strings and only
    // looks them up.
    for (int i = 0; i < 300; ++i) StepName(i);
    std::string boxFile = f.root + "/box.txt";
    auto r = keva_test::RunInChild(
        [&] {
            platform::FakeMessageBox box;
            platform::FakeScope fakes;
            fakes.Use(box);
            AppOptions o;
            // Puts the lock in the test's own folder, so a game running elsewhere cannot make this
            // one exit as a second instance.
            o.lockFolder = f.runtime;
            // Leaves the exception to AppMain's own catch; the test after this one keeps the
            // handler on and uses a real signal.
            o.installCrashHandler = false;
            o.startHook = StandInForARunningGame;
            o.frameHook = [] {
                // More steps than the ring holds, so the oldest must be overwritten before the log
                // is written.
                for (int i = 0; i < 300; ++i) TRACE(StepName(i));
                throw std::runtime_error("frame failed");
            };
            int rc = AppMain(o);
            std::string shown;
            for (const auto& s : box.shown) shown += s.caption + "|" + s.text + "\n";
            // The recorded boxes live in the child's memory, so a file carries them back to the
            // parent.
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
    // Start-up may have shown boxes of its own earlier, so only the end of the text is compared.
    // The length check keeps the subtraction below from wrapping.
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
            // The crash handler stays at its default here, because a signal does not pass through
            // C++ exception handling.
            o.frameHook = [] {
                TRACE("Test::BeforeFault");
                std::raise(SIGSEGV);
            };
            return AppMain(o);
        },
        f.game, Env(f));
    // The process must end by exiting with a status; being killed by SIGSEGV would make this
    // false.
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 255);
    std::string log = keva_test::ReadFileBytes(f.game + "/ZRLog.txt");
    // The step traced just before the fault has to be the last entry, directly above the closing
    // line.
    EXPECT_NE(log.find("Test::BeforeFault\nNew\n"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this checks that the log
    // begins with its heading and entry 0001.
    EXPECT_EQ(log.rfind("\x81\x79\x8E\xC0\x8D\x73\x83\x8D\x83\x4F\x81\x7A\nOld\n0001:", 0), 0u);
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));
}

#ifdef KEVA_COMPANION_DIR
TEST(Program, TheDebugCompanionIsFoundByTheLinkerSearchAndToldOfStartAndEnd)
{
    Folders f = MakeFolders("prog-companion");
    auto env = Env(f);
    // The library is given to the system linker by folder alone, so the program has to look it up
    // by its plain name.
    env["LD_LIBRARY_PATH"] = KEVA_COMPANION_DIR;
    env["ZRDEBUG_FAKE_LOG"] = f.root + "/calls.txt";
    auto r = keva_test::RunProgram(kProgram, {}, f.game, env);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // The number after ZRDInitialize is 0 because no settings file asks for DebugWndAttach; the
    // next test shows the window's own number there.
    EXPECT_EQ(keva_test::ReadFileBytes(f.root + "/calls.txt"), "ZRDInitialize 0\nZRDRelease\n");
}

TEST(DebugCompanion, ExportsAreLookedUpAtEachCallAndMissingOnesSkipped)
{
    std::string dir = keva_test::MakeTempDir("companion");
    SetInstallPath(dir + "/");
    MakeGameFolder(dir);
    platform::MessageQueue::Instance().Clear();
    keva_test::WriteFileBytes(dir + "/Novel.ini", "[MainWindow]\nDebugWndAttach=1\n");
    // A full path, because this test runs in the suite's own process, where the linker's search
    // folders are already fixed. The plain name is put back at the end for later tests.
    debugcompanion::SetLibraryName(KEVA_COMPANION_DIR "/libZRDebug.so");
    platform::FakeMessageBox box;
    platform::FakeScope fakes;
    fakes.Use(box);
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    ASSERT_NE(w.mpDebugLib, nullptr);
    // The companion returns its record of calls as one growing text. The pointer leads into the
    // loaded library, so it is not used again once the window has closed.
    auto calls = reinterpret_cast<const char* (*)()>(w.mpDebugLib->Find("ZRDFakeCalls"));
    ASSERT_NE(calls, nullptr);
    // With DebugWndAttach the companion receives the window's number.
    EXPECT_EQ(std::string(calls()), "ZRDInitialize " + std::to_string(w.GetHwnd()->Id()) + "\n");

    debugcompanion::OnSnrFileChange("start.snr");
    debugcompanion::OnUpdateLayBlend(1, 2, 1);  // not exported: skipped
    debugcompanion::OnUpdateValue(3, -4);
    debugcompanion::OnUpdateLayCamXYRate(1, 2, 0.5f);
    debugcompanion::OnLayOverlap();  // not exported
    // The record is cumulative, so the first line is expected again. The two calls without an
    // export leave no trace in it, and 0.5 is printed with two decimals.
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
                // Removes the close that start-up posted, so the count starts from exactly the
                // five messages posted below.
                q.Clear();
                // A thread message first: removed and dropped, never dispatched.
                q.Post(nullptr, platform::WM_CLOSE, 0, 0);
                for (int i = 0; i < 3; ++i) gpMainWindow->GetHwnd()->Post(platform::WM_TIMER, uintptr_t(i), 0);
                // The close at the end of the queue must not stop at a question.
                gpMainWindow->mbForceClose = 1;
                gpMainWindow->GetHwnd()->Post(platform::WM_CLOSE);
            };
            o.frameHook = [&passes] {
                // Runs after a pass has taken its message, so it records what is left: 4 once the
                // thread message is gone, then 3, 2 and 1 after the timers. The close leaves 1
                // again, because it posts the quit.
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

namespace {

// AppMain's options for a game that runs: no crash handler (the catch-all is
// what these cases check), `arm` after start-up, `frame` before each frame.
AppOptions RunningGame(const Folders& f, std::function<void()> arm, std::function<void()> frame = {})
{
    AppOptions o;
    o.lockFolder = f.runtime;
    o.installCrashHandler = false;
    // Captures arm by value, since the options are used after this function has returned.
    o.startHook = [arm] {
        // Comes before arm(), so messages that arm() posts are not cleared with the rest.
        StandInForARunningGame();
        if (arm) arm();
    };
    o.frameHook = std::move(frame);
    return o;
}

// Writes the texts of the boxes shown, one a line.
void WriteBoxes(const platform::FakeMessageBox& box, const std::string& file)
{
    std::string shown;
    for (const auto& s : box.shown) shown += s.text + "\n";
    keva_test::WriteFileBytes(file, shown);
}

}  // namespace

TEST(Program, ASignalEndsAnUnansweredBoxAndTheGameClosesNormally)
{
    Folders f = MakeFolders("prog-signal-box");
    const std::string boxFile = f.root + "/box.txt";
    for (int signal : {SIGTERM, SIGINT}) {
        // Both passes share one folder, and this file is the evidence of a normal shut-down, so
        // the one from the first pass has to go.
        std::filesystem::remove(f.game + "/Novel.ini");
        auto r = keva_test::RunInChild(
            [&] {
                platform::FakeMessageBox box;
                platform::FakeScope fakes;
                fakes.Use(box);
                bool reported = false;
                int rc = AppMain(RunningGame(
                    f, [&box] { box.shown.clear(); },  // start-up's own boxes
                    [&, signal] {
                        // The hook runs again on later frames; the flag keeps the error to a
                        // single box while the game closes.
                        if (reported) return;
                        reported = true;
                        // The box waits for a click that never comes; the signal comes instead.
                        box.waitForCancel = true;
                        // The signal is sent once the box is being shown, so it arrives while the
                        // program is held there.
                        box.onShow = [signal] { ::kill(::getpid(), signal); };
                        gpMainWindow->ErrorRead("CTest", "MISSING.MGD");
                    }));
                WriteBoxes(box, boxFile);
                return rc;
            },
            f.game, Env(f));
        ASSERT_TRUE(r.exited) << "signal " << signal << " ended it with " << r.signal;
        EXPECT_EQ(r.status, 0) << signal;
        // One box, then the normal shut-down: the settings were written back.
        EXPECT_EQ(keva_test::ReadFileBytes(boxFile), "読み込みエラー\nOBJECT:CTest\nFILE:MISSING.MGD\n") << signal;
        EXPECT_TRUE(Exists(f.game + "/Novel.ini")) << signal;
    }
}

TEST(Program, ASignalEndsTheCrashBox)
{
    Folders f = MakeFolders("prog-signal-crash");
    auto r = keva_test::RunInChild(
        [&] {
            platform::FakeMessageBox box;
            platform::FakeScope fakes;
            fakes.Use(box);
            return AppMain(RunningGame(f, {}, [&box] {
                // Switched on only now, so boxes from start-up are not left waiting for a cancel.
                box.waitForCancel = true;
                box.onShow = [] { ::kill(::getpid(), SIGTERM); };
                throw std::runtime_error("frame failed");
            }));
        },
        f.game, Env(f));
    ASSERT_TRUE(r.exited) << r.signal;
    // The crash decides the result: the signal only dismisses the box, and the status is still
    // that of a failed run.
    EXPECT_EQ(r.status, 255);
    EXPECT_TRUE(Exists(f.game + "/ZRLog.txt"));
    EXPECT_FALSE(Exists(f.game + "/Novel.ini"));
}

namespace {

// The replacement procedure is a plain function and cannot capture anything, so the one it stands
// in front of is kept here.
platform::WindowProcedure gMainProcedure = nullptr;

intptr_t ThrowOnTimer(platform::Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // Only the timer message fails; everything else reaches the procedure that was there before,
    // so the window still behaves normally.
    if (message == platform::WM_TIMER) throw std::runtime_error("handler failed");
    return gMainProcedure(w, message, wParam, lParam);
}

}  // namespace

TEST(Program, AnErrorInAWindowHandlerOrEventTranslationTakesTheCrashPath)
{
    struct {
        const char* where;
        std::function<void()> arm;
    } cases[] = {
        {"window handler",
         [] {
             platform::Window* w = gpMainWindow->GetHwnd();
             // SetProcedure hands back the procedure it replaces, which has to be stored before
             // the next message comes through ThrowOnTimer.
             gMainProcedure = w->SetProcedure(ThrowOnTimer);
             w->Post(platform::WM_TIMER, 1, 0);
         }},
        {"event translation",
         [] {
             // The observer throws as soon as it sees the injected key below, so the error arises
             // while input is being handled and not inside a window procedure.
             platform::MessageQueue::Instance().SetInputObserver(
                 [](const platform::InputEvent&) { throw std::runtime_error("translation failed"); });
             platform::InputEvent key;
             key.type = platform::InputEvent::kKeyDown;
             key.code = 4;
             platform::InjectInputForTest(key);
         }},
    };
    for (const auto& c : cases) {
        // New folders for each case, so a log left by the first cannot satisfy the second.
        Folders f = MakeFolders("prog-handler");
        const std::string boxFile = f.root + "/box.txt";
        auto r = keva_test::RunInChild(
            [&] {
                platform::FakeMessageBox box;
                platform::FakeScope fakes;
                fakes.Use(box);
                int rc = AppMain(RunningGame(f, c.arm));
                WriteBoxes(box, boxFile);
                return rc;
            },
            f.game, Env(f));
        ASSERT_TRUE(r.exited) << c.where << ": " << r.signal;
        EXPECT_EQ(r.status, 255) << c.where;
        EXPECT_TRUE(Exists(f.game + "/ZRLog.txt")) << c.where;
        const std::string shown = keva_test::ReadFileBytes(boxFile);
        const std::string last = "予期せぬエラーが発生しました。\nエラーログを出力しました。\n" + f.game + "\\ZRLog.txt\n";
        ASSERT_GE(shown.size(), last.size()) << c.where;
        EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << c.where;
    }
}

// ---- with a real display (scripts/xvfb-check) ----

namespace {

// The script asks for the X11 video driver on its Xvfb display; every other
// run (the headless suite, a plain run on a desktop) skips this check.
bool OnDisplay()
{
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Both are required: a desktop session usually has DISPLAY set as well, and must not be taken
    // for the script's run.
    return std::getenv("DISPLAY") && driver && std::string(driver) == "x11";
}

}  // namespace

TEST(CloseXvfb, ASignalEndsTheRealBoxOfAFailedStartUp)
{
    if (!OnDisplay()) GTEST_SKIP() << "needs an X display with SDL_VIDEODRIVER=x11 (scripts/xvfb-check)";
    Folders f = MakeFolders("prog-xvfb-box");
    std::filesystem::remove_all(f.game);
    std::filesystem::create_directories(f.game);  // no game data: a box waits for a click
    auto env = Env(f);
    env["SDL_VIDEODRIVER"] = "";
    auto r = keva_test::RunInChild(
        [&] {
            // The program gets a process of its own below the child, so there is a pid to signal
            // and a parent that collects the result.
            const pid_t child = ::fork();
            if (child == 0) {
                ::execl(kProgram.c_str(), kProgram.c_str(), static_cast<char*>(nullptr));
                // Reached only if the program could not be started; _exit ends the fork without
                // running the exit handlers it copied from the test program.
                _exit(127);
            }
            // Time for the box to come up; the outcome is the same if it is not up yet.
            ::sleep(2);
            ::kill(child, SIGTERM);
            int status = 0;
            if (::waitpid(child, &status, 0) != child) return 1;
            // A program killed by the signal gives 100 plus its number, 115 for SIGTERM, which
            // cannot be confused with the 255 of a failed start-up.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
        },
        f.game, env, 15000);
    ASSERT_TRUE(r.exited) << "the box held the program: " << r.signal;
    EXPECT_EQ(r.status, 255);  // start-up failed
}
