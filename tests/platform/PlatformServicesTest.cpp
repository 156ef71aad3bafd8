// Single instance, message boxes, libraries and the fatal-signal path.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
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

namespace {

// Records the title a first instance is asked to raise (on its listener thread).
struct RaiseRecorder {
    explicit RaiseRecorder(SingleInstance& first)
    {
        // The handler runs on the listener thread and Wait on the test's thread, so the title
        // changes hands under the lock. The lambda holds this, so the recorder must keep its
        // address while the handler can run.
        first.SetRaiseHandler([this](const std::string& title) {
            std::lock_guard<std::mutex> g(lock);
            asked = title;
            cv.notify_all();
        });
    }
    // The title, once asked for (a bound for a broken listener, not a timing).
    std::string Wait()
    {
        std::unique_lock<std::mutex> g(lock);
        // The condition is tested before the first sleep, so a title that came before Wait is not
        // missed. On time-out the empty string comes back and the caller's comparison fails
        // instead of hanging.
        cv.wait_for(g, std::chrono::seconds(20), [&] { return !asked.empty(); });
        return asked;
    }
    std::mutex lock;
    std::condition_variable cv;
    std::string asked;
};

}  // namespace

TEST(SingleInstance, SecondAcquireFailsAndRaisesTheFirst)
{
    std::string dir = keva_test::MakeTempDir("single");
    SingleInstance first("KEVA10", dir);
    // Set before Acquire, so the handler is in place before another process can reach the first.
    RaiseRecorder raised(first);
    ASSERT_TRUE(first.Acquire());

    // Another process cannot take the lock, and its request reaches the first.
    auto r = keva_test::RunInChild(
        [&dir] {
            // The child's return value becomes r.status: 1 the lock was taken twice, 2 the holder
            // was not seen, 3 the request failed, 0 all as wanted.
            SingleInstance second("KEVA10", dir);
            if (second.Acquire()) return 1;
            if (!second.OtherRunning()) return 2;
            return second.AskToRaise("\xE3\x82\xBD\xE3\x83\xA9") ? 0 : 3;
        },
        "", {});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(raised.Wait(), "\xE3\x82\xBD\xE3\x83\xA9");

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
    // Empties the queue, and Validate below clears the paint due for the new window. Otherwise the
    // WM_PAINT checked at the end could stem from creation and not from the request.
    while (q.PeekOne(m)) {
    }
    w->Validate();
    // No SetRaiseHandler here: this test is about what happens without one.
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
    // An ordinary file occupies the socket's path, where a plain bind would fail with "address in
    // use".
    keva_test::WriteFileBytes(dir + "/KEVA10.sock", "left over");
    SingleInstance first("KEVA10", dir);
    ASSERT_TRUE(first.Acquire());
    // The probe never acquires; it sees the lock although its holder is in the same process. Its
    // request gets through only if a live socket has replaced the left-over file.
    SingleInstance probe("KEVA10", dir);
    EXPECT_TRUE(probe.OtherRunning());
    EXPECT_TRUE(probe.AskToRaise("x"));
}

TEST(SingleInstance, ReleaseReturnsWhenTheWakeUpCannotBeWritten)
{
    std::string dir = keva_test::MakeTempDir("single-wake");
    // In a child with a bound: a release that hangs ends it by the timeout.
    auto r = keva_test::RunInChild(
        [&dir] {
            SingleInstance first("KEVA10", dir);
            if (!first.Acquire()) return 1;
            first.BreakWakeForTest();
            first.Release();
            return 0;
        },
        "", {}, 15000);
    // A child ended by the time-out has not exited by itself, so this tells a hang from a failed
    // Acquire, which gives status 1.
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 0);
}

TEST(SingleInstance, AClientThatTricklesIsDroppedAndTheNextOneServed)
{
    std::string dir = keva_test::MakeTempDir("single-trickle");
    SingleInstance first("KEVA10", dir);
    RaiseRecorder raised(first);
    ASSERT_TRUE(first.Acquire());

    // A client that sends a byte every 50 ms and never ends its line.
    int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string path = dir + "/KEVA10.sock";
    // Strictly less, because the copy below takes the terminating zero as well.
    ASSERT_LT(path.size(), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    std::atomic<bool> stop{false};
    // The loop ends on stop or on the first send that fails. MSG_NOSIGNAL turns a connection
    // closed by the listener into such a failure; without it SIGPIPE would end the whole test
    // process.
    std::thread trickle([&] {
        while (!stop && ::send(s, "x", 1, MSG_NOSIGNAL) == 1) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });

    auto r = keva_test::RunInChild(
        [&dir] {
            SingleInstance second("KEVA10", dir);
            return second.AskToRaise("second") ? 0 : 1;
        },
        "", {});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    // Served once the trickling client's second is up, long before it stops.
    const std::string asked = raised.Wait();
    // Must come before the join, which would otherwise last as long as the sends succeed. The
    // socket is closed after it, so the thread never sends on a closed descriptor.
    stop = true;
    trickle.join();
    ::close(s);
    EXPECT_EQ(asked, "second");
}

TEST(MessageBox, FakeRecordsUtf8AndAnswersFromTheScript)
{
    FakeMessageBox fake;
    // One answer for two boxes: the first takes it, the second finds the script empty.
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
    // The second byte of this Shift-JIS character, 0x5C, is also the ASCII backslash, so the pair
    // must be converted as one character.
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
    // The macro has to be a string literal, since it is joined to the file name at compile time.
    std::unique_ptr<Library> lib = Library::Load(KEVA_COMPANION_DIR "/libZRDebug.so");
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(lib->Find("ZRDInitialize"), nullptr);
    EXPECT_EQ(lib->Find("ZRDOnLayOverlap"), nullptr);
#endif
}

namespace {
// Called from a fatal signal, where only async-signal-safe functions may be used: write is one,
// stdio is not.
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
        // Each signal needs its own child because it ends the process, and the log is removed
        // first so that an earlier round's marker cannot pass for this one's.
        auto r = keva_test::RunInChild(
            [&log, sig] {
                InstallCrashHandler(log, WriteMarker, 255);
                ::raise(sig);
                // Reached only if raise returns; the status would then be 0 and not 255.
                return 0;
            },
            "", {});
        EXPECT_TRUE(r.exited) << sig;
        EXPECT_EQ(r.status, 255) << sig;
        EXPECT_EQ(keva_test::ReadFileBytes(log), "crash log\n") << sig;
    }
}
