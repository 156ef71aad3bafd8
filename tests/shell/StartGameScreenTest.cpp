// The first screen: the title, made after every layout was read, starting
// with its opening; none when the title cannot be made.
#include <gtest/gtest.h>

#include <memory>

#include "game/CDIBMesWnd.h"
#include "game/CDIBTitleScreen.h"
#include "shell/AppMain.h"
#include "tests/game/TitleRig.h"

// Each test calls GetStartGameScreen on its own rig, checks the returned pointer and the message
// boxes shown, and resets CDIBMesWnd's static state last.
TEST(StartGameScreen, IsTheTitleWithItsOpeningAfterTheLayoutsAreRead)
{
    keva_test::TitleRig rig("start_screen");
    rig.WriteDefinition("DEF 0, 66, 777\n");
    std::unique_ptr<CDIBBaseScreen> first(GetStartGameScreen());
    auto* title = dynamic_cast<CDIBTitleScreen*>(first.get());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(CDIBTitleScreen::sLayout.nMenuTime, 777) << "read before the title was made";
    EXPECT_EQ(title->GetParent(), nullptr);
    EXPECT_EQ(title->GetState(), TITLE_STATE_OPENING);
    EXPECT_TRUE(title->IsFirstOpening());
    EXPECT_FALSE(title->IsVisible());
    EXPECT_TRUE(rig.boxes.shown.empty());
    // The caller owns the screen, so it is destroyed here, before the static state is reset and
    // while the rig still lives.
    first.reset();
    CDIBMesWnd::ResetStatic();
}

TEST(StartGameScreen, NoneWhenTheTitleCannotBeMade)
{
    keva_test::TitleRig::Options o;
    // One picture of zero width is enough for a null result, reported in exactly one box.
    o.pictureW[2] = 0;
    keva_test::TitleRig rig("start_screen_none", o);
    EXPECT_EQ(GetStartGameScreen(), nullptr);
    EXPECT_EQ(rig.boxes.shown.size(), 1u);
    CDIBMesWnd::ResetStatic();
}
