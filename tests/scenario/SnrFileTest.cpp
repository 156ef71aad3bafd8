// The reader and the game state with a real MSD folder source and install folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "platform/Backends.h"
#include "platform/FileIo.h"
#include "platform/MessageBox.h"
#include "platform/ByteStream.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "core/InstallPath.h"
#include "tests/support/SnrFixture.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/Mgd.h"

namespace {

// Services holding only an MSD folder source in a fresh install folder.
class SnrFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Naming the folder after the running test keeps the files of different tests apart.
        mDir = keva_test::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(platform::MakeDirectory(mDir + "/MSD"));
        // The install path is global and must end with a slash. The settings test relies on it to
        // find SAVE under this folder.
        SetInstallPath(mDir + "/");
        ASSERT_TRUE(mMsd.Initialize((mDir + "/").c_str(), "MSD", ".MSD"));
        // Read takes only a name and gets its source from this slot. The services hold a plain
        // pointer, and the fixture keeps the object.
        mServices.mpFileJoin[game::MSD] = &mMsd;
    }
    void TearDown() override
    {
        // Cleared so that the slot does not point at mMsd once the fixture is gone.
        mServices.mpFileJoin[game::MSD] = nullptr;
    }
    // The name needs its extension here, because the file is written directly and not through the
    // source. A failed ASSERT leaves only this helper, and the test goes on.
    void Put(const std::string& name, const std::string& source, bool scramble = false)
    {
        auto r = keva_test::AssembleSnr(source, scramble);
        ASSERT_TRUE(platform::WriteFileAtomic(mDir + "/MSD/" + name, r.bytes.data(), r.bytes.size()));
    }

    std::string mDir;
    CFileJoin mMsd;
    keva_test::TestServices mServices;
};

}  // namespace

TEST_F(SnrFiles, ReadAddsTheDefaultExtensionAndUnscrambles)
{
    Put("START.MSD", "MOV 1, 2\nEND\n", true);
    CSnrBuffer reader;
    reader.Initialize();
    ASSERT_TRUE(reader.Read("START"));
    EXPECT_TRUE(reader.WasScrambled());
    EXPECT_EQ(reader.GetCmdID(), 5);
    // The name stays as it was asked for, without the extension that was added to find the file.
    EXPECT_STREQ(reader.GetFileName(), "START");
    EXPECT_FALSE(reader.Read("MISSING"));
    EXPECT_EQ(reader.GetReadError(), CSnrBuffer::kSnrNoFile);
    // A failed read also drops START, which was loaded before.
    EXPECT_FALSE(reader.HasFile());
}

TEST_F(SnrFiles, SaveThenLoadOnANewReaderRestoresTheCursor)
{
    Put("START.MSD", ".label a\nMOV 1, 2\nLS \"X\"\nJP @a\nEND\n");
    CSnrBuffer first;
    first.Initialize();
    ASSERT_TRUE(first.Read("START"));
    // Two steps pass MOV and LS, which leaves the cursor on JP, command 3.
    first.NextCommand();
    first.NextCommand();
    std::vector<uint8_t> record;
    ByteWriter w(record);
    first.Save(w);

    CSnrBuffer second;
    second.Initialize();
    ByteReader r(record.data(), record.size());
    // The record holds a name and a position but no commands, so Load reads the file again through
    // the source.
    ASSERT_TRUE(second.Load(r));
    // Load takes exactly its own bytes, so other data can follow in the same stream.
    EXPECT_EQ(r.Pos(), record.size());
    EXPECT_EQ(second.GetPos(), first.GetPos());
    EXPECT_EQ(second.GetCmdID(), 3);
    EXPECT_STREQ(second.GetFileName(), "START");

    // A record whose file is gone, whose cursor is off a boundary or whose depth is too big.
    std::vector<uint8_t> offBoundary = record;
    // Byte 64 is the low byte of the cursor. The saved value is 1112 + 4 + 14 + 7 = 1137, or
    // 0x471, so adding 1 causes no carry and lands inside JP.
    offBoundary[64] = uint8_t(offBoundary[64] + 1);
    std::vector<uint8_t> deep = record;
    deep[68] = 0x01, deep[69] = 0x01;  // 257 entries
    for (const auto& bad : {offBoundary, deep}) {
        CSnrBuffer third;
        third.Initialize();
        ByteReader br(bad.data(), bad.size());
        EXPECT_FALSE(third.Load(br));
        // Either result is accepted after a refusal: no file at all, or the file with its cursor
        // at the start.
        if (third.HasFile()) {
            EXPECT_EQ(third.GetPos(), 0);
        }
    }
    ASSERT_TRUE(platform::RemoveFile(mDir + "/MSD/START.MSD"));
    CSnrBuffer fourth;
    fourth.Initialize();
    ByteReader fr(record.data(), record.size());
    EXPECT_FALSE(fourth.Load(fr));
    EXPECT_TRUE(fourth.IsFinish());
    EXPECT_EQ(fourth.GetCmdID(), kSnrNoCommand);
}

TEST_F(SnrFiles, GameStateReadsItsListsAndSettingsSave)
{
    Put("CGLIST.MSD", "CGROW 0, \"EV01\", \"EV01B\"\n");
    Put("SCENELIST.MSD", "SCENEROW 0, \"SCENE01\"\n");
    CSaveData s;
    // Initialize reads both lists, so the files must be in place before it.
    ASSERT_TRUE(s.Initialize());
    EXPECT_EQ(CSaveData::snCGCount[0], 1);
    EXPECT_STREQ(CSaveData::sCGList[0][0][1], "EV01B");
    EXPECT_STREQ(CSaveData::sSceneList[0][0], "SCENE01");
    EXPECT_FALSE(s.LoadConfig());  // no SAVE folder yet, and it is not made here
    EXPECT_FALSE(platform::IsDirectory(mDir + "/SAVE"));

    s.SetSnrFileName("START");
    // The flag belongs to the current scenario, so the name has to be set first.
    s.SetKidokuFlag(77);
    s.mnValue[1234] = 42;
    s.mConfig.nScreenMode = 1;
    ASSERT_TRUE(s.SaveConfig());  // makes the folder
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(platform::ReadWholeFile(mDir + "/SAVE/CONFIG.SAV", bytes));
    EXPECT_EQ(bytes.size(), 44436u + 260 + 1024);

    CSaveData t;
    // LoadConfig is not called on t: Initialize has already read the saved settings. The values
    // are members of each object, so 42 can only have come from the file.
    ASSERT_TRUE(t.Initialize());
    EXPECT_EQ(t.mnValue[1234], 42);
    EXPECT_EQ(t.mConfig.nScreenMode, 1);
    // Set with the extension this time; the flag saved under START is still found, so both
    // spellings mean the same scenario.
    t.SetSnrFileName("START.MSD");
    EXPECT_TRUE(t.CheckKidokuFlag(77));
}

TEST_F(SnrFiles, ThumbnailOfASpriteIsItsStretchedCopy)
{
    keva_tools::MgdSource src;
    src.width = 320;
    src.height = 240;
    // Encodes the position in the colour, so a shifted or swapped pixel is noticed. Position (3,
    // 2) gives 0xFF030201, where the last byte is 3 ^ 2 = 1.
    auto colour = [](int x, int y) { return 0xFF000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x ^ y) & 0xFF); };
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) src.pixels.push_back(colour(x / 2, y / 2));
    std::vector<uint8_t> mgdFile;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecRaw, {}, 4, mgdFile));
    ASSERT_TRUE(platform::MakeDirectory(mDir + "/MGD"));
    ASSERT_TRUE(platform::WriteFileAtomic(mDir + "/MGD/SUM.MGD", mgdFile.data(), mgdFile.size()));
    CFileJoin mgdSource;
    ASSERT_TRUE(mgdSource.Initialize((mDir + "/").c_str(), "MGD", ".MGD"));
    CSpriteCache cache;
    ASSERT_TRUE(cache.Initialize(&mgdSource));
    // The cache is a local object, so the pointer is taken back at the end of the test.
    mServices.mpSpriteCache = &cache;

    CSaveData s;
    ASSERT_TRUE(s.Initialize());
    s.SetSaveSumName(kSaveSumSprite, "SUM");
    ASSERT_TRUE(s.CreateSaveSum(nullptr));
    for (int y = 0; y < kSaveSumHeight; ++y)
        for (int x = 0; x < kSaveSumWidth; ++x) ASSERT_EQ(s.mpSaveSum->GetRow(y)[x], colour(x, y)) << x << "," << y;
    s.Release();
    mServices.mpSpriteCache = nullptr;
}

TEST_F(SnrFiles, DamagedFileShowsTheReadErrorMissingFileDoesNot)
{
    platform::FakeMessageBox box;
    platform::FakeScope fakes;
    // Sends message boxes to the fake, which records them in shown instead of opening a window.
    fakes.Use(box);
    auto good = keva_test::AssembleSnr(".label a\nJP @a\n");
    std::vector<uint8_t> bad;
    ASSERT_TRUE(snrasm::MakeDamaged(good, snrasm::Damage::kLabelPastEnd, bad));
    ASSERT_TRUE(platform::WriteFileAtomic(mDir + "/MSD/BROKEN.MSD", bad.data(), bad.size()));
    CSnrBuffer reader;
    reader.Initialize();
    // The missing file comes first, while the list is still empty, so the single box counted later
    // must belong to BROKEN.
    EXPECT_FALSE(reader.Read("MISSING"));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_FALSE(reader.Read("BROKEN"));
    EXPECT_EQ(reader.GetReadError(), CSnrBuffer::kSnrDamaged);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("読み込みエラー"), std::string::npos) << box.shown[0].text;
    EXPECT_NE(box.shown[0].text.find("BROKEN"), std::string::npos) << box.shown[0].text;
    fakes.Restore();
}
