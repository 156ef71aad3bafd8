// The sample game's confirmation dialog and options screen: their definition
// files read without a message, every question and the options open on the
// built pictures, each control's hit-map value lies under its place, Tab walks
// through every control, and the test sounds can be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBOptionScreen.h"
#include "graphics/CDIBImage.h"
#include "graphics/MGDFile.h"
#include "platform/FileIo.h"
#include "tests/game/DialogRig.h"
#include "tests/support/TestEnv.h"

namespace {

const std::string kGame = std::string(KEVA_BINARY_DIR) + "/sample/game";

// One screen definition and one hit map stand for the whole build; the bytes read are thrown away,
// only the success of both reads counts.
bool Built()
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(kGame + "/MSD/OPTION.MSD", bytes) &&
           platform::ReadWholeFile(kGame + "/DATA/CONF_C.BMP", bytes);
}

class SampleDialogScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here returns from SetUp before the rig exists. The test body is then not run, but
        // TearDown still is, so it has to cope with a null rig.
        if (!Built()) GTEST_SKIP() << "the sample game is not built";
        rig = std::make_unique<keva_test::DialogRig>(keva_test::ExistingFolder{kGame});
        // The layouts are static and outlive a test, so both are cleared before SetupStatic fills
        // them, and again in TearDown.
        CDIBConfScreen::ResetStatic();
        CDIBOptionScreen::ResetStatic();
        EXPECT_TRUE(CDIBConfScreen::SetupStatic());
        EXPECT_TRUE(CDIBOptionScreen::SetupStatic());
        EXPECT_TRUE(rig->boxes.shown.empty());
    }
    void TearDown() override
    {
        rig.reset();
        CDIBConfScreen::ResetStatic();
        CDIBOptionScreen::ResetStatic();
    }
    // With KEVA_SAMPLE_SHOTS set to a folder, the screen's picture goes there as a PNG
    // (opaque, as the window shows it).
    static void Shot(const CDIBImage& image, const std::string& name)
    {
        // An unset variable and an empty one both turn the pictures off.
        const char* dir = std::getenv("KEVA_SAMPLE_SHOTS");
        if (!dir || !*dir) return;
        std::vector<uint8_t> png;
        if (mgd::EncodePng(image.GetBits(), image.GetWidth(), image.GetHeight(), false, 8, png))
            keva_test::WriteFileBytes(std::string(dir) + "/" + name + ".png", std::string(png.begin(), png.end()));
    }
    int32_t HitAt(const char* map, int32_t x, int32_t y) { return rig->input.GetHitMapNo(map, x, y); }
    // Tab from control 0, `count` times: the ids that took the focus.
    std::set<int32_t> TabWalk(CDIBBaseScreen& screen, int count)
    {
        // The focus is noted before each Tab, so the result of the last Tab is not recorded: a
        // count of 4 notes control 0 and the focus after three Tabs. The set drops repeats and the
        // order of the walk.
        std::set<int32_t> seen;
        screen.SetForcusReq(0);
        screen.UpdateForcus();
        for (int i = 0; i < count; ++i) {
            for (CDIBBaseCtrl* c = screen.GetCtrlTop(); c; c = c->GetNext())
                if (c->IsForcus()) seen.insert(c->GetID());
            rig->Frame(screen, {VK_TAB});
        }
        return seen;
    }

    std::unique_ptr<keva_test::DialogRig> rig;
};

TEST_F(SampleDialogScreensTest, EveryQuestionOpensWithItsButtonsOnTheHitMap)
{
    const ConfLayout& l = CDIBConfScreen::sLayout;
    EXPECT_STREQ(l.szHitMap, "CONF_C.BMP");
    for (int32_t mode = 0; mode < kConfModes; ++mode) {
        SCOPED_TRACE(mode);
        CDIBConfScreen screen(&rig->owner);
        const ConfParam param{mode, &rig->owner, 0};
        ASSERT_TRUE(screen.Initialize(&param));
        Shot(*screen.mpDrawImage, "conf" + std::to_string(mode));
        // With two buttons the four looks see 0, 1, 0, 1, so the walk also has to wrap round. A
        // third control taking the focus would break the equality.
        EXPECT_EQ(TabWalk(screen, 4), (std::set<int32_t>{0, 1}));
    }
    // The layout is shared by all modes, so one pass after the loop is enough. Each probe lies 20
    // pixels in from the button's corner: a button at (100, 50) is looked up at (120, 70).
    for (int i = 0; i < kConfButtons; ++i)
        EXPECT_EQ(HitAt(l.szHitMap, l.ctrl[i].nX + 20, l.ctrl[i].nY + 20), l.ctrl[i].nHitNo);
    EXPECT_EQ(HitAt(l.szHitMap, 5, 5), 255);
    EXPECT_TRUE(rig->boxes.shown.empty());
}

TEST_F(SampleDialogScreensTest, OptionsOpenWithEveryControlOnTheHitMap)
{
    ASSERT_TRUE(rig->StartSound());
    {
        CDIBOptionScreen screen(&rig->owner);
        ASSERT_TRUE(screen.Initialize(nullptr));
        Shot(*screen.mpDrawImage, "option");
        EXPECT_NE(screen.GetSETestHandle(), 0);
        // Exact equality fails both on a control that Tab misses and on an id outside 0 to
        // kOptionCtrls - 1. The extra round looks once more after a full circle.
        std::set<int32_t> all;
        for (int32_t id = 0; id < kOptionCtrls; ++id) all.insert(id);
        EXPECT_EQ(TabWalk(screen, kOptionCtrls + 1), all);
    }
    const OptionLayout& l = CDIBOptionScreen::sLayout;
    for (int32_t id = 0; id < kOptionCtrls; ++id)
        EXPECT_EQ(HitAt(l.szHitMap, l.ctrl[id].nX + 10, l.ctrl[id].nY + 8), l.ctrl[id].nHitNo) << "control " << id;
    EXPECT_EQ(HitAt(l.szHitMap, 5, 5), 255);
    std::vector<uint8_t> voice;
    // The voice file is only read, not played.
    EXPECT_TRUE(platform::ReadWholeFile(kGame + "/VOICE/" + l.szVoiceTest, voice));
    EXPECT_TRUE(rig->boxes.shown.empty());
}

}  // namespace
