// The sample game's confirmation dialog and options screen: their definition
// files read without a message, every question and the options open on the
// built pictures, each control's hit-map value lies under its place, Tab walks
// through every control, and the test sounds can be read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/KeyCodes.h"
#include "framework/CDIBBaseCtrl.h"
#include "framework/CInput.h"
#include "game/CDIBConfScreen.h"
#include "game/CDIBOptionScreen.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "graphics/MGDFile.h"
#include "media/CDSound.h"
#include "media/CSEBuffer.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"

namespace {

const std::string kGame = std::string(KEVA_BINARY_DIR) + "/sample/game/";

bool Built()
{
    std::vector<uint8_t> bytes;
    return platform::ReadWholeFile(kGame + "MSD/OPTION.MSD", bytes) &&
           platform::ReadWholeFile(kGame + "DATA/CONF_C.BMP", bytes);
}

// The asking screen: a mid grey.
class Below : public CDIBBaseScreen {
public:
    using CDIBBaseScreen::CDIBBaseScreen;
    void CopyImage(CDIBImage* target) override { target->FillFull(0xFF606060); }
};

class SampleDialogScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!Built()) GTEST_SKIP() << "the sample game is not built";
        mFakes.Use(mBoxes);
        ASSERT_TRUE(mMgd.Initialize(kGame.c_str(), "MGD", ".MGD"));
        ASSERT_TRUE(mMsd.Initialize(kGame.c_str(), "MSD", ".MSD"));
        ASSERT_TRUE(mData.Initialize(kGame.c_str(), "DATA", ".DAT"));
        ASSERT_TRUE(mCache.Initialize(&mMgd));
        services.mpFileJoin[game::MGD] = &mMgd;
        services.mpFileJoin[game::MSD] = &mMsd;
        services.mpFileJoin[game::DATA] = &mData;
        services.mpSpriteCache = &mCache;
        services.mpSaveData = &mSave;
        services.mpInput = &mInput;
        mInput.mpFileJoin = &mData;
        CDIBConfScreen::ResetStatic();
        CDIBOptionScreen::ResetStatic();
        EXPECT_TRUE(CDIBConfScreen::SetupStatic());
        EXPECT_TRUE(CDIBOptionScreen::SetupStatic());
        EXPECT_TRUE(mBoxes.shown.empty());
    }
    void TearDown() override
    {
        mCache.Release();
        CDIBConfScreen::ResetStatic();
        CDIBOptionScreen::ResetStatic();
        mFakes.Restore();
    }
    // With KEVA_SAMPLE_SHOTS set to a folder, the screen's picture goes there as a PNG
    // (opaque, as the window shows it).
    static void Shot(const CDIBImage& image, const std::string& name)
    {
        const char* dir = std::getenv("KEVA_SAMPLE_SHOTS");
        if (!dir || !*dir) return;
        std::vector<uint8_t> png;
        if (mgd::EncodePng(image.GetBits(), image.GetWidth(), image.GetHeight(), false, 8, png))
            keva_test::WriteFileBytes(std::string(dir) + "/" + name + ".png", std::string(png.begin(), png.end()));
    }
    int32_t HitAt(const char* map, int32_t x, int32_t y) { return mInput.GetHitMapNo(map, x, y); }
    // Tab from control 0 until it comes back: the ids that took the focus.
    std::set<int32_t> TabWalk(CDIBBaseScreen& screen, int count)
    {
        std::set<int32_t> seen;
        screen.SetForcusReq(0);
        screen.UpdateForcus();
        for (int i = 0; i < count; ++i) {
            for (CDIBBaseCtrl* c = screen.GetCtrlTop(); c; c = c->GetNext())
                if (c->IsForcus()) seen.insert(c->GetID());
            for (auto& k : mInput.mKey) k = CInput::KeyData{};
            mInput.mKey[VK_TAB].bRepeat = mInput.mKey[VK_TAB].bPush = mInput.mKey[VK_TAB].bDown = 1;
            screen.Move(30);
            screen.UpdateForcus();
        }
        return seen;
    }

    keva_test::TestServices services;
    platform::FakeMessageBox mBoxes;
    platform::FakeScope mFakes;
    CFileJoin mMgd, mMsd, mData;
    CSpriteCache mCache;
    CSaveData mSave;
    CInput mInput;
    Below mBelow{nullptr};
};

TEST_F(SampleDialogScreensTest, EveryQuestionOpensWithItsButtonsOnTheHitMap)
{
    const ConfLayout& l = CDIBConfScreen::sLayout;
    EXPECT_STREQ(l.szHitMap, "CONF_C.BMP");
    for (int32_t mode = 0; mode < kConfModes; ++mode) {
        SCOPED_TRACE(mode);
        CDIBConfScreen screen(&mBelow);
        const ConfParam param{mode, &mBelow, 0};
        ASSERT_TRUE(screen.Initialize(&param));
        Shot(*screen.mpDrawImage, "conf" + std::to_string(mode));
        EXPECT_EQ(TabWalk(screen, 4), (std::set<int32_t>{0, 1}));
    }
    for (int i = 0; i < kConfButtons; ++i)
        EXPECT_EQ(HitAt(l.szHitMap, l.ctrl[i].nX + 20, l.ctrl[i].nY + 20), l.ctrl[i].nHitNo);
    EXPECT_EQ(HitAt(l.szHitMap, 5, 5), 255);
    EXPECT_TRUE(mBoxes.shown.empty());
}

TEST_F(SampleDialogScreensTest, OptionsOpenWithEveryControlOnTheHitMap)
{
    CDSound ds;
    ASSERT_TRUE(ds.InitializeWithDevice(nullptr, platform::SoundDevice::CreateManual(44100, 2), 44100, 2, 16));
    CFileJoin seSource;
    ASSERT_TRUE(seSource.Initialize(kGame.c_str(), "SE", ".OGG"));
    CSEBuffer se;
    ASSERT_TRUE(se.Initialize(&ds, &seSource));
    services.mpSEBuffer = &se;
    {
        CDIBOptionScreen screen(&mBelow);
        ASSERT_TRUE(screen.Initialize(nullptr));
        Shot(*screen.mpDrawImage, "option");
        EXPECT_NE(screen.GetSETestHandle(), 0);
        std::set<int32_t> all;
        for (int32_t id = 0; id < kOptionCtrls; ++id) all.insert(id);
        EXPECT_EQ(TabWalk(screen, kOptionCtrls + 1), all);
    }
    services.mpSEBuffer = nullptr;
    const OptionLayout& l = CDIBOptionScreen::sLayout;
    for (int32_t id = 0; id < kOptionCtrls; ++id)
        EXPECT_EQ(HitAt(l.szHitMap, l.ctrl[id].nX + 10, l.ctrl[id].nY + 8), l.ctrl[id].nHitNo) << "control " << id;
    EXPECT_EQ(HitAt(l.szHitMap, 5, 5), 255);
    std::vector<uint8_t> voice;
    EXPECT_TRUE(platform::ReadWholeFile(kGame + "VOICE/" + l.szVoiceTest, voice));
    EXPECT_TRUE(mBoxes.shown.empty());
}

}  // namespace
