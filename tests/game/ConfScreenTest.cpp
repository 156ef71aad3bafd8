// The confirmation dialog: its layout (group 1, "CONF"), the question shown for
// each mode over the asking screen, the answers for every caller by click,
// keys and the right button, opening it, and bad files.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBButtonCtrl.h"
#include "game/CDIBConfScreen.h"
#include "platform/ByteStream.h"
#include "tests/game/DialogRig.h"

namespace {

using keva_test::AnswerLog;
using keva_test::CellColor;
using keva_test::CellSize;
using keva_test::DialogRig;
using keva_test::kOwnerColor;
using Answers = std::vector<std::pair<int32_t, int32_t>>;

// Modes count from 0 and the file names from 1, so mode 3 gives "CONF04_B", the name the
// read-error tests expect for CONF_MODE_LOAD.
std::string BaseName(int mode) { return "CONF0" + std::to_string(mode + 1) + "_B"; }
// A different opaque colour for each mode: mode 0 gives 0xFF305500 and mode 4 gives 0xFFF05504.
// Red reaches 0xF0 at mode 4; one mode more would carry into the alpha byte, so a sixth mode needs
// a smaller step than 0x30.
uint32_t BaseColor(int mode) { return 0xFF000000u | uint32_t(0x30 * (mode + 1)) << 16 | 0x5500u | uint32_t(mode); }

// Background 255; the two buttons' rectangles (100 x 40 at their default places) 0 and 1.
constexpr const char* kHitMap = "fill 255\nrect 240 280 100 40 0\nrect 420 280 100 40 1\n";
// The centres of the two rectangles above: 240 + 50, 420 + 50 and 280 + 20. They serve both as
// click points and as the pixels sampled for the buttons' colours, so they must move together with
// the map and the default places.
constexpr int32_t kYesX = 290, kNoX = 470, kButtonY = 300;

// Gives each test a fresh game folder holding the five question pictures, one parts sprite and the
// hit map, but no CONF definition file. A test that wants other rows writes the file and calls
// SetupStatic before Open, since the layout is static and shared by all dialogs.
class ConfScreenTest : public ::testing::Test {
protected:
    ConfScreenTest() : rig("confscreen") {}
    void SetUp() override
    {
        CDIBConfScreen::ResetStatic();
        for (int m = 0; m < kConfModes; ++m) rig.WriteBase(BaseName(m), BaseColor(m));
        // Five cells for each of the two buttons: 1 to 5 belong to "yes" and 6 to 10 to "no", as
        // in the default layout.
        rig.WriteParts("CONF_P", std::vector<CellSize>(10, {100, 40}));
        rig.WriteHitMap("CONF_C.BMP", kHitMap);
    }
    // The static layout outlives the fixture, so rows or names a test put in it would otherwise
    // reach whatever runs next in the same process.
    void TearDown() override { CDIBConfScreen::ResetStatic(); }

    // Builds the dialog directly over the rig's owner, without AskConfirm and its change of
    // screen. Returns null when Initialize refuses, and the half-made screen is then deleted. The
    // dialog answers through the raw `caller` pointer, so the tests declare the caller before the
    // screen, which makes it the last of the two to be destroyed.
    std::unique_ptr<CDIBConfScreen> Open(int32_t mode, int32_t tag, CBaseGame* caller)
    {
        auto screen = std::make_unique<CDIBConfScreen>(&rig.owner);
        const ConfParam param{mode, caller, tag};
        if (!screen->Initialize(&param)) return nullptr;
        return screen;
    }

    DialogRig rig;
};

TEST_F(ConfScreenTest, DefaultsAreTheBuiltInLayout)
{
    const ConfLayout& d = CDIBConfScreen::DefaultLayout();
    for (int m = 0; m < kConfModes; ++m) EXPECT_EQ(d.szBase[m], BaseName(m));
    EXPECT_STREQ(d.szParts, "CONF_P");
    EXPECT_STREQ(d.szHitMap, "CONF_C.BMP");
    const int32_t x[2] = {240, 420};
    for (int i = 0; i < kConfButtons; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(d.ctrl[i].nHitNo, i);
        EXPECT_EQ(d.ctrl[i].nX, x[i]);
        EXPECT_EQ(d.ctrl[i].nY, 280);
        // Cells run on from one button to the next: button 0 has 1 to 5, button 1 has 1 + 5 to 5 +
        // 5.
        for (int c = 0; c < 5; ++c) EXPECT_EQ(d.ctrl[i].nCell[c], 1 + 5 * i + c);
        // -1 stands for no jump, so with the built-in layout the arrows and Tab have no target.
        for (int dir = 0; dir < kJumpDirs; ++dir) EXPECT_EQ(d.ctrl[i].nJump[0][dir], -1);
    }
    // No file: the defaults stay, and the answer is still true.
    EXPECT_TRUE(CDIBConfScreen::SetupStatic());
    // Compares the whole structure bytewise, including the bytes behind the end of each string, so
    // a string rewritten with the same text but another tail would count as a change.
    EXPECT_EQ(std::memcmp(&CDIBConfScreen::sLayout, &d, sizeof d), 0);
}

// Every row of group 1 lands in its value; the hit map is row 6.
TEST_F(ConfScreenTest, RowsOverwriteTheirValues)
{
    // The last digit of rows 10, 20, 30 and 40 upwards is the button. In the jump rows the last
    // three values are left, right and Tab: row 40 leads right and Tab from "yes" to control 1,
    // row 41 leads left and Tab from "no" back to 0.
    rig.WriteDef("CONF", R"(
DEF 1, 0, "Q_QUIT"
DEF 1, 1, "Q_TITLE"
DEF 1, 2, "Q_SAVE"
DEF 1, 3, "Q_LOAD"
DEF 1, 4, "Q_REPLAY"
DEF 1, 5, "MY_P.MGD"
DEF 1, 6, "MY_C.BMP"
DEF 1, 10, 7
DEF 1, 11, 9
DEF 1, 20, 100, 110
DEF 1, 21, 300, 310
DEF 1, 30, 11, 12, 13, 14, 15
DEF 1, 31, 16, 17, 18, 19, 20
DEF 1, 40, 0, -1, -1, -1, 1, 1
DEF 1, 41, 0, -1, -1, 0, -1, 0
DEF 2, 6, "NOT_MINE.BMP"
)");
    ASSERT_TRUE(CDIBConfScreen::SetupStatic());
    const ConfLayout& l = CDIBConfScreen::sLayout;
    const char* bases[kConfModes] = {"Q_QUIT", "Q_TITLE", "Q_SAVE", "Q_LOAD", "Q_REPLAY"};
    for (int m = 0; m < kConfModes; ++m) EXPECT_STREQ(l.szBase[m], bases[m]);
    EXPECT_STREQ(l.szParts, "MY_P.MGD");
    // Group 2 also has a row 6, written later in the file; it must not replace this name.
    EXPECT_STREQ(l.szHitMap, "MY_C.BMP");
    EXPECT_EQ(l.ctrl[0].nHitNo, 7);
    EXPECT_EQ(l.ctrl[1].nHitNo, 9);
    EXPECT_EQ(l.ctrl[0].nX, 100);
    EXPECT_EQ(l.ctrl[0].nY, 110);
    EXPECT_EQ(l.ctrl[1].nX, 300);
    EXPECT_EQ(l.ctrl[1].nY, 310);
    for (int c = 0; c < 5; ++c) {
        // The ten numbers are all different, so a swapped button or a shifted cell shows up.
        EXPECT_EQ(l.ctrl[0].nCell[c], 11 + c);
        EXPECT_EQ(l.ctrl[1].nCell[c], 16 + c);
    }
    EXPECT_EQ(l.ctrl[0].nJump[0][JUMP_RIGHT], 1);
    EXPECT_EQ(l.ctrl[0].nJump[0][JUMP_TAB], 1);
    EXPECT_EQ(l.ctrl[1].nJump[0][JUMP_LEFT], 0);
    EXPECT_EQ(l.ctrl[1].nJump[0][JUMP_TAB], 0);
}

// The arrows and Tab of the file's jump rows reach "no" from "yes"; Enter answers.
TEST_F(ConfScreenTest, JumpRowsLetTheKeysAnswer)
{
    // Only the two jump rows are given; names, places and cells keep their defaults, so the rig's
    // generated files still fit.
    rig.WriteDef("CONF", "DEF 1, 40, 0, -1, -1, -1, 1, 1\nDEF 1, 41, 0, -1, -1, 0, -1, 0\n");
    ASSERT_TRUE(CDIBConfScreen::SetupStatic());
    AnswerLog caller;
    auto screen = Open(CONF_MODE_QUIT, 1, &caller);
    ASSERT_TRUE(screen);
    // The request alone does not move the focus; UpdateForcus carries it out, so both are needed
    // before the first key frame.
    screen->SetForcusReq(CONFBTN_YES);
    screen->UpdateForcus();
    // A rig frame runs Move, then UpdateForcus, then Update, so the jump is already visible when
    // the frame returns.
    rig.Frame(*screen, {VK_RIGHT});
    EXPECT_TRUE(screen->GetCtrl(CONFBTN_NO)->IsForcus());
    rig.Frame(*screen, {VK_TAB});
    EXPECT_TRUE(screen->GetCtrl(CONFBTN_YES)->IsForcus());
    rig.Frame(*screen, {VK_LEFT});  // no jump to the left of "yes"
    EXPECT_TRUE(screen->GetCtrl(CONFBTN_YES)->IsForcus());
    rig.Frame(*screen, {VK_RIGHT});
    // Enter needs three frames: key down, key up, and one more in which the button reports its
    // decision. Without the last one no answer would have arrived yet.
    rig.Frame(*screen, {}, VK_RETURN);
    rig.Frame(*screen, {}, 0, VK_RETURN);
    rig.Frame(*screen);
    EXPECT_EQ(caller.answers, (Answers{{1, 0}}));
}

// Each mode shows its own question over the asking screen's picture, and the
// two buttons over both.
TEST_F(ConfScreenTest, EachModeShowsItsQuestionOverTheAskingScreen)
{
    keva_test::ExactPixels exact;
    for (int m = 0; m < kConfModes; ++m) {
        SCOPED_TRACE(m);
        AnswerLog caller;
        auto screen = Open(m, 0, &caller);
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->GetParam().nMode, m);
        const CDIBImage* back = screen->mpBackImage;
        // Only the top 100 rows of a question picture are opaque. Row 50 therefore shows the
        // question, while row 500 lets the owner's flat colour through.
        EXPECT_EQ(back->GetRow(50)[400], BaseColor(m));
        EXPECT_EQ(back->GetRow(500)[400], kOwnerColor);
        const CDIBImage* draw = screen->mpDrawImage;
        EXPECT_EQ(draw->GetRow(50)[400], BaseColor(m));
        // Cells 1 and 6 are the first of each button's five, drawn here before any mouse or key
        // frame has run.
        EXPECT_EQ(draw->GetRow(kButtonY)[kYesX], CellColor(1));
        EXPECT_EQ(draw->GetRow(kButtonY)[kNoX], CellColor(6));
        EXPECT_EQ(draw->GetRow(500)[400], kOwnerColor);
    }
    EXPECT_TRUE(rig.boxes.shown.empty());
}

// The questions of the game's callers, each answered every way: the answer
// goes to the caller (not the dialog's owner) with its tag, and the button's
// or key's sound plays.
TEST_F(ConfScreenTest, EveryCallerGetsItsAnswer)
{
    struct Caller {
        const char* who;
        int32_t mode;
        int32_t tag;
    };
    // The tag is the caller's own number and is independent of the mode: quitting is asked with
    // tag 1 by the message window and with tag 0 by the title. The dialog has to hand it back
    // unchanged.
    const Caller callers[] = {
        {"message window: back to the title", CONF_MODE_TITLE, 0},
        {"message window: back to the title from a replay", CONF_MODE_REPLAY_TITLE, 0},
        {"message window: quit", CONF_MODE_QUIT, 1},
        {"save screen: overwrite", CONF_MODE_OVERWRITE, 0},
        {"load screen: load", CONF_MODE_LOAD, 1},
        {"title: end", CONF_MODE_QUIT, 0},
    };
    enum class Way { kClickYes, kClickNo, kEnterYes, kEnterNo, kEscape, kRightButton };
    struct Answer {
        const char* how;
        Way way;
        int32_t result;
        int sound;
    };
    const Answer ways[] = {
        {"click yes", Way::kClickYes, 1, 1},       {"click no", Way::kClickNo, 0, 0},
        {"Enter on yes", Way::kEnterYes, 1, 1},    {"Enter on no", Way::kEnterNo, 0, 0},
        {"Escape", Way::kEscape, 0, 0},            {"right button", Way::kRightButton, 0, 0},
    };
    for (const Caller& c : callers) {
        for (const Answer& w : ways) {
            SCOPED_TRACE(std::string(c.who) + ", " + w.how);
            AnswerLog caller;
            auto screen = Open(c.mode, c.tag, &caller);
            ASSERT_TRUE(screen);
            // The rig is shared by all the combinations, so without this the last sound of the one
            // before could satisfy the check below.
            rig.services.mSysSE.clear();
            switch (w.way) {
            case Way::kClickYes: rig.Click(*screen, kYesX, kButtonY); break;
            case Way::kClickNo: rig.Click(*screen, kNoX, kButtonY); break;
            case Way::kEnterYes: rig.Enter(*screen, CONFBTN_YES); break;
            case Way::kEnterNo: rig.Enter(*screen, CONFBTN_NO); break;
            // Escape and the right button answer within the frame of the press, unlike a click or
            // Enter, which need further frames.
            case Way::kEscape: rig.Frame(*screen, {VK_ESCAPE}); break;
            case Way::kRightButton: rig.Frame(*screen, {VK_RBUTTON}); break;
            }
            // Comparing the whole list also proves that there was exactly one answer.
            EXPECT_EQ(caller.answers, (Answers{{c.tag, w.result}}));
            // The decide sound for yes; the cancel sound for no, Escape and the right button.
            ASSERT_FALSE(rig.services.mSysSE.empty());
            // Only the last sound is compared, so sounds played earlier on the way to the answer
            // do not matter.
            EXPECT_EQ(rig.services.mSysSE.back(), w.sound);
            // The dialog neither closes nor changes anything itself.
            EXPECT_TRUE(rig.services.returns.empty());
            EXPECT_TRUE(rig.services.changes.empty());
            EXPECT_EQ(rig.services.mnCursorIndex, 0);
        }
    }
}

// Until its caller takes it away the dialog keeps moving and answering.
TEST_F(ConfScreenTest, DialogAnswersAgainUntilItsCallerClosesIt)
{
    AnswerLog caller;
    auto screen = Open(CONF_MODE_LOAD, 1, &caller);
    ASSERT_TRUE(screen);
    rig.Click(*screen, kYesX, kButtonY);
    // An idle frame after the click must not repeat the answer; the list below would then have
    // four entries.
    rig.Frame(*screen);
    rig.Frame(*screen, {VK_ESCAPE});
    rig.Click(*screen, kNoX, kButtonY);
    EXPECT_EQ(caller.answers, (Answers{{1, 1}, {1, 0}, {1, 0}}));
}

TEST_F(ConfScreenTest, AskConfirmCallsTheDialogOverItsOwner)
{
    AnswerLog window;
    // The arguments after the owner are the mode, the tag, the fade time in milliseconds and the
    // object that gets the answer.
    ASSERT_TRUE(AskConfirm(&rig.owner, CONF_MODE_TITLE, 0, 300, &window));
    ASSERT_EQ(rig.services.mChanged.size(), 1u);
    // The owner has to be kept, because the dialog lies over it and control comes back to it.
    EXPECT_TRUE(rig.services.mChanged[0].keep);
    ASSERT_EQ(rig.services.changes.size(), 1u);
    EXPECT_EQ(rig.services.changes[0].effect, OV_FADE);
    EXPECT_EQ(rig.services.changes[0].ms, 300);
    EXPECT_FALSE(rig.services.changes[0].second);
    EXPECT_FALSE(rig.services.changes[0].music);
    // The services record a plain pointer, so the test takes ownership here and deletes the dialog
    // itself.
    std::unique_ptr<CDIBConfScreen> screen(static_cast<CDIBConfScreen*>(rig.services.mChanged[0].next));
    EXPECT_EQ(screen->GetParent(), &rig.owner);
    EXPECT_EQ(screen->GetParam().pCaller, &window);
    EXPECT_EQ(screen->GetParam().nMode, CONF_MODE_TITLE);
    EXPECT_EQ(screen->mpBackImage->GetRow(500)[10], kOwnerColor);

    // Without a caller the owner gets the answer.
    ASSERT_TRUE(AskConfirm(&rig.owner, CONF_MODE_OVERWRITE, 0, 300));
    std::unique_ptr<CDIBConfScreen> second(static_cast<CDIBConfScreen*>(rig.services.mChanged[1].next));
    EXPECT_EQ(second->GetParam().pCaller, &rig.owner);
    EXPECT_EQ(rig.services.mbForceClose, 0);
}

// A dialog that cannot be made shows why, is not handed over, and the game ends.
TEST_F(ConfScreenTest, FailedDialogShowsTheReadErrorAndEndsTheGame)
{
    // The picture of CONF_MODE_LOAD, mode 3. The others stay in place, which is why another
    // question can still be opened at the end.
    rig.Remove("MGD", "CONF04_B.MGD");
    AnswerLog caller;
    EXPECT_FALSE(AskConfirm(&rig.owner, CONF_MODE_LOAD, 1, 300, &caller));
    EXPECT_TRUE(rig.services.mChanged.empty());
    EXPECT_EQ(rig.services.mbForceClose, 1);
    ASSERT_EQ(rig.boxes.shown.size(), 1u);
    EXPECT_EQ(rig.BoxText(0), "読み込みエラー\nOBJECT:CDIBConfScreen\nFILE:CONF04_B");
    // The other questions still open.
    EXPECT_TRUE(Open(CONF_MODE_QUIT, 0, &caller));
}

TEST_F(ConfScreenTest, BadSetUpShowsItsMessage)
{
    // Read before the loop, while the picture is still whole; a later case overwrites this very
    // file with these 40 bytes.
    const std::string cut = keva_test::ReadFileBytes(rig.Root() + "/MGD/CONF04_B.MGD").substr(0, 40);
    struct Case {
        const char* what;
        int32_t mode;
        const char* picture;  // written with `bytes`; without them, the parts' name
        std::string bytes;
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"mode below the five", -1, nullptr, "", {"エラー\nOBJECT:CDIBConfScreen\nNAME:ConfParam"}},
        {"mode above the five", kConfModes, nullptr, "", {"エラー\nOBJECT:CDIBConfScreen\nNAME:ConfParam"}},
        {"question picture damaged", CONF_MODE_TITLE, "CONF02_B.MGD", "not a picture",
         {"読み込みエラー\nOBJECT:CDIBConfScreen\nFILE:CONF02_B"}},
        {"question picture cut short", CONF_MODE_LOAD, "CONF04_B.MGD", cut,
         {"読み込みエラー\nOBJECT:CDIBConfScreen\nFILE:CONF04_B"}},
        {"parts missing", CONF_MODE_QUIT, "GONE_P", "",
         {"読み込みエラー\nOBJECT:CDIBBaseCtrl\nFILE:GONE_P", "エラー\nOBJECT:CDIBConfScreen\nNAME:MakeControl()"}},
    };
    // Nothing is restored between cases: damaged pictures stay damaged and a changed parts name
    // stays in the layout. The missing parts must come last, since every later dialog would fail
    // on them, and each picture case uses a mode whose file is still intact.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.boxes.shown.clear();
        // No bytes means that the layout is pointed at a name with no file behind it, instead of a
        // file being damaged.
        if (c.picture && c.bytes.empty())
            CopyFixed(CDIBConfScreen::sLayout.szParts, sizeof CDIBConfScreen::sLayout.szParts, c.picture);
        if (c.picture && !c.bytes.empty()) keva_test::WriteFileBytes(rig.Root() + "/MGD/" + c.picture, c.bytes);
        AnswerLog caller;
        EXPECT_FALSE(Open(c.mode, 0, &caller));
        // Missing parts give two boxes, first from the control that could not read them, then from
        // the screen that could not make its controls. The other cases give one.
        ASSERT_EQ(rig.boxes.shown.size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(rig.BoxText(i), c.boxes[i]);
    }
    auto screen = std::make_unique<CDIBConfScreen>(&rig.owner);
    rig.boxes.shown.clear();
    // The layout still names the missing parts here, yet the first message is about the parameter,
    // so that is checked before the controls are made.
    EXPECT_FALSE(screen->Initialize(nullptr));
    EXPECT_EQ(rig.BoxText(0), "エラー\nOBJECT:CDIBConfScreen\nNAME:ConfParam");
}

// Without a readable hit map no click reaches a button; the keys still answer.
// A click on the map's background (255) reaches nothing either.
TEST_F(ConfScreenTest, MissingOrDamagedHitMapLeavesTheKeys)
{
    keva_tools::HitMapHeader fourBit;
    fourBit.bitCount = 4;
    struct Case {
        const char* what;
        std::string file;  // empty: no file
        int32_t x, y;
    };
    // The same map as the one from SetUp, but as bytes in memory, so that it can be cut or written
    // again for each case.
    const std::string good = [&] {
        std::vector<uint8_t> px;
        keva_tools::HitMapFromText(kHitMap, px);
        auto bmp = keva_tools::MakeHitMapBmp(px);
        return std::string(bmp.begin(), bmp.end());
    }();
    // The same pixels under a header that claims 4 bits per pixel.
    const std::string damaged = [&] {
        std::vector<uint8_t> px;
        keva_tools::HitMapFromText(kHitMap, px);
        auto bmp = keva_tools::MakeHitMapBmp(px, fourBit);
        return std::string(bmp.begin(), bmp.end());
    }();
    const Case cases[] = {
        {"missing", "", kYesX, kButtonY},
        {"4-bit", damaged, kYesX, kButtonY},
        {"cut short", good.substr(0, 2000), kYesX, kButtonY},
        {"background", good, 50, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.empty())
            rig.Remove("DATA", "CONF_C.BMP");
        else
            rig.WriteData("CONF_C.BMP", c.file);
        rig.input.Release();  // forget the map read before
        AnswerLog caller;
        auto screen = Open(CONF_MODE_TITLE, 0, &caller);
        // A bad hit map is no reason to refuse the dialog; opening has to succeed in all four
        // cases.
        ASSERT_TRUE(screen);
        rig.Click(*screen, c.x, c.y);
        EXPECT_TRUE(caller.answers.empty());
        rig.Enter(*screen, CONFBTN_YES);
        rig.Frame(*screen, {VK_ESCAPE});
        // Both answers come from the keys: Enter on "yes" gives {0, 1}, Escape gives {0, 0}. The
        // click before them has added nothing.
        EXPECT_EQ(caller.answers, (Answers{{0, 1}, {0, 0}}));
    }
}

// A definition file that cannot be read keeps every default.
TEST_F(ConfScreenTest, DamagedDefinitionFileKeepsTheDefaults)
{
    // Both rows differ from the defaults ("CONF_P" and 240, 280), so a file applied in part before
    // the damage is noticed would fail the comparison.
    rig.ExpectDamagedFilesKeepDefaults("CONF", "DEF 1, 5, \"OTHER_P\"\nDEF 1, 20, 1, 2\n", [] {
        CDIBConfScreen::ResetStatic();
        return CDIBConfScreen::SetupStatic() &&
               std::memcmp(&CDIBConfScreen::sLayout, &CDIBConfScreen::DefaultLayout(), sizeof(ConfLayout)) == 0;
    });
    // Plain text written past the assembler, so not even the file's beginning has the right form.
    rig.WriteMsd("CONF", "not a definition file");
    EXPECT_TRUE(CDIBConfScreen::SetupStatic());
    EXPECT_EQ(std::memcmp(&CDIBConfScreen::sLayout, &CDIBConfScreen::DefaultLayout(), sizeof(ConfLayout)), 0);
    AnswerLog caller;
    EXPECT_TRUE(Open(CONF_MODE_QUIT, 0, &caller));
}

}  // namespace
