// The choice screen: its buttons from the game state's choice items, the pick
// stored in a game variable, the cancel, and its set-up failures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/KeyCodes.h"
#include "framework/CDIBButtonCtrl.h"
#include "game/CDIBSelectScreen.h"
#include "graphics/CDIBImage.h"
#include "tests/game/SnrScreenRig.h"

namespace {

using keva_test::SnrScreenRig;
using keva_test::StandInScreen;

// The fill of the owner's back image; a pixel still holding it in a picture test was covered by
// neither the base sprite nor a button.
constexpr uint32_t kOwnerColor = 0xFF406080;

// Call Item for each choice before Open, because Initialize works from the items in `save`.
// Declare the screen after the rig, so that it is destroyed before the `owner` it was built on.
struct SelectRig : SnrScreenRig {
    explicit SelectRig(const std::string& name) : SnrScreenRig(name), owner(nullptr, "scenario")
    {
        // EXPECT, since a fatal ASSERT cannot be used in a constructor.
        EXPECT_TRUE(owner.Setup());
        owner.mpBackImage->FillFull(kOwnerColor);
    }
    // Choice item `index` with its id, place and enabled flag; cells 1-5 of GAME_P.
    void Item(int index, int32_t id, int32_t x, int32_t y, bool enabled = true)
    {
        SelectItem& item = save.mSelectItem[index];
        // Clears whatever the slot held; it has to come first, or it would wipe the fields set
        // below, such as the -1 jumps.
        std::memset(&item, 0, sizeof item);
        CopyFixed(item.parts, sizeof item.parts, "GAME_P.MGD");
        for (int c = 0; c < 5; ++c) item.cells[c] = 1 + c;
        item.id = id;
        item.x = x;
        item.y = y;
        item.enabled = enabled ? 1 : 0;
        for (int32_t& j : item.jump) j = -1;
    }
    // Gives null when Initialize fails, so callers check the result before using it. The list must
    // not be longer than nItem, as the copy loop has no bound of its own.
    std::unique_ptr<CDIBSelectScreen> Open(std::initializer_list<int32_t> items, const char* image = "")
    {
        SelectParam p = {};
        // The game variable that receives the pick; the tests read it back as Var(30).
        p.nValue = 30;
        CopyFixed(p.szImage, sizeof p.szImage, image);
        p.nCount = int32_t(items.size());
        int i = 0;
        // List order is kept: {7, 3} gives nItem[0] = 7, nItem[1] = 3 and nCount = 2.
        for (int32_t item : items) p.nItem[i++] = item;
        auto s = std::make_unique<CDIBSelectScreen>(&owner);
        if (!s->Initialize(&p)) return nullptr;
        return s;
    }
    StandInScreen owner;
};

// Items listed as (7, 3) whose ids are 1 and 0: each button stores its item's id.
TEST(SelectScreen, ButtonsStoreTheIdsOfTheirItems)
{
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first);
        SelectRig rig("selectids");
        rig.Item(7, 1, 100, 100);
        rig.Item(3, 0, 100, 200);
        auto s = rig.Open({7, 3});
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->GetCtrl(1), nullptr);
        // Controls are looked up by item id: GetCtrl(1) is item 7 at y 100, though it is listed
        // first. Numbering by list position would swap these two heights.
        EXPECT_EQ(s->GetCtrl(1)->GetPos()->y, 100);
        EXPECT_EQ(s->GetCtrl(0)->GetPos()->y, 200);
        // 9 is neither id, so a stored 0 cannot be mistaken for a variable that was left alone.
        rig.Var(30) = 9;
        // Five pixels inside a button: (105, 105) hits item 7 at (100, 100), (105, 205) hits item
        // 3 at (100, 200).
        rig.ClickAt(105, first ? 105 : 205, 2, s.get());
        EXPECT_EQ(rig.Var(30), first ? 1 : 0);
        ASSERT_EQ(rig.services.calls.size(), 1u);
        EXPECT_TRUE(rig.services.calls[0].isReturn);
        EXPECT_EQ(rig.services.calls[0].count, 1);
        EXPECT_EQ(rig.services.calls[0].effect.time.nTime, 300);
        EXPECT_FALSE(rig.services.calls[0].hasSecond);
        EXPECT_FALSE(rig.services.calls[0].hasBgm);
    }
}

TEST(SelectScreen, CancelStoresMinusOneWithoutASound)
{
    for (const uint8_t key : {VK_RBUTTON, VK_ESCAPE}) {
        SCOPED_TRACE(int(key));
        SelectRig rig("selectcancel");
        rig.Item(0, 0, 100, 100);
        auto s = rig.Open({0});
        ASSERT_NE(s, nullptr);
        rig.SetInput({key});
        s->Move(30);
        EXPECT_EQ(rig.Var(30), -1);
        ASSERT_EQ(rig.services.calls.size(), 1u);
        EXPECT_TRUE(rig.services.calls[0].isReturn);
        EXPECT_TRUE(rig.services.mSysSE.empty());
        EXPECT_EQ(rig.services.mnCursorIndex, 0);
    }
}

TEST(SelectScreen, DisabledItemIsShownDisabledAndCannotBePicked)
{
    SelectRig rig("selectdisabled");
    rig.Item(0, 0, 100, 100, false);
    rig.Item(1, 1, 100, 200);
    auto s = rig.Open({0, 1});
    ASSERT_NE(s, nullptr);
    auto* b = dynamic_cast<CDIBButtonCtrl*>(s->GetCtrl(0));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetState(), BTN_DISABLE);
    rig.Var(30) = 9;
    rig.ClickAt(105, 105, 2, s.get());
    // The 9 set before the click shows that nothing was stored, not even the cancel's -1; the
    // empty call list shows that the screen did not return either.
    EXPECT_EQ(rig.Var(30), 9);
    EXPECT_TRUE(rig.services.calls.empty());
}

// A button whose id is not one of the values 0 to count - 1 is shown but not taken.
TEST(SelectScreen, ButtonWithAnIdOutsideTheCountIsNotAPick)
{
    SelectRig rig("selectoutside");
    // With one item listed the count is 1, so 0 is the only id that can be picked and 5 falls
    // outside.
    rig.Item(0, 5, 100, 100);
    auto s = rig.Open({0});
    ASSERT_NE(s, nullptr);
    rig.Var(30) = 9;
    rig.ClickAt(105, 105, 2, s.get());
    EXPECT_EQ(rig.Var(30), 9);
    EXPECT_TRUE(rig.services.calls.empty());
}

// The owner's picture, the base sprite blended over it, the buttons on top.
TEST(SelectScreen, ShowsTheBaseImageOverTheCallersPicture)
{
    // Declared first so that it outlives the rig and the screen.
    keva_test::ExactPixels exact;
    SelectRig rig("selectbase");
    rig.Item(0, 0, 300, 300);
    auto s = rig.Open({0}, "NAME_P.MGD");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mpBackImage->GetRow(10)[10], keva_test::PlateColor(0));
    // Row 10, x 200 lies beyond the base sprite, so the owner's colour is still there.
    EXPECT_EQ(s->mpBackImage->GetRow(10)[200], kOwnerColor);
    EXPECT_EQ(s->mpDrawImage->GetRow(305)[305], keva_test::CellColor(1));
    // The same pixel shows cell 1 in the draw image but the owner's colour here: buttons are not
    // drawn into the back image.
    EXPECT_EQ(s->mpBackImage->GetRow(305)[305], kOwnerColor);
}

TEST(SelectScreen, SetUpFailuresAreShown)
{
    struct Case {
        int32_t count;
        const char* image;
        const char* box;
    };
    for (const Case c : {Case{0, "", "エラー\nOBJECT:CDIBSelectScreen\nNAME:CDIBBaseScreen::Initialize()"},
                         Case{1, "NOPE.MGD", "読み込みエラー\nOBJECT:CDIBSelectScreen\nFILE:NOPE.MGD"}}) {
        SCOPED_TRACE(c.box);
        SelectRig rig("selectfail");
        rig.Item(0, 0, 100, 100);
        // Zeroed, so nItem[0] names item 0, which is set up above; in the second case the missing
        // picture is then what fails.
        SelectParam p = {};
        p.nValue = 30;
        p.nCount = c.count;
        CopyFixed(p.szImage, sizeof p.szImage, c.image);
        CDIBSelectScreen s(&rig.owner);
        EXPECT_FALSE(s.Initialize(&p));
        ASSERT_FALSE(rig.Boxes().empty());
        EXPECT_EQ(rig.Boxes().back(), c.box);
    }
}

}  // namespace
