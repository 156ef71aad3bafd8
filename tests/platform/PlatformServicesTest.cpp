// Single instance, message boxes, libraries and the fatal-signal path.
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>

#include <unistd.h>

#include "platform/Backends.h"
#include "platform/CrashHandler.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/SingleInstance.h"
#include "platform/Window.h"
#include "tests/support/ShellProcess.h"
#include "tests/support/TestEnv.h"

using namespace platform;

TEST(SingleInstance, SecondAcquireFailsAndRaisesTheFirst)
{
    std::string dir = keva_test::MakeTempDir("single");
    std::mutex lock;
    std::condition_variable cv;
    std::string asked;

    SingleInstance first("KEVA10", dir);
    first.SetRaiseHandler([&](const std::string& title) {
        std::lock_guard<std::mutex> g(lock);
        asked = title;
        cv.notify_all();
    });
    ASSERT_TRUE(first.Acquire());

    // Another process cannot take the lock, and its request reaches the first.
    auto r = keva_test::RunInChild(
        [&dir] {
            SingleInstance second("KEVA10", dir);
            if (second.Acquire()) return 1;
            if (!second.OtherRunning()) return 2;
            return second.AskToRaise("\xE3\x82\xBD\xE3\x83\xA9") ? 0 : 3;
        },
        "", {});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    {
        std::unique_lock<std::mutex> g(lock);
        cv.wait_for(g, std::chrono::seconds(20), [&] { return !asked.empty(); });
    }
    EXPECT_EQ(asked, "\xE3\x82\xBD\xE3\x83\xA9");

    // After the first lets go, a new one may start.
    first.Release();
    auto r2 = keva_test::RunInChild(
        [&dir] {
            SingleInstance again("KEVA10", dir);
            return again.Acquire() ? 0 : 1;
        },
        "", {});
    EXPECT_TRUE(r2.exited);
    EXPECT_EQ(r2.status, 0);
}

TEST(SingleInstance, TheDefaultHandlerRaisesTheWindowOfThatTitleOnTheMainThread)
{
    std::string dir = keva_test::MakeTempDir("single-raise");
    ASSERT_TRUE(Window::VideoAvailable());
    Window* w = Window::Create("\xE3\x82\xBD", 0, 0, 100, 100, WS_CAPTION, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    auto& q = MessageQueue::Instance();
    Message m;
    while (q.PeekOne(m)) {
    }
    w->Validate();
    SingleInstance first("KEVA10", dir);
    ASSERT_TRUE(first.Acquire());
    auto r = keva_test::RunInChild(
        [&dir] {
            SingleInstance second("KEVA10", dir);
            return second.AskToRaise("\xE3\x82\xBD") ? 0 : 1;
        },
        "", {});
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.status, 0);
    // The request wakes the wait; the next pass raises (and repaints) the window.
    ASSERT_TRUE(q.WaitForMessage(20000));
    EXPECT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.window, w);
    Window::Destroy(w);
}

TEST(SingleInstance, StaleSocketOfACrashedInstanceIsReplaced)
{
    std::string dir = keva_test::MakeTempDir("single-stale");
    keva_test::WriteFileBytes(dir + "/KEVA10.sock", "left over");
    SingleInstance first("KEVA10", dir);
    ASSERT_TRUE(first.Acquire());
    SingleInstance probe("KEVA10", dir);
    EXPECT_TRUE(probe.OtherRunning());
    EXPECT_TRUE(probe.AskToRaise("x"));
}

TEST(MessageBox, FakeRecordsUtf8AndAnswersFromTheScript)
{
    FakeMessageBox fake;
    fake.answers = {kBoxYes};
    FakeScope fakes;
    fakes.Use(fake);
    // "終了しますか？" in Shift-JIS.
    int a = ShowMessageBox("\x8F\x49\x97\xB9\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48", "\x83\x5C",
                           BoxIcon::kQuestion, BoxButtons::kYesNo);
    int b = ShowMessageBox("x", "y", BoxIcon::kError, BoxButtons::kYesNo);
    fakes.Restore();
    EXPECT_EQ(a, kBoxYes);
    EXPECT_EQ(b, kBoxNo);  // script used up: the safe answer
    ASSERT_EQ(fake.shown.size(), 2u);
    EXPECT_EQ(fake.shown[0].text, "終了しますか？");
    EXPECT_EQ(fake.shown[0].caption, "ソ");
    EXPECT_EQ(fake.shown[0].icon, BoxIcon::kQuestion);
}

TEST(MessageBox, WithoutADisplayTheTextGoesToStderr)
{
    ::testing::internal::CaptureStderr();
    int a = ShowMessageBox("abc", "cap", BoxIcon::kError, BoxButtons::kOk);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(a, kBoxOk);
    EXPECT_NE(err.find("abc"), std::string::npos);
}

TEST(Library, MissingLibraryAndSymbolGiveNull)
{
    EXPECT_EQ(Library::Load("libkeva-no-such-library.so"), nullptr);
    EXPECT_EQ(Library::Load(""), nullptr);
#ifdef KEVA_COMPANION_DIR
    std::unique_ptr<Library> lib = Library::Load(KEVA_COMPANION_DIR "/libZRDebug.so");
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(lib->Find("ZRDInitialize"), nullptr);
    EXPECT_EQ(lib->Find("ZRDOnLayOverlap"), nullptr);
#endif
}

namespace {
void WriteMarker(int fd)
{
    const char text[] = "crash log\n";
    (void)!::write(fd, text, sizeof(text) - 1);
}
}  // namespace

TEST(CrashHandler, FatalSignalWritesTheLogAndExits255)
{
    std::string dir = keva_test::MakeTempDir("crash");
    std::string log = dir + "/ZRLog.txt";
    for (int sig : {SIGSEGV, SIGFPE, SIGABRT}) {
        ::unlink(log.c_str());
        auto r = keva_test::RunInChild(
            [&log, sig] {
                InstallCrashHandler(log, WriteMarker, 255);
                ::raise(sig);
                return 0;
            },
            "", {});
        EXPECT_TRUE(r.exited) << sig;
        EXPECT_EQ(r.status, 255) << sig;
        EXPECT_EQ(keva_test::ReadFileBytes(log), "crash log\n") << sig;
    }
}
