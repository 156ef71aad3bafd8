/*
 * Runs the window base class against headless windows and checks how an object and its window are
 * joined and parted: creation, attaching to an existing window, detaching and destruction.
 * Messages are watched at two points: Recorder logs what reaches the object, and RecordingPrev
 * logs what is passed on to the replaced procedure. The log behind RecordingPrev and the class
 * registration are global, so the fixture resets both before a test starts.
 */
#include <gtest/gtest.h>

#include <vector>

#include "shell/CAppBaseWindow.h"

using namespace platform;

namespace {

struct Call {
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};
std::vector<Call> gPrev;  // what reached the previous procedure

// A plain function has no object to write to, hence the global log. It still answers through the
// default procedure, so the window behaves normally under test.
intptr_t RecordingPrev(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    gPrev.push_back(Call{message, wParam, lParam});
    return DefaultWindowProcedure(w, message, wParam, lParam);
}

bool PrevSaw(uint32_t message)
{
    for (const auto& c : gPrev)
        if (c.message == message) return true;
    return false;
}

class Recorder : public CAppBaseWindow {
public:
    std::vector<uint32_t> seen;
    // Logs before the base class acts, so messages that the base handles itself are recorded too.
    intptr_t WndProc(uint32_t message, uintptr_t w, intptr_t l) override
    {
        seen.push_back(message);
        return CAppBaseWindow::WndProc(message, w, l);
    }
};

class SelfDeleting : public CAppBaseWindow {
public:
    // The flag must outlive the object, because the destructor writes through this pointer.
    explicit SelfDeleting(bool* deleted) : mDeleted(deleted) {}
    ~SelfDeleting() override { *mDeleted = true; }
    const char* GetClsName() const override { return "CTestWindow"; }

private:
    bool* mDeleted;
};

class AppBaseWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        gPrev.clear();
        // Registration is static and would carry the class name of an earlier test into this one.
        CAppBaseWindow::ResetClassRegistration();
        MessageQueue::Instance().Clear();
    }
    void TearDown() override
    {
        // Runs after the locals of the test body are gone, so a window left here has already lost
        // its object.
        for (Window* w : Window::All()) Window::Destroy(w);
        MessageQueue::Instance().Clear();
    }
};

}  // namespace

TEST_F(AppBaseWindow, MessagesBeforeCreateGetTheDefaultAnswer)
{
    Recorder r;
    ASSERT_TRUE(r.CreateWnd("t", "GAMECLASS", WS_CAPTION, 0, 0, 800, 600, nullptr, nullptr, 0, 0));
    ASSERT_NE(r.GetHwnd(), nullptr);
    // WM_NCCREATE came before the object was known; WM_CREATE went to OnCreate.
    for (uint32_t m : r.seen) EXPECT_NE(m, WM_NCCREATE);
    EXPECT_EQ(r.GetHwnd()->GetUserData(), &r);
    EXPECT_NE(r.GetAtom(), 0);
    r.DestroyWnd();
    EXPECT_EQ(r.GetHwnd(), nullptr);
    EXPECT_EQ(r.GetAtom(), 0);
}

TEST_F(AppBaseWindow, OnlyTheFirstClassNameIsRegistered)
{
    Recorder a, b;
    ASSERT_TRUE(a.CreateWnd("a", "GAMECLASS", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, 0, 0));
    ASSERT_TRUE(b.CreateWnd("b", "OTHERCLASS", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, 0, 0));
    EXPECT_EQ(CAppBaseWindow::GetRegisteredClassName(), "GAMECLASS");
    EXPECT_NE(CAppBaseWindow::GetClassAtom(), 0);
}

TEST_F(AppBaseWindow, UnhandledMessagesReachThePreviousProcedureUnchanged)
{
    Window* w = Window::Create("sub", 0, 0, 100, 100, WS_CAPTION, RecordingPrev, nullptr);
    ASSERT_NE(w, nullptr);
    Recorder r;
    r.ClsAttach(w);
    EXPECT_EQ(r.GetPrevProc(), RecordingPrev);
    // The exact count of three below needs a log free of anything sent during creation or
    // attaching.
    gPrev.clear();

    w->Send(0x7777, 11, 22);  // not in the table
    w->Send(WM_SETFOCUS, 5, 7);  // the switch hands over wParam only
    w->Send(WM_MOVE, 3, 4);
    ASSERT_EQ(gPrev.size(), 3u);
    EXPECT_EQ(gPrev[0].message, 0x7777u);
    EXPECT_EQ(gPrev[0].wParam, 11u);
    EXPECT_EQ(gPrev[0].lParam, 22);
    EXPECT_EQ(gPrev[1].wParam, 5u);
    EXPECT_EQ(gPrev[1].lParam, 0);
    EXPECT_EQ(gPrev[2].lParam, 4);

    // Alt alone is not forwarded; other system keys are.
    gPrev.clear();
    EXPECT_EQ(w->Send(WM_SYSKEYDOWN, 18, 0), 0);
    EXPECT_FALSE(PrevSaw(WM_SYSKEYDOWN));
    w->Send(WM_SYSKEYDOWN, 65, 0);
    EXPECT_TRUE(PrevSaw(WM_SYSKEYDOWN));

    // Giving the window back restores its procedure.
    EXPECT_EQ(r.ClsDetach(), w);
    EXPECT_EQ(w->GetProcedure(), RecordingPrev);
    EXPECT_EQ(w->GetUserData(), nullptr);
    size_t before = r.seen.size();
    w->Send(0x7777, 0, 0);
    EXPECT_EQ(r.seen.size(), before);
}

TEST_F(AppBaseWindow, NcDestroyDeletesOtherClassesButNotTheBaseClass)
{
    bool deleted = false;
    // No delete follows: the object frees itself while DestroyWnd runs, so s must not be used
    // after that call.
    auto* s = new SelfDeleting(&deleted);
    ASSERT_TRUE(s->CreateWnd("s", "GAMECLASS", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, 0, 0));
    s->DestroyWnd();
    EXPECT_TRUE(deleted);

    Recorder r;
    // Read after the first window has registered the class, so the difference comes from r alone.
    int atoms = CAppBaseWindow::LiveAtomCount();
    ASSERT_TRUE(r.CreateWnd("r", "GAMECLASS", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, 0, 0));
    EXPECT_EQ(CAppBaseWindow::LiveAtomCount(), atoms + 1);  // the name atom
    r.DestroyWnd();
    EXPECT_EQ(r.GetHwnd(), nullptr);  // the object lives on, detached
    EXPECT_EQ(CAppBaseWindow::LiveAtomCount(), atoms);
}

TEST_F(AppBaseWindow, AnObjectDeletedBeforeItsWindowLeavesNoDanglingProcedure)
{
    Window* w = nullptr;
    {
        Recorder r;
        ASSERT_TRUE(r.CreateWnd("r", "GAMECLASS", WS_CAPTION, 0, 0, 100, 100, nullptr, nullptr, 0, 0));
        w = r.GetHwnd();
    }
    ASSERT_TRUE(Window::IsWindow(w));
    EXPECT_EQ(w->GetUserData(), nullptr);
    // The window outlived r; a procedure or user data still leading to r would touch a dead stack
    // object here.
    EXPECT_EQ(w->Send(0x7777, 0, 0), 0);
    Window::Destroy(w);
}
