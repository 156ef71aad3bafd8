/*
 * Drives CMainWindow inside the test process, over a temporary install folder with empty data
 * sources and a Novel.ini that each case writes or leaves out. Create() reads the settings, builds
 * the services and opens the window; with no first screen it also forces a close and posts it, so
 * draining the queue carries a window through its whole shut-down and the write-back of its
 * settings. Tests that need a running game clear that posted close first. The message queue, the
 * install path and gpMainWindow are process-wide, so the fixture sets or clears them around each
 * test. Message boxes go to a fake that records them, which makes the error texts and the quit
 * question checkable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/InstallPath.h"
#include "framework/CDIBBaseScreen.h"
#include "graphics/CDIBDirtyRgn.h"
#include "media/CBGMBuffer.h"
#include "platform/Backends.h"
#include "platform/Display.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "platform/Profile.h"
#include "platform/Window.h"
#include "scenario/CSaveData.h"
#include "shell/CMainWindow.h"
#include "tests/support/TestEnv.h"

using namespace platform;

namespace {

// A main window whose flow has a current screen when the test says so.
class TestMainWindow : public CMainWindow {
public:
    // False during Create(), so start-up still takes the route without a first screen; tests raise
    // it afterwards to reach the behaviour of a game in progress.
    bool hasScreen = false;
    bool HasCurrentScreen() const override { return hasScreen; }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = keva_test::MakeTempDir("mainwnd");
        for (const char* source : {"DATA", "MGD", "MSD", "SE", "BGM", "VOICE"})
            std::filesystem::create_directories(dir + "/" + source);
        // The trailing slash is part of the value: paths are built by appending the file name
        // directly, as the expected error texts below show.
        SetInstallPath(dir + "/");
        ini = dir + "/Novel.ini";
        mFakes.Use(box);
        MessageQueue::Instance().Clear();
        CAppBaseWindow::ResetClassRegistration();
    }
    void TearDown() override
    {
        mFakes.Restore();
        for (Window* w : Window::All()) Window::Destroy(w);
        MessageQueue::Instance().Clear();
        // Tests point this at a window that is local to the test body and has ended by now, so it
        // must not carry over into the next test.
        gpMainWindow = nullptr;
    }
    // Runs the queue until it is empty; true when WM_QUIT came (exit code in *code).
    bool RunQueue(int* code = nullptr)
    {
        Message m;
        // Stops at an empty queue instead of waiting. After a quit it returns at once, so messages
        // queued behind it stay there for TearDown to clear, and *code is written only in that
        // case.
        while (MessageQueue::Instance().PeekOne(m)) {
            if (m.message == WM_QUIT) {
                if (code) *code = int(intptr_t(m.wParam));
                return true;
            }
            MessageQueue::Instance().Dispatch(m);
        }
        return false;
    }
    // No quit question was asked (start-up may report missing game data).
    bool NoQuestion() const
    {
        for (const auto& b : box.shown)
            if (b.buttons == BoxButtons::kYesNo) return false;
        return true;
    }
    std::string Value(const char* section, const char* key)
    {
        return Profile::GetString(section, key, "<none>", ini);
    }

    std::string dir, ini;
    // Declared before mFakes, so it is destroyed after it: the scope that points at this fake ends
    // while the fake still exists.
    FakeMessageBox box;
    FakeScope mFakes;
};

}  // namespace

TEST_F(MainWindow, ConstructorState)
{
    // Create() is not called here, so these are the values the constructor alone leaves behind.
    CMainWindow w;
    EXPECT_EQ(w.mnDisplayMode, 255);
    EXPECT_EQ(w.mbDeactivated, 255);
    EXPECT_EQ(w.mnFrameSpeed, 1);
    EXPECT_EQ(w.mbForceClose, 0);
    EXPECT_EQ(w.mnPauseCount, 0);
    EXPECT_EQ(w.mpDebugLib, nullptr);
}

TEST_F(MainWindow, MissingOrDamagedSettingsGiveTheDefaults)
{
    // Three kinds of bad input: no file at all, a file whose section header lacks its closing
    // bracket, and a proper section without keys. The null entry has to come first, while the
    // folder still has no Novel.ini.
    for (const char* content : {static_cast<const char*>(nullptr), "\x01\x02\xff\xfe[System\n==\n", "[System]\n"}) {
        if (content) keva_test::WriteFileBytes(ini, content);
        CMainWindow w;
        // Both globals outlive the window and are set to the opposite of their defaults, so the
        // checks below prove that reading assigns them even when the keys are missing.
        gbAlphaFlip = true;
        gbBGMSmallVolume = true;
        w.ReadSystemIni();
        EXPECT_EQ(w.mbNoneEffect, 0);
        EXPECT_EQ(w.mnFrameSpeed, 1);
        EXPECT_EQ(w.mbAltAndEnter, 0);
        EXPECT_EQ(w.mbSystemSE, 1);
        EXPECT_EQ(w.mbNonePause, 0);
        EXPECT_FALSE(gbBGMSmallVolume);
        EXPECT_FALSE(gbAlphaFlip);
    }
}

TEST_F(MainWindow, ReadsTheSystemKeys)
{
    // Flags are reduced to 0 or 1, so AltAndEnter=2 and NonePause=-1 both come out as 1, while
    // FrameSpeed keeps its number.
    keva_test::WriteFileBytes(ini, "[System]\nNoneEffect=1\nFrameSpeed=4\nAltAndEnter=2\nSystemSE=0\nNonePause=-1\n"
                                   "BGMSmallVolume=1\nAlphaFlip=1\n");
    CMainWindow w;
    w.ReadSystemIni();
    EXPECT_EQ(w.mbNoneEffect, 1);
    EXPECT_EQ(w.mnFrameSpeed, 4);
    EXPECT_EQ(w.mbAltAndEnter, 1);
    EXPECT_EQ(w.mbSystemSE, 0);
    EXPECT_EQ(w.mbNonePause, 1);
    EXPECT_TRUE(gbBGMSmallVolume);
    EXPECT_TRUE(gbAlphaFlip);
}

TEST_F(MainWindow, FrameSpeedStaysAtLeastOneAndOtherNonNumbersReadAsZero)
{
    struct {
        const char* text;
        int speed;
    } cases[] = {{"0", 1}, {"-5", 1}, {"abc", 1}, {"", 1}, {"3", 3}, {"2x", 2}};
    for (const auto& c : cases) {
        keva_test::WriteFileBytes(ini, std::string("[System]\nFrameSpeed=") + c.text + "\nSystemSE=abc\n");
        CMainWindow w;
        w.ReadSystemIni();
        EXPECT_EQ(w.mnFrameSpeed, c.speed) << c.text;
        // Text that is no number gives 0 here, not the default of 1 that a missing SystemSE key
        // gets.
        EXPECT_EQ(w.mbSystemSE, 0) << c.text;
        w.WriteSystemIni();
        // The corrected number is what gets saved: a file with FrameSpeed=-5 holds FrameSpeed=1
        // after the write-back.
        EXPECT_EQ(Value("System", "FrameSpeed"), std::to_string(c.speed)) << c.text;
    }
}

TEST_F(MainWindow, WriteBackKeepsOtherLinesAndWritesTheSevenKeysInOrder)
{
    keva_test::WriteFileBytes(ini, "; mine\n[MainWindow]\nd3d=0\n\n[System]\nNoneEffect=1\nPlayer=Kei\n");
    CMainWindow w;
    w.ReadSystemIni();
    w.WriteSystemIni();
    // The comment, the other section and the unknown Player key survive. NoneEffect is already
    // there and keeps its place; the six missing keys are appended to the end of their section in
    // a fixed order.
    EXPECT_EQ(keva_test::ReadFileBytes(ini),
              "; mine\n[MainWindow]\nd3d=0\n\n[System]\nNoneEffect=1\nPlayer=Kei\nFrameSpeed=1\nAltAndEnter=0\n"
              "SystemSE=1\nNonePause=0\nBGMSmallVolume=0\nAlphaFlip=0\n");
}

TEST_F(MainWindow, CreateOpensTheTitledWindowAndEndsWithoutAFirstScreen)
{
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    Window* hwnd = w.GetHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(hwnd->Title(), "ソラメルカ");
    Rect client = hwnd->GetClientRect();
    EXPECT_EQ(client.Width(), 800);
    EXPECT_EQ(client.Height(), 600);
    EXPECT_EQ(w.mbD3D, 1);  // the default for this platform's code
    // Centred on the desktop.
    Rect desk = Window::DesktopRect();
    // On a 1920x1080 desktop at the origin this gives x = (1920 - 800) / 2 = 560 and y = (1080 -
    // 600) / 2 = 240.
    EXPECT_EQ(w.mWindowRect[0], desk.left + (desk.Width() - 800) / 2);
    EXPECT_EQ(w.mWindowRect[1], desk.top + (desk.Height() - 600) / 2);

    // No first screen: force-close and a posted close, no question.
    EXPECT_EQ(w.mbForceClose, 1);
    // Starts at a value the program does not return, so the check for 0 shows that the quit
    // message really delivered its code.
    int code = -7;
    EXPECT_TRUE(RunQueue(&code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(NoQuestion());
    EXPECT_FALSE(Window::IsWindow(hwnd));
    EXPECT_EQ(w.GetHwnd(), nullptr);
    // The settings were written back.
    EXPECT_EQ(Value("System", "FrameSpeed"), "1");
    EXPECT_EQ(Value("System", "AlphaFlip"), "0");
    // mWindowRect can still be read here, because the window object outlives the platform window
    // that the close destroyed.
    EXPECT_EQ(Value("MainWindow", "Pos"),
              std::to_string(w.mWindowRect[0]) + "," + std::to_string(w.mWindowRect[1]));
    EXPECT_EQ(Value("MainWindow", "d3d"), "<none>");  // read only
}

// This platform counts as the newest system family, whose default is the
// renderer presentation.
TEST_F(MainWindow, RendererPresentationIsTheDefaultWithoutAD3dKey)
{
    // The key counts only under [MainWindow], so d3d=0 under [System] changes nothing, and any
    // non-zero number such as 7 is stored as 1.
    struct Case {
        const char* ini;  // null: no settings file
        uint8_t d3d;
    } cases[] = {
        {nullptr, 1}, {"[MainWindow]\nPos=10,20\n", 1}, {"[System]\nd3d=0\n", 1},
        {"[MainWindow]\nd3d=0\n", 0}, {"[MainWindow]\nd3d=7\n", 1},
    };
    for (const Case& c : cases) {
        // Each pass ends by writing its settings back, so the file is removed before the next one
        // and no Pos or other key leaks from case to case.
        std::filesystem::remove(ini);
        if (c.ini) keva_test::WriteFileBytes(ini, c.ini);
        CMainWindow w;
        gpMainWindow = &w;
        ASSERT_TRUE(w.Create());
        EXPECT_EQ(w.mbD3D, c.d3d) << (c.ini ? c.ini : "(no file)");
        // Delivers the close that start-up posted, so the platform window is gone before w leaves
        // scope.
        RunQueue();
        gpMainWindow = nullptr;
        CAppBaseWindow::ResetClassRegistration();
    }
}

TEST_F(MainWindow, CreateReadsD3dAndPos)
{
    // A negative x is legal as long as enough of the window stays on the desktop. With the
    // desktop's left edge at 0, 760 of the 800 columns are still visible at -40, so the position
    // is kept and saved unchanged.
    keva_test::WriteFileBytes(ini, "[MainWindow]\nd3d=0\nPos=-40,30\nDebugWndAttach=1\n");
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.mbD3D, 0);
    EXPECT_EQ(w.mbDebugWndAttach, 1);
    EXPECT_EQ(w.mWindowRect[0], -40);
    EXPECT_EQ(w.mWindowRect[1], 30);
    RunQueue();
    EXPECT_EQ(Value("MainWindow", "Pos"), "-40,30");
}

TEST_F(MainWindow, APosOffTheDesktopOrAtTheIntLimitsKeepsTheTitleBarReachable)
{
    const Rect desk = Window::DesktopRect();
    // The expected limits are computed from one desktop rectangle and would not describe a desktop
    // made of several displays.
    ASSERT_EQ(Window::DesktopRects().size(), 1u);  // the headless display
    struct {
        // Numbers too big for 32 bits wrap before they are limited: 99999999999 modulo 4294967296
        // is 1215752191, still positive, so that case ends at the right-hand limit.
        std::string pos;
        int32_t x, y;
    } cases[] = {
        {"2147483647,0", desk.right - 64, desk.top},
        {"-2147483648,-2147483648", desk.left + 64 - 800, desk.top},
        {"0,2147483647", 0, desk.bottom - 64},
        {"99999999999," + std::to_string(desk.top + 5), desk.right - 64, desk.top + 5},  // wraps to a large x
        {std::to_string(desk.left + 10) + "," + std::to_string(desk.top - 1), desk.left + 10, desk.top},
    };
    for (const auto& c : cases) {
        keva_test::WriteFileBytes(ini, "[MainWindow]\nd3d=0\nPos=" + c.pos + "\n");
        CMainWindow w;
        gpMainWindow = &w;
        ASSERT_TRUE(w.Create()) << c.pos;
        EXPECT_EQ(w.mWindowRect[0], c.x) << c.pos;
        EXPECT_EQ(w.mWindowRect[1], c.y) << c.pos;
        // The right edge follows from the limited x, not from the number in the file, so a Pos at
        // the integer limit cannot overflow it.
        EXPECT_EQ(w.mWindowRect[2], c.x + 800) << c.pos;
        const Rect outer = w.GetHwnd()->GetOuterRect();
        EXPECT_EQ(outer.left, c.x) << c.pos;
        EXPECT_EQ(outer.top, c.y) << c.pos;
        RunQueue();
        // The limited position is written back, so the unusable one in the file is gone after a
        // single run.
        EXPECT_EQ(Value("MainWindow", "Pos"), std::to_string(c.x) + "," + std::to_string(c.y)) << c.pos;
        gpMainWindow = nullptr;
    }
}

namespace {

// Kept at namespace scope because FailingWrite is a plain function with no captures; it reads them
// at the moment of each write.
bool gFailIni = false, gFailConfig = false;

bool FailingWrite(const std::string& hostPath)
{
    auto endsWith = [&](const std::string& tail) {
        // Only the ending is compared, since the temporary folder differs from run to run. The
        // length test comes first because the unsigned subtraction would wrap for a path shorter
        // than the tail.
        return hostPath.size() >= tail.size() && hostPath.compare(hostPath.size() - tail.size(), tail.size(), tail) == 0;
    };
    return (gFailIni && endsWith("/Novel.ini")) || (gFailConfig && endsWith("/CONFIG.SAV"));
}

}  // namespace

TEST_F(MainWindow, SettingsThatCannotBeWrittenAreReportedOnceEachAndTheOldFilesStay)
{
    const std::string iniError = "書き込みエラー\nOBJECT:CMainWindow\nFILE:" + dir + "/Novel.ini";
    // The message shows the engine's spelling, with a backslash after SAVE, while the test opens
    // the same file through the slash path below.
    const std::string configError = "書き込みエラー\nOBJECT:CSaveData\nFILE:" + dir + "/SAVE\\CONFIG.SAV";
    const std::string config = dir + "/SAVE/CONFIG.SAV";
    struct {
        const char* what;
        // With saveIsAFile a plain file occupies the name SAVE, so the folder cannot be created
        // and CONFIG.SAV has nowhere to go. That fails without the write hook.
        bool failIni, failConfig, saveIsAFile;
        std::vector<std::string> boxes;
    } cases[] = {
        {"full disk under Novel.ini", true, false, false, {iniError}},
        {"full disk under CONFIG.SAV", false, true, false, {configError}},
        {"both", true, true, false, {iniError, configError}},
        {"SAVE cannot be made", false, false, true, {configError}},
    };
    for (const auto& c : cases) {
        keva_test::WriteFileBytes(ini, "[System]\nNoneEffect=1\n");
        // Handles both shapes an earlier pass may have left, a folder or a plain file, before this
        // pass puts its own in place.
        std::filesystem::remove_all(dir + "/SAVE");
        if (c.saveIsAFile) {
            keva_test::WriteFileBytes(dir + "/SAVE", "not a folder");
        } else {
            std::filesystem::create_directories(dir + "/SAVE");
            keva_test::WriteFileBytes(config, "old");
        }
        gFailIni = c.failIni;
        gFailConfig = c.failConfig;
        SetWriteFaultForTest(FailingWrite);
        box.shown.clear();
        CMainWindow w;
        gpMainWindow = &w;
        ASSERT_TRUE(w.Create()) << c.what;
        box.shown.clear();  // start-up's own boxes
        // The settings are written during the shut-down that runs here, so the write fault must
        // stay installed until the queue has finished.
        EXPECT_TRUE(RunQueue()) << c.what;
        SetWriteFaultForTest(nullptr);
        gpMainWindow = nullptr;

        std::vector<std::string> shown;
        for (const auto& b : box.shown) {
            shown.push_back(b.text);
            EXPECT_EQ(b.caption, "ソラメルカ");
            EXPECT_EQ(b.icon, BoxIcon::kError);
        }
        // Comparing the whole list checks three things at once: nothing else was reported, no
        // failure was reported twice, and the Novel.ini error comes before the CONFIG.SAV one.
        EXPECT_EQ(shown, c.boxes) << c.what;
        // The old files survive a failed write; a write that works replaces them.
        if (c.failIni) {
            EXPECT_EQ(keva_test::ReadFileBytes(ini), "[System]\nNoneEffect=1\n") << c.what;
        } else {
            EXPECT_NE(Value("MainWindow", "Pos"), "<none>") << c.what;
        }
        if (c.failConfig) {
            EXPECT_EQ(keva_test::ReadFileBytes(config), "old") << c.what;
        }
        if (c.saveIsAFile) {
            EXPECT_EQ(keva_test::ReadFileBytes(dir + "/SAVE"), "not a folder");
        }
        // A failed write must not leave its temporary file beside the real one either.
        EXPECT_FALSE(std::filesystem::exists(ini + ".tmp")) << c.what;
        EXPECT_FALSE(std::filesystem::exists(config + ".tmp")) << c.what;
    }
}

TEST_F(MainWindow, QuitQuestionAnsweredNoKeepsTheWindowAndResumes)
{
    TestMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    // Clearing the queue drops the close that start-up posted, and resetting mbForceClose below
    // lets the next close ask its question. Both are needed to stand in for a running game.
    MessageQueue::Instance().Clear();
    box.shown.clear();
    w.mbForceClose = 0;
    w.hasScreen = true;
    w.PauseGame(true);  // an earlier pause stays

    box.answers = {kBoxNo};
    EXPECT_EQ(w.GetHwnd()->Send(WM_CLOSE), 0);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "終了しますか？");
    EXPECT_EQ(box.shown[0].caption, "ソラメルカ");
    EXPECT_EQ(box.shown[0].icon, BoxIcon::kQuestion);
    EXPECT_EQ(box.shown[0].buttons, BoxButtons::kYesNo);
    EXPECT_NE(w.GetHwnd(), nullptr);
    // The question adds a pause and No takes it back, so the count goes 1, 2, 1. The earlier pause
    // still holds, and mbPause stays 1.
    EXPECT_EQ(w.mnPauseCount, 1);
    EXPECT_EQ(w.mbPause, 1);
    // False means that no quit message was posted, so the game would go on.
    EXPECT_FALSE(RunQueue());

    box.answers = {kBoxYes};
    w.GetHwnd()->Send(WM_CLOSE);
    EXPECT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(w.GetHwnd(), nullptr);
    EXPECT_EQ(w.mnPauseCount, 2);  // Yes does not undo the pause
    EXPECT_TRUE(RunQueue());
}

TEST_F(MainWindow, ForceCloseSkipsTheQuestionAndKeepsThePause)
{
    TestMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    MessageQueue::Instance().Clear();
    w.hasScreen = true;
    w.PauseGame(true);
    w.PostQuit();
    EXPECT_EQ(w.mbForceClose, 1);
    EXPECT_TRUE(RunQueue());
    EXPECT_TRUE(NoQuestion());
    EXPECT_EQ(w.GetHwnd(), nullptr);
    // No question was asked, so no second pause was added to the one taken above.
    EXPECT_EQ(w.mnPauseCount, 1);
}

TEST_F(MainWindow, PauseNests)
{
    CMainWindow w;
    w.PauseGame(true);
    w.PauseGame(true);
    // Two pauses and one release leave the count at 1, so the game stays paused; only the release
    // that brings the count to 0 clears mbPause.
    w.PauseGame(false);
    EXPECT_EQ(w.mbPause, 1);
    EXPECT_EQ(w.mnPauseCount, 1);
    w.PauseGame(false);
    EXPECT_EQ(w.mbPause, 0);
    EXPECT_EQ(w.mnPauseCount, 0);
}

TEST_F(MainWindow, ErrorBoxesShowTheirTextsUnderTheGameTitle)
{
    CMainWindow w;
    w.ErrorRead("CSnrBuffer", "a.snr");
    w.ErrorMemory("CDIBOverlap", "mpMixImage");
    w.ErrorETC("CObj", "detail");
    w.ErrorMsg("%d:%s", 5, "x");
    w.ErrorMsg("%s", std::string(2000, 'a').c_str());
    ASSERT_EQ(box.shown.size(), 5u);
    EXPECT_EQ(box.shown[0].text, "読み込みエラー\nOBJECT:CSnrBuffer\nFILE:a.snr");
    EXPECT_EQ(box.shown[1].text, "メモリエラー\nOBJECT:CDIBOverlap\nNAME:mpMixImage");
    EXPECT_EQ(box.shown[2].text, "エラー\nOBJECT:CObj\nNAME:detail");
    EXPECT_EQ(box.shown[3].text, "5:x");
    // Formatted text is cut, not refused: 2000 characters go in and 1023 come out.
    EXPECT_EQ(box.shown[4].text.size(), 1023u);
    for (const auto& s : box.shown) {
        EXPECT_EQ(s.caption, "ソラメルカ");
        EXPECT_EQ(s.icon, BoxIcon::kError);
        EXPECT_EQ(s.buttons, BoxButtons::kOk);
    }
}

TEST_F(MainWindow, IsTheServicesWhileItLivesAndOwnsAScreenHandedOverWithoutAFlow)
{
    // Reports its own deletion through a pointer to a flag, which therefore has to outlive the
    // screen.
    struct Screen : CDIBBaseScreen {
        explicit Screen(bool* gone) : CDIBBaseScreen(nullptr), mGone(gone) {}
        ~Screen() override { *mGone = true; }
        bool* mGone;
    };
    {
        CMainWindow w;
        EXPECT_TRUE(IsServicesInstalled(&w));
        EXPECT_EQ(&GetServices(), static_cast<Services*>(&w));
        bool gone = false;
        // The call takes ownership of the screen. With no flow to hand it to, it is deleted before
        // the call returns, and no screen change is left pending.
        GetServices().ChangeScreen(nullptr, nullptr, nullptr, new Screen(&gone), false);
        EXPECT_TRUE(gone);
        EXPECT_FALSE(GetServices().IsScreenChanging());
        GetServices().SendScreenMode(1);  // the 0x600 handling, here without a window
        EXPECT_TRUE(GetServices().IsFullScreen());
        GetServices().SendScreenMode(0);
        EXPECT_FALSE(GetServices().IsFullScreen());
    }
    // GetServices() can still be called after the window has ended; what it returns then has no
    // save data to offer.
    EXPECT_EQ(GetServices().GetSaveData(), nullptr);  // withdrawn with the window
}

TEST_F(MainWindow, SystemCharactersAndCommands)
{
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    MessageQueue::Instance().Clear();
    Window* h = w.GetHwnd();
    EXPECT_EQ(h->Send(WM_SYSCHAR, 13, 0), 0);
    // Both messages are answered with 0 and leave the window standing. Under the Windows
    // convention, answering the screen-saver command this way keeps the saver from starting.
    EXPECT_EQ(h->Send(WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_TRUE(Window::IsWindow(h));
    w.mbForceClose = 1;
    h->Send(WM_CLOSE);
    EXPECT_FALSE(Window::IsWindow(h));
}

TEST_F(MainWindow, PosIsTheLastWindowedPosition)
{
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    MessageQueue::Instance().Clear();
    w.GetHwnd()->MoveOuterTo(70, 80);
    // The message carries zeros, yet 70,80 is what gets saved, so the position is taken from the
    // window itself and not from the parameters.
    w.GetHwnd()->Send(WM_MOVE, 0, 0);
    w.mbFullScreen = 1;  // moves while full screen are not kept
    w.GetHwnd()->MoveOuterTo(0, 0);
    w.GetHwnd()->Send(WM_MOVE, 0, 0);
    w.mbFullScreen = 0;
    w.mbForceClose = 1;
    w.GetHwnd()->Send(WM_CLOSE);
    EXPECT_EQ(Value("MainWindow", "Pos"), "70,80");
}

TEST_F(MainWindow, AMissingDataSourceIsReportedAndStartUpFails)
{
    std::filesystem::remove(dir + "/MSD");
    CMainWindow w;
    gpMainWindow = &w;
    EXPECT_FALSE(w.Create());
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_EQ(box.shown[0].text, "MainWindow:FileJoin\n連結ファイル MSD を読み込めません。");
    EXPECT_EQ(box.shown[0].caption, "ソラメルカ");
    // Sources are opened in index order and the first failure stops the rest, so index 1 is filled
    // and index 3 is still null.
    EXPECT_EQ(w.mpFileJoin[1] != nullptr, true);  // earlier sources stay for the clean-up
    EXPECT_EQ(w.mpFileJoin[3], nullptr);          // later ones were not made
    EXPECT_EQ(w.GetHwnd(), nullptr);
    // The close request was posted before any window: a thread message.
    Message m;
    ASSERT_TRUE(MessageQueue::Instance().PeekOne(m));
    EXPECT_EQ(m.message, WM_CLOSE);
    EXPECT_EQ(m.window, nullptr);
}

TEST_F(MainWindow, CreateMakesTheServicesAndDestroyDeletesThem)
{
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    // Checked before the close as well, so that the null checks after it prove a deletion and not
    // merely a service that was never made.
    for (auto* source : w.mpFileJoin) EXPECT_NE(source, nullptr);
    EXPECT_NE(w.mpSaveData, nullptr);
    EXPECT_NE(w.mpSpriteCache, nullptr);
    EXPECT_NE(w.mpDirtyRgn, nullptr);
    EXPECT_NE(w.mpInput, nullptr);
    EXPECT_NE(w.mpSEBuffer, nullptr);
    EXPECT_NE(w.mpBGMBuffer, nullptr);
    EXPECT_NE(w.mpVoiceBuffer, nullptr);
    for (int h : w.mnSysSE) EXPECT_EQ(h, 0);  // the game names no system effects
    EXPECT_TRUE(RunQueue());
    for (auto* source : w.mpFileJoin) EXPECT_EQ(source, nullptr);
    EXPECT_EQ(w.mpSaveData, nullptr);
    EXPECT_EQ(w.mpSpriteCache, nullptr);
    EXPECT_EQ(w.mpDirtyRgn, nullptr);
    EXPECT_EQ(w.mpInput, nullptr);
    EXPECT_EQ(w.mpDSound, nullptr);
    EXPECT_EQ(w.mpSEBuffer, nullptr);
    EXPECT_EQ(w.mpBGMBuffer, nullptr);
    EXPECT_EQ(w.mpVoiceBuffer, nullptr);
    EXPECT_EQ(w.mpRootFlow, nullptr);
}

TEST_F(MainWindow, ADesktopTooSmallForAWindowStartsFullScreen)
{
    keva_test::WriteFileBytes(ini, "[MainWindow]\nd3d=0\n");
    FakeDisplay display;
    // The desktop is exactly as large as the client area, which leaves no room for a title bar and
    // borders around it.
    display.current = DisplayMode{800, 600, 32, 60};
    display.modes = {DisplayMode{800, 600, 32, 60}};
    // A second scope beside the fixture's, for the display only. It is declared after the fake it
    // points at, so it also ends before it.
    FakeScope fakes;
    fakes.Use(display);
    CMainWindow w;
    gpMainWindow = &w;
    ASSERT_TRUE(w.Create());
    EXPECT_EQ(w.mpSaveData->mConfig.nScreenMode, 1);
    EXPECT_GE(display.enterCalls, 1);
    // The missing game data's box left full screen; activation brings it back.
    ASSERT_FALSE(box.shown.empty());
    EXPECT_EQ(w.mbFullScreen, 0);
    EXPECT_EQ(w.mbMinimizedByDeactivate, 1);
    EXPECT_TRUE(RunQueue());
    fakes.Restore();
}

TEST_F(MainWindow, AnUnreadableDisplayModeFailsStartUpWithoutDirectPresentation)
{
    // Turns off the renderer presentation, which would otherwise be the default; the unreadable
    // mode is fatal on this route.
    keva_test::WriteFileBytes(ini, "[MainWindow]\nd3d=0\n");
    FakeDisplay display;
    display.currentReadable = false;
    FakeScope fakes;
    fakes.Use(display);
    CMainWindow w;
    gpMainWindow = &w;
    EXPECT_FALSE(w.Create());
    EXPECT_TRUE(box.shown.empty());  // without a message
    fakes.Restore();
}
