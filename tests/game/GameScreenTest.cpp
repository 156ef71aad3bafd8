// The common game-screen pattern: templates, controls from a layout, the
// common Initialize, the dialog Move and the opening of a screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CDIBButtonCtrl.h"
#include "framework/CInput.h"
#include "game/CDIBGameScreen.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/Sjis.h"
#include "resources/CFileJoin.h"
#include "tests/game/MesWndRig.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"

namespace {

using keva_test::WriteMgd;

// `value` lets a test see that the parameter reached the screen; `fail` makes Initialize give up
// before it loads a thing.
struct TestParam {
    int32_t value;
    bool fail;
};

// Counts destructor runs, so a test can check a deletion when it never gets the screen's pointer.
// SetUp puts it back to 0 for each test.
int gDeleted = 0;

// A dialog screen of three buttons over its owner's picture.
class CDIBTestScreen : public CDIBGameScreen {
public:
    // Filled by SetUp, so the rows are only usable inside the fixture; sRows points here and sees
    // the values written later.
    static CtrlLayout sCtrls[3];
    static const int32_t sKinds[3];
    static const ScreenCtrlRows sRows;
    // Not const, so that a test can name a missing sprite before it calls Initialize.
    static std::string sBase;
    static std::string sParts;

    using CDIBGameScreen::CDIBGameScreen;
    ~CDIBTestScreen() override { ++gDeleted; }

    // A null `param` is allowed and leaves mParam at its defaults (0, false).
    bool Initialize(const TestParam* param)
    {
        // Leaves before InitializeScreen, so this failure loads nothing.
        if (param && param->fail) return false;
        Setup s;
        s.className = "CDIBTestScreen";
        s.ctrls = &sRows;
        // Both name pointers reach into the static strings, which must not be changed while
        // InitializeScreen runs.
        s.parts = sParts.c_str();
        s.baseSprite = sBase.c_str();
        s.overOwner = true;
        // Picks its control by ID, so only the third button (ID 2) differs from the template.
        s.adjust = [](CtrlParam& p) {
            if (p.nID == 2) p.bCancelSE = 1;
        };
        // The lambda captures the local `param` by reference, so it may only be called before this
        // function returns.
        return InitializeScreen(s, [&] { mParam = param ? *param : TestParam{}; });
    }
    // MoveDialog answers through OnCancel and OnDecide; these only count and record, so the screen
    // stays open and a test can go on playing frames.
    void Move(int32_t ms) override { MoveDialog(ms); }
    void OnCancel() override { ++cancels; }
    void OnDecide(int32_t id) override { decided.push_back(id); }

    TestParam mParam{};
    int cancels = 0;
    std::vector<int32_t> decided;
};

CtrlLayout CDIBTestScreen::sCtrls[3];
const int32_t CDIBTestScreen::sKinds[3] = {CTRL_BUTTON, CTRL_BUTTON, CTRL_BUTTON};
// The leading 3 is the length of both arrays and has to change with them.
const ScreenCtrlRows CDIBTestScreen::sRows = {3, 10, 20, 30, 40, CDIBTestScreen::sCtrls, CDIBTestScreen::sKinds};
std::string CDIBTestScreen::sBase = "BASE.MGD";
std::string CDIBTestScreen::sParts = "PARTS.MGD";

// The owner whose picture the dialog shows under its own.
class OwnerScreen : public CDIBBaseScreen {
public:
    using CDIBBaseScreen::CDIBBaseScreen;
    // One flat opaque colour: wherever the dialog's own picture is transparent, exactly 0xFF102030
    // must show through.
    void CopyImage(CDIBImage* target) override { target->FillFull(0xFF102030); }
};

class GameScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that a box raised by any later step is recorded in mBoxes.
        mFakes.Use(mBoxes);
        mRoot = keva_test::MakeTempDir("gamescreen");
        platform::MakeDirectory(mRoot + "/MGD");
        // The base picture: a half-transparent band over the top half.
        std::vector<uint32_t> base(800 * 600, 0);
        // Fills rows 0 to 299 with alpha 0xFF; rows 300 to 599 stay 0. Row 10 therefore tests the
        // sprite and row 500 what lies behind it.
        for (int i = 0; i < 800 * 300; ++i) base[size_t(i)] = 0xFFC08040;
        WriteMgd(mRoot + "/MGD/BASE.MGD", 800, 600, base, {});
        std::vector<uint32_t> parts(50 * 10);
        std::vector<SprtInfo> cells;
        // Five 10 x 10 cells side by side, at x = 0, 10, 20, 30 and 40.
        for (int e = 0; e < 5; ++e) {
            cells.push_back({int16_t(e * 10), 0, 10, 10, 0, 0});
            // Cell e is a solid blue of (e + 1) * 0x30, from 0x30 for cell 0 to 0xF0 for cell 4,
            // so one pixel tells which cell was drawn.
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x) parts[size_t(y) * 50 + e * 10 + x] = 0xFF000000u | uint32_t(e + 1) * 0x30;
        }
        WriteMgd(mRoot + "/MGD/PARTS.MGD", 50, 10, parts, cells);
        // The archive has to be open before the cache is given its address. A failed ASSERT here
        // ends SetUp, and the test body is then not run.
        ASSERT_TRUE(mMgd.Initialize((mRoot + "/").c_str(), "MGD", ".MGD"));
        ASSERT_TRUE(mCache.Initialize(&mMgd));
        services.mpSpriteCache = &mCache;
        services.mpInput = &mInput;
        const int32_t cellNos[5] = {0, 1, 2, 3, 4};
        // Buttons at x = 100, 120 and 140, y = 400. The cells are 10 wide, so 10 pixels stay free
        // between neighbours and no button covers another.
        for (int i = 0; i < 3; ++i) SetCtrlLayout(CDIBTestScreen::sCtrls[i], i, 100 + 20 * i, 400, cellNos, 5);
        // The names are static and outlast the fixture; without this a missing-file name set by
        // one test would carry over into the next.
        CDIBTestScreen::sBase = "BASE.MGD";
        CDIBTestScreen::sParts = "PARTS.MGD";
        gDeleted = 0;
    }
    void TearDown() override
    {
        // Empties the cache while mMgd and the fakes are still in place.
        mCache.Release();
        mFakes.Restore();
    }
    // Plays one 30 ms frame. `pressed` keys are pushed and down; `trigger` and `release` name one
    // key each, 0 meaning none. Move runs before UpdateForcus, so a focus change applied here is
    // first seen by the next frame's Move.
    void Frame(std::initializer_list<uint8_t> pressed, CDIBBaseScreen& screen, uint8_t trigger = 0,
               uint8_t release = 0)
    {
        // Clears the whole keyboard, so a key lasts for one call only and a held key must be
        // passed again each time.
        for (auto& k : mInput.mKey) k = CInput::KeyData{};
        for (uint8_t k : pressed) mInput.mKey[k].bPush = mInput.mKey[k].bDown = 1;
        if (trigger) mInput.mKey[trigger].bTrigger = mInput.mKey[trigger].bDown = 1;
        if (release) mInput.mKey[release].bRelease = 1;
        screen.Move(30);
        screen.UpdateForcus();
    }
    // An index past the last box gives an empty text, so a missing box fails the comparison
    // instead of reading outside the vector.
    std::string BoxText(size_t i) const { return i < mBoxes.shown.size() ? mBoxes.shown[i].text : ""; }

    keva_test::TestServices services;
    platform::FakeMessageBox mBoxes;
    platform::FakeScope mFakes;
    std::string mRoot;
    CFileJoin mMgd;
    CSpriteCache mCache;
    CInput mInput;
};

TEST_F(GameScreenTest, TemplatesHoldTheCommonValues)
{
    for (int32_t kind : {CTRL_BUTTON, CTRL_CHECK, CTRL_SCROLL}) {
        SCOPED_TRACE(kind);
        const CtrlParam& t = CtrlTemplate(kind);
        EXPECT_EQ(t.szParts[0], '\0');
        EXPECT_EQ(t.szHitMap[0], '\0');
        EXPECT_EQ(t.nID, 0);
        EXPECT_EQ(t.nHitNo, 0);
        EXPECT_EQ(t.bShow, 1);
        EXPECT_EQ(t.bEnable, 1);
        EXPECT_EQ(t.nX, 0);
        EXPECT_EQ(t.nY, 0);
        EXPECT_EQ(t.nColor, 0xFFFFFFFFu);
        EXPECT_EQ(t.bEnterSE, 1);
        EXPECT_EQ(t.bOncurSE, 1);
        EXPECT_EQ(t.nJumpCount, 1);
        EXPECT_EQ(t.bCancelSE, 0);
        for (int d = 0; d < kJumpDirs; ++d) {
            // Only row 0 starts at -1, which goes with nJumpCount being 1; the sampled later rows,
            // up to 255, start at 0.
            EXPECT_EQ(t.nJump[0][d], -1);
            EXPECT_EQ(t.nJump[1][d], 0);
            EXPECT_EQ(t.nJump[255][d], 0);
        }
    }
    EXPECT_EQ(ButtonTemplate().button.bBlend, 1);
    // Index 4 is the last of a button's five cells, as index 9 below is the last of a check box's
    // ten.
    EXPECT_EQ(ButtonTemplate().button.nCell[4], 0);
    EXPECT_EQ(CheckTemplate().check.bCheck, 0);
    EXPECT_EQ(CheckTemplate().check.nCell[9], 0);
    const CtrlScrollTail& s = ScrollTemplate().scroll;
    EXPECT_EQ(s.nMin, 0);
    EXPECT_EQ(s.nMax, 100);
    EXPECT_EQ(s.nPos, 0);
    EXPECT_EQ(s.nType, 0);
    EXPECT_EQ(s.nStartMargin + s.nEndMargin, 0);
}

TEST_F(GameScreenTest, DescriptorTakesTheLayoutValues)
{
    CtrlLayout layout;
    const int32_t cells[10] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // Hit number 7 differs from the ID 4 passed below, so a mix-up of the two would show.
    SetCtrlLayout(layout, 7, 30, 40, cells, 10);
    layout.nJump[0][JUMP_DOWN] = 3;
    // Row 3 lies beyond nJumpCount, yet it has to be copied too, while the count stays 1.
    layout.nJump[3][JUMP_TAB] = 9;
    CtrlParam p;
    FillCtrlParam(p, CTRL_CHECK, 4, "P.MGD", "H.BMP", layout);
    EXPECT_STREQ(p.szParts, "P.MGD");
    EXPECT_STREQ(p.szHitMap, "H.BMP");
    EXPECT_EQ(p.nID, 4);
    EXPECT_EQ(p.nHitNo, 7);
    EXPECT_EQ(p.nX, 30);
    EXPECT_EQ(p.nY, 40);
    for (int c = 0; c < 10; ++c) EXPECT_EQ(p.check.nCell[c], 5 + c);
    EXPECT_EQ(p.check.bCheck, 0);
    EXPECT_EQ(p.nJump[0][JUMP_UP], -1);
    EXPECT_EQ(p.nJump[0][JUMP_DOWN], 3);
    EXPECT_EQ(p.nJump[3][JUMP_TAB], 9);
    EXPECT_EQ(p.nJumpCount, 1);

    // A name longer than the field is cut with its terminator.
    FillCtrlParam(p, CTRL_BUTTON, 0, std::string(400, 'x').c_str(), nullptr, layout);
    // `p` still holds the check box from above: the 400 characters must replace its name, and the
    // null hit map must empty the old "H.BMP".
    EXPECT_EQ(std::strlen(p.szParts), size_t(kCtrlNameBytes - 1));
    EXPECT_EQ(p.szHitMap[0], '\0');
    EXPECT_EQ(p.button.bBlend, 1);
}

TEST_F(GameScreenTest, InitializeMakesTheControlsAndTheFirstPicture)
{
    keva_test::ExactPixels exact;
    OwnerScreen owner(nullptr);
    // Declared after its owner, so it is destroyed first and its owner pointer stays valid
    // throughout.
    CDIBTestScreen screen(&owner);
    TestParam param{42, false};
    ASSERT_TRUE(screen.Initialize(&param));
    EXPECT_EQ(screen.mParam.value, 42);
    EXPECT_TRUE(mBoxes.shown.empty());
    EXPECT_EQ(services.mnLossResets, 1);
    ASSERT_EQ(screen.GetCtrlCount(), 3);
    int32_t id = 0;
    // The list must run in layout order: IDs 0, 1, 2 at x = 100, 120, 140.
    for (CDIBBaseCtrl* c = screen.GetCtrlTop(); c; c = c->GetNext(), ++id) {
        EXPECT_EQ(c->GetID(), id);
        EXPECT_EQ(c->GetHitNo(), id);
        EXPECT_EQ(c->GetPos()->x, 100 + 20 * id);
        EXPECT_EQ(c->GetType(), CTRL_BUTTON);
    }
    // The back image: the owner's picture with the base sprite blended over it.
    const CDIBImage* back = screen.mpBackImage;
    EXPECT_EQ(back->GetRow(10)[10], 0xFFC08040u);
    EXPECT_EQ(back->GetRow(500)[10], 0xFF102030u);
    // The draw image: the back image and the shown controls (button 0's cell 0).
    EXPECT_EQ(screen.mpDrawImage->GetRow(500)[10], 0xFF102030u);
    // (105, 405) lies inside button 0, which covers x 100 to 109 and y 400 to 409; its cell 0 has
    // blue 0x30.
    EXPECT_EQ(screen.mpDrawImage->GetRow(405)[105], 0xFF000030u);
}

TEST_F(GameScreenTest, InitializeFailuresAreShownWithTheClassName)
{
    {
        CDIBTestScreen::sBase = "NOPE.MGD";
        CDIBTestScreen screen(nullptr);
        // The screen has neither parameter nor owner here; the single box shows that only the base
        // sprite is at fault.
        EXPECT_FALSE(screen.Initialize(nullptr));
        ASSERT_EQ(mBoxes.shown.size(), 1u);
        EXPECT_EQ(BoxText(0), "読み込みエラー\nOBJECT:CDIBTestScreen\nFILE:NOPE.MGD");
    }
    // Lets the box count below start from 0 again.
    mBoxes.shown.clear();
    {
        CDIBTestScreen::sBase = "BASE.MGD";
        CDIBTestScreen::sParts = "GONE.MGD";
        CDIBTestScreen screen(nullptr);
        EXPECT_FALSE(screen.Initialize(nullptr));
        ASSERT_EQ(mBoxes.shown.size(), 2u);  // the control's own read error, then the screen's
        EXPECT_EQ(BoxText(0), "読み込みエラー\nOBJECT:CDIBBaseCtrl\nFILE:GONE.MGD");
        EXPECT_EQ(BoxText(1), "エラー\nOBJECT:CDIBTestScreen\nNAME:MakeControl()");
    }
}

TEST_F(GameScreenTest, DialogMoveCancelsOrActsOnTheDecidedControl)
{
    CDIBTestScreen screen(nullptr);
    ASSERT_TRUE(screen.Initialize(nullptr));
    // Any value but 0 would do: it shows that Move itself sets the cursor back.
    services.mnCursorIndex = 5;
    Frame({}, screen);
    EXPECT_EQ(services.mnCursorIndex, 0);
    EXPECT_EQ(screen.cancels, 0);

    Frame({VK_RBUTTON}, screen);
    EXPECT_EQ(screen.cancels, 1);
    Frame({VK_ESCAPE}, screen);
    EXPECT_EQ(screen.cancels, 2);

    // Enter on the focused button 1: down, up, then its decision the frame after.
    screen.SetForcusReq(1);
    // Applies the request at once, so button 1 already has the focus when Enter goes down.
    screen.UpdateForcus();
    Frame({}, screen, VK_RETURN);
    Frame({}, screen, 0, VK_RETURN);
    EXPECT_TRUE(screen.decided.empty());
    Frame({}, screen);
    ASSERT_EQ(screen.decided.size(), 1u);
    EXPECT_EQ(screen.decided[0], 1);
    // An idle frame must not report the same decision again.
    Frame({}, screen);
    EXPECT_EQ(screen.decided.size(), 1u);
}

TEST_F(GameScreenTest, OpenedScreenGoesToTheFlow)
{
    const OVPARAM fade = FadeParam(300);
    EXPECT_EQ(fade.nEffect, OV_FADE);
    EXPECT_EQ(fade.time.nTime, 300);
    TestParam param{7, false};
    ASSERT_TRUE((OpenScreen<CDIBTestScreen>(nullptr, &param, &fade, nullptr, nullptr, true)));
    ASSERT_EQ(services.mChanged.size(), 1u);
    EXPECT_TRUE(services.mChanged[0].keep);
    // The flow holds a base pointer; the cast is valid because OpenScreen was called for this very
    // type.
    auto* screen = static_cast<CDIBTestScreen*>(services.mChanged[0].next);
    EXPECT_EQ(screen->mParam.value, 7);
    EXPECT_EQ(services.mbForceClose, 0);
    // The test owns the opened screen here, and deletes it before TearDown releases the cache.
    delete screen;
}

// A screen whose Initialize fails is deleted by its opener, then the game ends.
TEST_F(GameScreenTest, FailedScreenIsDeletedBeforeTheGameEnds)
{
    TestParam param{0, true};
    EXPECT_FALSE((OpenScreen<CDIBTestScreen>(nullptr, &param, nullptr, nullptr, nullptr, false)));
    // Exactly 1: a count of 0 would be a leak, 2 a double delete.
    EXPECT_EQ(gDeleted, 1);
    EXPECT_TRUE(services.mChanged.empty());
    // Stays 0 when the opening succeeds, as the test above checks.
    EXPECT_EQ(services.mbForceClose, 1);
}

}  // namespace
