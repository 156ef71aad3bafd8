// SIGTERM and SIGINT ask the program to close: the loop wakes, a box that is up
// ends, later boxes answer at once. Each case runs in a child process, since
// signal actions belong to the whole process.
#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

#include "platform/Backends.h"
#include "platform/CloseSignal.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "tests/support/ShellProcess.h"

using namespace platform;

namespace {

keva_test::ProcessResult InChild(const std::function<int()>& body)
{
    return keva_test::RunInChild(body, "", {});
}

}  // namespace

TEST(CloseSignal, ASignalEndsTheBoxThatIsUpAndLaterBoxesAnswerAtOnce)
{
    for (int signal : {SIGTERM, SIGINT}) {
        auto r = InChild([signal] {
            if (!InstallCloseSignals()) return 10;
            FakeMessageBox box;
            box.waitForCancel = true;
            box.answers = {kBoxYes, kBoxYes};
            // The signal comes while the box waits for a click.
            box.onShow = [signal] { ::kill(::getpid(), signal); };
            FakeScope fakes;
            fakes.Use(box);
            if (ShowMessageBox("q", "c", BoxIcon::kQuestion, BoxButtons::kYesNo) != kBoxNo) return 11;
            if (!CloseRequested() || !box.cancelled) return 12;
            // Nobody is left to answer: the next box is not shown.
            if (ShowMessageBox("later", "c", BoxIcon::kQuestion, BoxButtons::kYesNo) != kBoxNo) return 13;
            if (box.shown.size() != 1) return 14;
            fakes.Restore();
            RemoveCloseSignals();
            return CloseRequested() ? 15 : 0;
        });
        ASSERT_TRUE(r.exited) << "signal " << signal << " ended it with " << r.signal;
        EXPECT_EQ(r.status, 0) << signal;
    }
}

TEST(CloseSignal, ASignalWakesTheMessageLoop)
{
    auto r = InChild([] {
        if (!InstallCloseSignals()) return 10;
        MessageQueue::Instance().Clear();
        ::kill(::getpid(), SIGTERM);
        // The wait ends long before its bound.
        if (!MessageQueue::Instance().WaitForMessage(600000)) return 11;
        RemoveCloseSignals();
        return 0;
    });
    ASSERT_TRUE(r.exited) << r.signal;
    EXPECT_EQ(r.status, 0);
}

TEST(CloseSignal, ASecondSignalEndsTheProcessAtOnce)
{
    auto r = InChild([] {
        InstallCloseSignals();
        ::kill(::getpid(), SIGINT);
        ::kill(::getpid(), SIGTERM);
        return 0;
    });
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 128 + SIGTERM);
}

TEST(CloseSignal, RemoveGivesTheEarlierActionsBack)
{
    auto r = InChild([] {
        ::signal(SIGTERM, SIG_DFL);
        InstallCloseSignals();
        RemoveCloseSignals();
        ::kill(::getpid(), SIGTERM);
        return 0;
    });
    EXPECT_FALSE(r.exited);
    EXPECT_EQ(r.signal, SIGTERM);
}
