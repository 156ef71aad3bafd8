#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"

using namespace platform;

namespace {

struct Seen {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
// Shared by all windows of a test, because the procedure is a plain function with no state of its
// own. Tests clear it just before the step they want to observe.
std::vector<Seen> gSeen;

// Logs before handling, so messages caused by the default procedure appear after the one that
// triggered them. 0x7777 returns 42 to show that a result travels back through Send and Dispatch;
// the rest gets default handling.
intptr_t Recording(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    gSeen.push_back(Seen{message, wParam, lParam});
    if (message == 0x7777) return 42;
    return DefaultWindowProcedure(w, message, wParam, lParam);
}

class WindowMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        gSeen.clear();
        MessageQueue::Instance().Clear();
        ASSERT_TRUE(Window::VideoAvailable());
    }
    // A window whose creation messages have been taken from the queue.
    static Window* NewWindow()
    {
        Window* w = Window::Create("t", 0, 0, 800, 600, WS_CAPTION, Recording, nullptr);
        Message m;
        while (MessageQueue::Instance().PeekOne(m)) {
        }
        return w;
    }
    void TearDown() override
    {
        for (Window* w : Window::All()) Window::Destroy(w);
        MessageQueue::Instance().Clear();
    }
};

bool HasMessage(uint32_t m)
{
    for (const auto& s : gSeen)
        if (s.message == m) return true;
    return false;
}

}  // namespace

TEST_F(WindowMessages, CreationSendsNcCreateThenCreateAndDestroySendsDestroyThenNcDestroy)
{
    Window* w = Window::Create("t", 10, 20, 800, 600, WS_CAPTION, Recording, nullptr);
    ASSERT_NE(w, nullptr);
    // Creation may send more than these two messages, so only a minimum is required; destruction
    // below must send exactly two.
    ASSERT_GE(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].message, WM_NCCREATE);
    EXPECT_EQ(gSeen[1].message, WM_CREATE);
    gSeen.clear();
    Window::Destroy(w);
    ASSERT_EQ(gSeen.size(), 2u);
    EXPECT_EQ(gSeen[0].message, WM_DESTROY);
    EXPECT_EQ(gSeen[1].message, WM_NCDESTROY);
    EXPECT_FALSE(Window::IsWindow(w));
}

TEST_F(WindowMessages, SendIsADirectCallAndPostWaitsForTheLoop)
{
    Window* w = Window::Create("t", 0, 0, 800, 600, WS_CAPTION, Recording, nullptr);
    ASSERT_NE(w, nullptr);
    gSeen.clear();
    // The 42 comes straight from Recording, so the procedure has run before Send returns.
    EXPECT_EQ(w->Send(0x7777, 1, 2), 42);
    ASSERT_EQ(gSeen.size(), 1u);
    gSeen.clear();
    w->Post(0x7777, 3, 4);
    w->Post(WM_TIMER, 5, 6);
    // Posting alone must not reach the procedure.
    EXPECT_TRUE(gSeen.empty());

    auto& q = MessageQueue::Instance();
    Message m;
    // One message a pass, in posting order.
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.message, 0x7777u);
    EXPECT_EQ(m.wParam, 3u);
    // Dispatch passes the message to its window's procedure and returns that procedure's result.
    EXPECT_EQ(q.Dispatch(m), 42);
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_EQ(m.lParam, 6);
}

TEST_F(WindowMessages, PaintComesOnlyWhenNothingElseIsQueued)
{
    Window* w = NewWindow();
    ASSERT_NE(w, nullptr);
    auto& q = MessageQueue::Instance();
    Message m;
    w->Invalidate();
    w->Post(WM_TIMER);
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.message, WM_TIMER);
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_FALSE(w->PaintPending());
    EXPECT_FALSE(q.PeekOne(m));
}

TEST_F(WindowMessages, ThreadMessagesAndMessagesOfDestroyedWindowsAreNotDispatched)
{
    auto& q = MessageQueue::Instance();
    q.Post(nullptr, WM_CLOSE, 0, 0);  // posted before any window exists
    Window* w = Window::Create("t", 0, 0, 800, 600, WS_CAPTION, Recording, nullptr);
    ASSERT_NE(w, nullptr);
    w->Post(0x7777);
    Message m;
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.window, nullptr);
    // A message without a window has no procedure to call, so Dispatch returns 0.
    EXPECT_EQ(q.Dispatch(m), 0);
    gSeen.clear();
    Window::Destroy(w);
    // Destroy has logged its own messages; they are dropped so that only the dispatches below
    // count.
    gSeen.clear();
    while (q.PeekOne(m)) q.Dispatch(m);
    // The posted 0x7777 was still queued when its window went away. It may be removed from the
    // queue or ignored by Dispatch, but it must not reach the procedure.
    EXPECT_FALSE(HasMessage(0x7777));
}

TEST_F(WindowMessages, DefaultProcedureDestroysOnClose)
{
    Window* w = Window::Create("t", 0, 0, 800, 600, WS_CAPTION, Recording, nullptr);
    ASSERT_NE(w, nullptr);
    w->Post(WM_CLOSE);
    auto& q = MessageQueue::Instance();
    Message m;
    ASSERT_TRUE(q.PeekOne(m));
    // Recording forwards WM_CLOSE to the default procedure, which destroys the window during this
    // call, so WM_DESTROY is logged before Dispatch returns.
    q.Dispatch(m);
    EXPECT_FALSE(Window::IsWindow(w));
    EXPECT_TRUE(HasMessage(WM_DESTROY));
}

TEST_F(WindowMessages, QuitCarriesTheExitCode)
{
    auto& q = MessageQueue::Instance();
    q.PostQuit(-1);
    Message m;
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.message, WM_QUIT);
    // The code travels in an unsigned wParam; casting back through intptr_t and int recovers -1.
    EXPECT_EQ(static_cast<int>(static_cast<intptr_t>(m.wParam)), -1);
}

TEST_F(WindowMessages, WaitEndsForAPostFromAnotherThread)
{
    Window* w = NewWindow();
    ASSERT_NE(w, nullptr);
    auto& q = MessageQueue::Instance();
    Message m;
    std::thread poster([w] { MessageQueue::Instance().Post(w, WM_TIMER, 9, 0); });
    // The bound is far above what a wake takes; the test only needs it to end.
    EXPECT_TRUE(q.WaitForMessage(60000));
    poster.join();
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.message, WM_TIMER);
}

TEST_F(WindowMessages, WithAFakeClockTheWaitPassesOnThatClock)
{
    Window* w = NewWindow();
    ASSERT_NE(w, nullptr);
    auto& q = MessageQueue::Instance();
    Message m;
    FakeClock clock(1000);
    FakeScope fakes;
    fakes.Use(clock);
    // An hour on the fake clock, none on the real one (the test would time out).
    EXPECT_FALSE(q.WaitForMessage(3600000));
    EXPECT_EQ(clock.NowMs(), 1000u + 3600000u);
    // A queued message still ends it at once, and the clock stays.
    q.Post(w, WM_TIMER, 1, 0);
    EXPECT_TRUE(q.WaitForMessage(500));
    EXPECT_EQ(clock.NowMs(), 1000u + 3600000u);
}

TEST_F(WindowMessages, InputGoesToTheObserverAndDoesNotEndTheWait)
{
    Window* w = NewWindow();
    ASSERT_NE(w, nullptr);
    auto& q = MessageQueue::Instance();
    Message m;
    std::vector<InputEvent> input;
    q.SetInputObserver([&input](const InputEvent& e) { input.push_back(e); });
    InjectInputForTest(InputEvent{InputEvent::kKeyDown, 40, 0, 0, 0});
    InjectInputForTest(InputEvent{InputEvent::kButtonDown, 1, 5, 6, 0});
    // Only input is pending: a zero wait reports nothing, yet the input was seen.
    EXPECT_FALSE(q.WaitForMessage(0));
    q.SetInputObserver(nullptr);
    ASSERT_EQ(input.size(), 2u);
    EXPECT_EQ(input[0].type, InputEvent::kKeyDown);
    EXPECT_EQ(input[0].code, 40);
    EXPECT_EQ(input[1].type, InputEvent::kButtonDown);
    EXPECT_EQ(input[1].x, 5);
    EXPECT_FALSE(q.PeekOne(m));
}

TEST_F(WindowMessages, CloseRequestOfTheWindowSystemBecomesWmClose)
{
    Window* w = NewWindow();
    ASSERT_NE(w, nullptr);
    auto& q = MessageQueue::Instance();
    Message m;
    InjectQuitRequestForTest();
    ASSERT_TRUE(q.PeekOne(m));
    EXPECT_EQ(m.window, w);
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_FALSE(q.PeekOne(m));
}

TEST_F(WindowMessages, FindsWindowsByTitle)
{
    Window* a = Window::Create("one", 0, 0, 100, 100, WS_CAPTION, Recording, nullptr);
    // The title is the UTF-8 form of ソ, so the lookup must work for multi-byte titles too.
    Window* b = Window::Create("\xE3\x82\xBD", 0, 0, 100, 100, WS_CAPTION, Recording, nullptr);
    EXPECT_EQ(Window::FindByTitle("one"), a);
    EXPECT_EQ(Window::FindByTitle("\xE3\x82\xBD"), b);
    EXPECT_EQ(Window::FindByTitle("none"), nullptr);
}

TEST(Clock, FakeClockIsUsedAndWraps)
{
    FakeClock fake(0xFFFFFFF0u);
    FakeScope fakes;
    fakes.Use(fake);
    uint32_t start = NowMs();
    SleepMs(0x20);
    EXPECT_EQ(NowMs(), 0x10u);
    EXPECT_EQ(static_cast<int32_t>(NowMs() - start), 0x20);
    fakes.Restore();
}

TEST(WindowPlacement, TheTitleBarStaysReachableOnTheDesktop)
{
    constexpr int32_t kMax = 2147483647, kMin = -2147483647 - 1;
    // Two displays side by side; the second one lower and smaller.
    const std::vector<Rect> desks = {{0, 0, 1920, 1080}, {1920, 200, 3200, 1000}};
    struct {
        int32_t x, y, wantX, wantY;
    } cases[] = {
        {100, 50, 100, 50},             // on the first display
        {2000, 300, 2000, 300},         // on the second
        {-736, 0, -736, 0},             // 64 pixels of the top edge left on the screen
        {-737, 0, -736, 0},             // one pixel less
        {1856, 100, 1856, 100},         // 64 pixels in at the right edge
        {kMax, 0, 3200 - 64, 200},      // beyond every display: the nearest one's edge
        {kMax, kMax, 3200 - 64, 1000 - 64},
        {kMin, kMin, -736, 0},
        {0, -30, 0, 0},                 // title bar above the desktop
        {100, 1050, 100, 1080 - 64},    // title bar at the bottom edge
        {1500, 1070, 1500, 1080 - 64},  // nearer to the first display's bottom than to the second
    };
    for (const auto& c : cases) {
        int32_t x = c.x, y = c.y;
        KeepTitleBarOnDesktop(x, y, 800, desks);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
    }
    // Without any display rectangle an 800 x 600 desktop stands in.
    int32_t x = kMax, y = kMin;
    KeepTitleBarOnDesktop(x, y, 800, {});
    EXPECT_EQ(x, 800 - 64);
    EXPECT_EQ(y, 0);
}
