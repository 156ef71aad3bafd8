// The sample game's save and load screen: its definition file reads without a
// message, every control's hit-map value lies under its place, the thumbnail
// and the texts stay inside their slot cell, and slot 1 is saved through the
// game's own question and then offered for loading.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/InstallPath.h"
#include "framework/CDIBButtonCtrl.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBSaveLoadScreen.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "platform/FileIo.h"
#include "tests/game/DialogRig.h"
#include "tests/support/TestEnv.h"

namespace {

const std::string kGame = std::string(KEVA_BINARY_DIR) + "/sample/game";

bool Built()
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(kGame + "/MSD/SAVELOAD.MSD", bytes) &&
           platform::ReadWholeFile(kGame + "/DATA/SL_C.BMP", bytes) &&
           platform::ReadWholeFile(kGame + "/MGD/SL_P.MGD", bytes);
}

class SaveLoadSampleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Built()) GTEST_SKIP() << "the sample game is not built";
        rig = std::make_unique<keva_test::DialogRig>(keva_test::ExistingFolder{kGame});
        // The saves go to a folder of the test's own, never into the sample.
        SetInstallPath(keva_test::MakeTempDir("slsample") + "/");
        CDIBSaveLoadScreen::ResetStatic();
        CDIBConfScreen::ResetStatic();
        EXPECT_TRUE(CDIBSaveLoadScreen::SetupStatic());
        EXPECT_TRUE(CDIBConfScreen::SetupStatic());
        EXPECT_TRUE(rig->boxes.shown.empty());
        rig->save.mpSaveSum = new CDIBImage();
        rig->save.mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight);
        rig->save.mpSaveSum->FillFull(0xFFC09030);
        rig->save.SetSnrFileName("START");
        GetSaveLoadLinks().makeLoadGame = [this](int32_t slot) -> CDIBBaseScreen* {
            loads.push_back(slot);
            return nullptr;
        };
    }
    void TearDown() override
    {
        screen.reset();
        rig.reset();
        GetSaveLoadLinks() = DefaultSaveLoadLinks();
        CDIBSaveLoadScreen::ResetStatic();
        CDIBConfScreen::ResetStatic();
        SetInstallPath("");
    }
    bool Open(bool save)
    {
        screen.reset();
        auto s = std::make_unique<CDIBSaveLoadScreen>(&rig->owner);
        const uint8_t flag = save ? 1 : 0;
        if (!s->Initialize(&flag)) return false;
        screen = std::move(s);
        return true;
    }
    // Clicks slot `slot` of page 0 and answers yes in the dialog it opens.
    void ChooseAndSayYes(int32_t slot, int32_t mode)
    {
        const CtrlLayout& b = CDIBSaveLoadScreen::sLayout.ctrl[SLBTN_SLOT + slot];
        const size_t before = rig->services.mChanged.size();
        rig->Click(*screen, b.nX + 100, b.nY + 40);
        ASSERT_EQ(rig->services.mChanged.size(), before + 1);
        std::unique_ptr<CDIBConfScreen> dialog(static_cast<CDIBConfScreen*>(rig->services.mChanged.back().next));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetParam().nMode, mode);
        dialog->OnCtrlOK();
    }

    std::unique_ptr<keva_test::DialogRig> rig;
    std::unique_ptr<CDIBSaveLoadScreen> screen;
    std::vector<int32_t> loads;
};

TEST_F(SaveLoadSampleTest, ControlsLieOnTheirHitMapValuesAndNothingBleeds)
{
    const SaveLoadLayout& l = CDIBSaveLoadScreen::sLayout;
    EXPECT_EQ(l.nPages, 5);
    EXPECT_EQ(l.nSlots, 10);
    ASSERT_TRUE(Open(true));
    ASSERT_TRUE(Open(false));
    EXPECT_TRUE(rig->boxes.shown.empty());
    ASSERT_EQ(screen->GetCtrlCount(), 16);
    EXPECT_EQ(rig->input.GetHitMapNo("SL_C.BMP", 0, 0), 255);
    CDIBSprite* parts = screen->GetButton(SLBTN_CANCEL)->GetPartsSprite();
    ASSERT_NE(parts, nullptr);
    for (int32_t id = 0; id < screen->GetCtrlCount(); ++id) {
        SCOPED_TRACE(id);
        const CtrlLayout& c = l.ctrl[id];
        const SprtInfo* cell = parts->GetSprtInfo(c.nCell[0]);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(rig->input.GetHitMapNo("SL_C.BMP", c.nX + cell->width / 2, c.nY + cell->height / 2), c.nHitNo);
        EXPECT_EQ(rig->input.GetHitMapNo("SL_C.BMP", c.nX - 1, c.nY - 1), 255);
        EXPECT_LE(c.nX + cell->width, 800);
        EXPECT_LE(c.nY + cell->height, 600);
        if (id < SLBTN_SLOT) continue;
        // Every look of a slot holds its thumbnail and its texts.
        for (int s = 0; s < kSaveLoadStates; ++s) {
            const SprtInfo* look = parts->GetSprtInfo(c.nCell[s]);
            ASSERT_NE(look, nullptr);
            EXPECT_LE(l.nThumbX + l.nThumbW, look->width);
            EXPECT_LE(l.nThumbY + l.nThumbH, look->height);
            for (const SaveLoadFont* f : {&l.number, &l.subTitle, &l.date})
                EXPECT_LE(f->nY + f->nShadowY + f->nHeight, look->height);
        }
    }
}

// The whole road saves in slot 1 (the first slot, "No.1") and loads it: the overwrite question
// (asked over an empty slot too), yes, and the slot is there to load.
TEST_F(SaveLoadSampleTest, SlotOneSavedThroughTheQuestionAndOfferedForLoading)
{
    ASSERT_TRUE(Open(true));
    CopyFixed(rig->save.mSubTitle, sizeof rig->save.mSubTitle, "sample");
    ChooseAndSayYes(0, CONF_MODE_OVERWRITE);
    char sub[kSaveNameSize];
    ASSERT_TRUE(CSaveData::GetSubTitle(0, sub, nullptr, nullptr));
    EXPECT_STREQ(sub, "sample");
    ASSERT_EQ(rig->services.returns.size(), 1u);

    ASSERT_TRUE(Open(false));
    EXPECT_TRUE(screen->GetButton(SLBTN_SLOT)->IsEnable());
    EXPECT_FALSE(screen->GetButton(SLBTN_SLOT + 1)->IsEnable());
    ChooseAndSayYes(0, CONF_MODE_LOAD);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], 0);
    EXPECT_TRUE(rig->boxes.shown.empty());
}

}  // namespace
