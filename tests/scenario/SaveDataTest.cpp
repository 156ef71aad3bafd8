/*
 * Exercises CSaveData from the outside: read-text flags kept per script file, the binary settings
 * record, seen flags for pictures and scenes, the save thumbnail, and set-up and release. The flag
 * tests select a script with SetSnrFileName, then set and check numbers, and look at the entry
 * behind a name through SearchKidokuBuff. The thumbnail tests choose a kind first and then call
 * CreateSaveSum on a picture whose blocks shrink to single pixels. The picture and scene lists are
 * static members, and the pixel path and random seed are global, so they are shared between tests.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CCpuInfo.h"
#include "graphics/CDIBImage.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "core/Random.h"
#include "tests/support/SnrFixture.h"

using keva_test::LoadSnr;

namespace {

// Red and green carry the block position, so no two blocks share a colour. With 160 by 120 blocks
// both fit in a byte. Block (80, 60) gives blue (560 + 60) & 0xFF = 108, so the result is
// 0xFF503C6C.
uint32_t BlockColour(int bx, int by)
{
    return 0xFF000000u | uint32_t(bx) << 16 | uint32_t(by) << 8 | uint32_t((bx * 7 + by) & 0xFF);
}

// Initialize is not called here, so members hold their constructor values and the thumbnail image
// has to be made by hand before CreateSaveSum can draw into it.
std::unique_ptr<CSaveData> NewState()
{
    auto s = std::make_unique<CSaveData>();
    s->mpSaveSum = new CDIBImage();
    s->mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight);
    return s;
}

// 800 × 600 of 5 × 5 blocks, each block its own opaque colour.
std::unique_ptr<CDIBImage> BlockPicture()
{
    auto img = std::make_unique<CDIBImage>();
    img->Create(800, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) img->GetRow(y)[x] = BlockColour(x / 5, y / 5);
    return img;
}

}  // namespace

TEST(SaveData, ReadTextFlagBitsAndGrowth)
{
    auto s = NewState();
    s->SetSnrFileName("START.MSD");
    // A flag lives in byte flag / 8, bit flag % 8, so 20000 is byte 2500, bit 0, and needs 2501
    // bytes. The expected sizes are 1024 while that is enough, and beyond it the need rounded up
    // to whole blocks of 1024 plus one spare: 2501 rounds to 3072 and becomes 4096.
    struct Row {
        int32_t flag;
        int32_t size;  // bytes of a new entry after the flag is set
        int byte, bit;
    } rows[] = {
        {10, 1024, 1, 2}, {8191, 1024, 1023, 7}, {8192, 3072, 1024, 0}, {20000, 4096, 2500, 0},
    };
    for (const auto& r : rows) {
        const std::string name = "FILE" + std::to_string(r.flag);
        // Each row gets its own file name and so a new entry; with a shared one, the size reached
        // by an earlier flag would carry over.
        s->SetSnrFileName(name.c_str());
        EXPECT_FALSE(s->CheckKidokuFlag(r.flag)) << r.flag;  // a new flag reads 0
        s->SetKidokuFlag(r.flag);
        EXPECT_TRUE(s->CheckKidokuFlag(r.flag)) << r.flag;
        KidokuEntry* e = s->SearchKidokuBuff(name.c_str());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->size, r.size) << r.flag;
        // Comparing the whole byte also proves that the seven neighbouring flags stayed clear.
        EXPECT_EQ(e->bits[r.byte], 1 << r.bit) << r.flag;
    }
    // Growth keeps the flags already set.
    s->SetSnrFileName("FILE10");
    // Flag 30000 is in byte 3750, far past the first 1024, so the array has to be replaced by a
    // larger one while flag 10 survives.
    s->SetKidokuFlag(30000);
    EXPECT_TRUE(s->CheckKidokuFlag(10));
    // Checking alone claims an entry for another file and grows its array.
    s->SetSnrFileName("OTHER");
    EXPECT_FALSE(s->CheckKidokuFlag(9000));
    // Flag 9000 is in byte 1125. The need of 1126 bytes rounds up to 2048, and the spare block
    // makes 3072.
    EXPECT_EQ(s->SearchKidokuBuff("OTHER")->size, 3072);
    EXPECT_FALSE(s->CheckKidokuFlag(10));
    EXPECT_FALSE(s->CheckKidokuFlag(-1));  // no bit for a negative number
}

TEST(SaveData, NewAndGrownFlagBytesReadZero)
{
    auto s = NewState();
    KidokuEntry* e = s->SearchKidokuBuff("ZERO");
    ASSERT_TRUE(s->SetupKidoku(e, 0));
    ASSERT_EQ(e->size, 1024);
    for (int i = 0; i < e->size; ++i) ASSERT_EQ(e->bits[i], 0) << i;
    // This is the last byte of the first block, so a copy that stops one byte short during growth
    // would lose it.
    e->bits[1023] = 0x80;
    ASSERT_TRUE(s->SetupKidoku(e, 8192));  // need 1025: 3072 bytes, the old ones kept
    ASSERT_EQ(e->size, 3072);
    EXPECT_EQ(e->bits[1023], 0x80);
    for (int i = 1024; i < e->size; ++i) ASSERT_EQ(e->bits[i], 0) << i;
    // The second argument is a flag number, not a byte count: flag 24576 is bit 0 of byte 3072,
    // one past the current end.
    ASSERT_TRUE(s->SetupKidoku(e, 3072 * 8));  // need 3073
    EXPECT_EQ(e->size, 5120);
    // A need that is itself a multiple of 1024 (2048) gets one block more.
    KidokuEntry* f = s->SearchKidokuBuff("EXACT");
    ASSERT_TRUE(s->SetupKidoku(f, 2048 * 8 - 1));
    EXPECT_EQ(f->size, 3072);
}

TEST(SaveData, ReadTextEntriesByNameBeforeTheFirstDot)
{
    auto s = NewState();
    KidokuEntry* a = s->SearchKidokuBuff("Start.msd");
    ASSERT_NE(a, nullptr);
    // The lookup itself has already stored the name, cut at the dot and with its case kept; case
    // is ignored only when names are compared.
    EXPECT_STREQ(a->name, "Start");
    s->SetupKidoku(a, 0);
    EXPECT_EQ(s->SearchKidokuBuff("START"), a);
    EXPECT_EQ(s->SearchKidokuBuff("start.other"), a);
    EXPECT_EQ(s->SearchKidokuBuff("Start.a.b"), a);
    EXPECT_NE(s->SearchKidokuBuff("Starts"), a);
    // A name longer than its field keeps finding its own entry.
    const std::string longName(100, 'L');
    KidokuEntry* l = s->SearchKidokuBuff(longName.c_str());
    s->SetupKidoku(l, 0);
    // The stored name is cut to the field, so comparing it with the full 100 characters would miss
    // and claim a second entry.
    EXPECT_EQ(s->SearchKidokuBuff(longName.c_str()), l);
}

// "ア" (0x83 0x41) and "ヂ" (0x83 0x61) differ only by a trail byte in 'A'-'Z':
// they are different names for the read-text table and the seen flags alike.
TEST(SaveData, DoubleByteNamesDoNotFoldTheirTrailBytes)
{
    // A hex escape runs on for as long as hex digits follow. The characters placed directly after
    // \x41 in this test are a dot, Y and y, none of them hex digits, so the bytes come out as
    // intended.
    const char a[] = "\x83\x41.MSD", di[] = "\x83\x61";
    auto s = NewState();
    KidokuEntry* ea = s->SearchKidokuBuff(a);
    ASSERT_NE(ea, nullptr);
    s->SetupKidoku(ea, 0);
    // Folding byte by byte would turn 0x41 into 0x61 and make the two names equal. The lead byte
    // 0x83 has to protect the byte after it.
    EXPECT_NE(s->SearchKidokuBuff(di), ea);
    EXPECT_EQ(s->SearchKidokuBuff("\x83\x41"), ea);
    // Single-byte letters beside them still fold.
    KidokuEntry* mixed = s->SearchKidokuBuff("x\x83\x41Y");
    s->SetupKidoku(mixed, 0);
    EXPECT_EQ(s->SearchKidokuBuff("X\x83\x41y.MSD"), mixed);

    // The lists are static, so names left by another test could match first. They are cleared
    // again at the end for the same reason.
    std::memset(CSaveData::sCGList, 0, sizeof(CSaveData::sCGList));
    std::memset(CSaveData::sSceneList, 0, sizeof(CSaveData::sSceneList));
    std::strcpy(CSaveData::sCGList[1][0][0], "\x83\x41");
    std::strcpy(CSaveData::sCGList[1][0][1], "\x83\x61");
    std::strcpy(CSaveData::sSceneList[3][0], "\x83\x41");
    std::strcpy(CSaveData::sSceneList[3][1], "\x83\x61");
    s->SetCGFlag("\x83\x61.MGD");
    EXPECT_EQ(s->mCGFlag[1][0][0], 0);
    EXPECT_EQ(s->mCGFlag[1][0][1], 1);
    s->SetSceneFlag(di);
    EXPECT_EQ(s->mSceneFlag[3][0], 0);
    EXPECT_EQ(s->mSceneFlag[3][1], 1);
    std::memset(CSaveData::sCGList, 0, sizeof(CSaveData::sCGList));
    std::memset(CSaveData::sSceneList, 0, sizeof(CSaveData::sSceneList));
}

TEST(SaveData, FullReadTextTableAnswersNotRead)
{
    auto s = NewState();
    for (int i = 0; i < kKidokuEntries; ++i) {
        s->SetSnrFileName(("F" + std::to_string(i)).c_str());
        s->SetKidokuFlag(1);
    }
    // Every entry is now taken. Setting a flag for one more file must pass without effect, and the
    // lookup reports the full table with null.
    s->SetSnrFileName("ONEMORE");
    s->SetKidokuFlag(1);
    EXPECT_FALSE(s->CheckKidokuFlag(1));
    EXPECT_EQ(s->SearchKidokuBuff("ONEMORE"), nullptr);
    // The last entry filled still answers, so the failed claim did not overwrite it.
    s->SetSnrFileName("F999");
    EXPECT_TRUE(s->CheckKidokuFlag(1));
}

TEST(SaveData, SettingsRecordKeepsFlagsVariablesAndConfig)
{
    auto s = NewState();
    std::vector<uint8_t> empty;
    s->WriteConfigSave(empty);
    // This is the record's fixed part with no read-text entries. It starts with 4000 bytes for
    // variables 1000 to 1999, followed by the entry count at offset 4000.
    EXPECT_EQ(empty.size(), 44436u);

    s->SetSnrFileName("START");
    s->SetKidokuFlag(3);
    s->SetKidokuFlag(9000);
    s->SetSnrFileName("SECOND.MSD");
    s->SetKidokuFlag(0);
    s->mnValue[999] = 5;  // a play variable: not in the settings
    s->mnValue[1000] = -7;
    s->mnValue[1999] = 123456;
    s->mCGFlag[2][0][1] = 1;
    s->mSceneFlag[19][19] = 1;
    s->mConfig.nMesSpeed = 200;
    s->mConfig.bVoice = 0;
    std::vector<uint8_t> bytes;
    s->WriteConfigSave(bytes);
    // Each entry adds a 256-byte name, a 4-byte size and its flag bytes. Flag 9000 has grown START
    // to 3072 bytes, while SECOND stays at 1024, giving 49052 in total.
    EXPECT_EQ(bytes.size(), 44436u + (260 + 3072) + (260 + 1024));

    auto t = NewState();
    ASSERT_TRUE(t->ReadConfigSave(bytes.data(), bytes.size()));
    EXPECT_EQ(t->mnValue[999], 0);
    EXPECT_EQ(t->mnValue[1000], -7);
    EXPECT_EQ(t->mnValue[1999], 123456);
    EXPECT_EQ(t->mCGFlag[2][0][1], 1);
    EXPECT_EQ(t->mSceneFlag[19][19], 1);
    EXPECT_EQ(t->mConfig.nMesSpeed, 200);
    EXPECT_EQ(t->mConfig.bVoice, 0);
    EXPECT_EQ(t->mConfig.nSkipMode, 1);
    t->SetSnrFileName("start.msd");
    EXPECT_TRUE(t->CheckKidokuFlag(3));
    EXPECT_TRUE(t->CheckKidokuFlag(9000));
    EXPECT_FALSE(t->CheckKidokuFlag(4));
    t->SetSnrFileName("SECOND");
    EXPECT_TRUE(t->CheckKidokuFlag(0));
    std::vector<uint8_t> again;
    t->WriteConfigSave(again);
    // Byte equality is stricter than the checks above: entry order, array sizes and the unused
    // tail of each name must also come out the same.
    EXPECT_EQ(again, bytes);
}

TEST(SaveData, DamagedSettingsRecordChangesNothing)
{
    auto s = NewState();
    s->SetSnrFileName("START");
    s->SetKidokuFlag(1);
    s->mnValue[1500] = 9;
    std::vector<uint8_t> good;
    s->WriteConfigSave(good);

    std::vector<std::vector<uint8_t>> bad;
    // The cuts fall in different fields: nothing at all, inside the variables, inside the count,
    // inside the first entry's name, and one byte short of the end. For the empty case data() may
    // be null.
    for (size_t cut : {size_t(0), size_t(3999), size_t(4003), size_t(4100), good.size() - 1}) bad.emplace_back(good.begin(), good.begin() + long(cut));
    auto count = good;
    // The count is little-endian, so E9 03 reads as 0x03E9 = 1001, one more than the table holds.
    count[4000] = 0xE9, count[4001] = 0x03;  // 1001 records
    bad.push_back(count);
    auto size = good;
    // This is the top byte of the first entry's size. 1024 becomes 0x7F000400, which is still
    // positive, so a test for negative sizes alone would let it through.
    size[4004 + 256 + 3] = 0x7F;  // a record size past the end
    bad.push_back(size);
    for (const auto& b : bad) {
        auto t = NewState();
        t->mnValue[1500] = 77;
        t->mConfig.nMesSpeed = 3;
        EXPECT_FALSE(t->ReadConfigSave(b.data(), b.size())) << b.size();
        EXPECT_EQ(t->mnValue[1500], 77);
        EXPECT_EQ(t->mConfig.nMesSpeed, 3);
        // A null array shows that the lookup claimed a fresh entry and that nothing was loaded.
        // The record must therefore be checked to its end before any member is changed.
        EXPECT_EQ(t->SearchKidokuBuff("START")->bits, nullptr);
    }
}

TEST(SaveData, PictureListFromAToolMadeFile)
{
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader,
                        "CGROW 2, \"a\", \"b\", \"c\"\n"
                        "CGROW 2, \"d\"\n"
                        "MOV 1, 2\n"
                        "CGROW 25, \"outside\"\n"
                        "CGROW 3\n"
                        "DEF 100, 0, 5, 4, \"x\"\n"  // five names promised, one given
                        "CGROW 5, \"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\", \"10\", \"11\", \"12\", "
                        "\"13\", \"14\", \"15\", \"16\", \"17\", \"18\", \"19\", \"20\", \"21\"\n",
                        "CGLIST"));
    // A row is four leading values followed by its names, as the DEF line spells out, with the
    // group as the fourth. Twenty-one names make 25 parameters, and that row is dropped whole
    // instead of being cut to fit.
    CSaveData::ReadCGList(reader);
    EXPECT_EQ(CSaveData::snCGCount[2], 2);
    EXPECT_STREQ(CSaveData::sCGList[2][0][0], "a");
    EXPECT_STREQ(CSaveData::sCGList[2][0][2], "c");
    EXPECT_STREQ(CSaveData::sCGList[2][1][0], "d");
    EXPECT_STREQ(CSaveData::sCGList[2][1][1], "");
    EXPECT_EQ(CSaveData::snCGCount[3], 1);  // no names, still an entry
    EXPECT_EQ(CSaveData::snCGCount[4], 1);
    EXPECT_STREQ(CSaveData::sCGList[4][0][0], "x");
    EXPECT_STREQ(CSaveData::sCGList[4][0][1], "");
    EXPECT_EQ(CSaveData::snCGCount[5], 0);  // 25 parameters: not a picture row

    auto s = NewState();
    // The match ignores case and extension, so this finds "b" in group 2, row 0, column 1.
    s->SetCGFlag("B.png");
    EXPECT_EQ(s->mCGFlag[2][0][1], 1);
    s->SetCGFlag("nothing");
    int set = 0;
    for (auto& g : s->mCGFlag)
        for (auto& e : g)
            for (auto f : e) set += f;
    // The sum over the whole table shows that the unknown name marked nothing and the known one
    // marked a single cell.
    EXPECT_EQ(set, 1);
}

TEST(SaveData, SceneListFromAToolMadeFile)
{
    CSnrBuffer reader;
    ASSERT_TRUE(LoadSnr(reader,
                        "SCENEROW 1, \"S_A\"\n"
                        "DEF 101, 0, 1, \"S_B\", 9\n"  // five parameters: ignored
                        "SCENEROW 1, \"S_C\"\n"
                        "SCENEROW 40, \"S_D\"\n",
                        "SCENELIST"));
    CSaveData::ReadSceneList(reader);
    EXPECT_EQ(CSaveData::snSceneCount[1], 2);
    EXPECT_STREQ(CSaveData::sSceneList[1][0], "S_A");
    // The ignored row takes no slot, so S_C follows S_A directly.
    EXPECT_STREQ(CSaveData::sSceneList[1][1], "S_C");
    auto s = NewState();
    s->SetSceneFlag("s_c.msd");
    EXPECT_EQ(s->mSceneFlag[1][1], 1);
    s->SetSceneFlag("S_B");
    EXPECT_EQ(s->mSceneFlag[1][2], 0);
}

TEST(SaveData, ThumbnailCopyAndFill)
{
    auto s = NewState();
    auto pic = BlockPicture();
    // Each thumbnail pixel is its block's colour blended onto black, then made opaque:
    // on the exact path that is the colour itself; the packed path's blend loses a little.
    for (PixelPath path : {PixelPath::Exact, PixelPath::Packed}) {
        SetPixelPath(path);
        // The argument -1 is 0xFFFFFFFF, a white opaque modulation colour that leaves the picture
        // untinted.
        s->SetSaveSumValue(kSaveSumCopy, -1);
        ASSERT_TRUE(s->CreateSaveSum(pic.get()));
        // Each thumbnail pixel covers exactly one 5 by 5 block of a single colour, so the expected
        // value does not depend on which source pixel the stretch samples.
        for (int y = 0; y < kSaveSumHeight; ++y)
            for (int x = 0; x < kSaveSumWidth; ++x) {
                uint32_t want = 0, colour = BlockColour(x, y);
                CDIBImage::BlendPixel(&want, &colour, 0xFFFFFFFFu);
                want |= 0xFF000000u;
                ASSERT_EQ(s->mpSaveSum->GetRow(y)[x], want) << x << "," << y;
                if (path == PixelPath::Exact) {
                    ASSERT_EQ(want, colour);
                }
            }
    }
    SetPixelPath(PixelPath::Auto);

    s->SetSaveSumValue(kSaveSumFill, int32_t(0x12345678));
    ASSERT_TRUE(s->CreateSaveSum(pic.get()));
    for (int y = 0; y < kSaveSumHeight; ++y)
        for (int x = 0; x < kSaveSumWidth; ++x) ASSERT_EQ(s->mpSaveSum->GetRow(y)[x], 0xFF345678u);

    // A transparent picture copies nothing: black, opaque.
    auto clear = std::make_unique<CDIBImage>();
    clear->Create(800, 600);
    clear->FillFull(0x00FFFFFF);
    s->SetSaveSumValue(kSaveSumCopy, -1);
    ASSERT_TRUE(s->CreateSaveSum(clear.get()));
    // The image still held the fill colour from the step before, so black here also proves that
    // CreateSaveSum resets it before copying.
    EXPECT_EQ(s->mpSaveSum->GetRow(60)[80], 0xFF000000u);
}

// The copy kind's argument is the modulation colour of the stretched picture.
TEST(SaveData, ThumbnailCopyIsTintedByItsArgument)
{
    auto s = NewState();
    auto pic = BlockPicture();
    SetPixelPath(PixelPath::Exact);
    const uint32_t tint = 0x80FF4020u;
    s->SetSaveSumValue(kSaveSumCopy, int32_t(tint));
    ASSERT_TRUE(s->CreateSaveSum(pic.get()));
    for (int y = 0; y < kSaveSumHeight; ++y)
        for (int x = 0; x < kSaveSumWidth; ++x) {
            uint32_t want = 0, colour = BlockColour(x, y);
            CDIBImage::BlendPixel(&want, &colour, tint);
            want |= 0xFF000000u;
            ASSERT_EQ(s->mpSaveSum->GetRow(y)[x], want) << x << "," << y;
        }
    // The expected values come from BlendPixel itself, so this guards against a tint that has no
    // effect on either side.
    EXPECT_NE(s->mpSaveSum->GetRow(60)[80], BlockColour(80, 60));
    SetPixelPath(PixelPath::Auto);
}

TEST(SaveData, ThumbnailMosaicAndBlurWithASeededGenerator)
{
    auto pic = BlockPicture();
    for (int32_t kind : {kSaveSumMosaic, kSaveSumBlur}) {
        // What the kind must give: the copy, the filter, opaque alpha.
        auto want = std::make_unique<CDIBImage>();
        want->Create(kSaveSumWidth, kSaveSumHeight);
        DIBVERTEX q;
        pic->SetStretchVertex(&q, 0, 0, kSaveSumWidth, kSaveSumHeight, 0xFFFFFFFFu);
        pic->StretchBltCopy(want.get(), &q, false);
        // The generator is seeded right before the filter here, but before the whole of
        // CreateSaveSum below. The images can only agree if the copying step draws no random
        // numbers that shift the filter's sequence.
        keva::SeedRandom(1234);
        if (kind == kSaveSumMosaic) want->Mozaiku(7, true, true);
        else want->Befog(2);
        // Alpha is set last, so whatever the filter does to it cannot show in the result.
        want->FillAlpha(255);

        auto s = NewState();
        // The argument now means filter strength instead of a tint: 7 goes to Mozaiku, 2 to Befog.
        s->SetSaveSumValue(kind, kind == kSaveSumMosaic ? 7 : 2);
        keva::SeedRandom(1234);
        ASSERT_TRUE(s->CreateSaveSum(pic.get()));
        EXPECT_EQ(std::memcmp(s->mpSaveSum->GetBits(), want->GetBits(), size_t(kSaveSumWidth * kSaveSumHeight * 4)), 0)
            << kind;
        // The filter did change the plain copy.
        EXPECT_NE(s->mpSaveSum->GetRow(50)[50], BlockColour(50, 50)) << kind;
    }
}

TEST(SaveData, ThumbnailOfAnUnreadableSpriteFails)
{
    auto s = NewState();
    auto pic = BlockPicture();
    s->SetSaveSumName(kSaveSumSprite, "NOSUCH");
    // The source picture is valid, so the failure comes from the named sprite alone.
    EXPECT_FALSE(s->CreateSaveSum(pic.get()));
    EXPECT_EQ(s->mpSaveSum->GetRow(0)[0], 0u);  // filled with 0, alpha not set
    s->SetSaveSumValue(55, 0);                   // an unknown kind: black
    EXPECT_TRUE(s->CreateSaveSum(pic.get()));
    EXPECT_EQ(s->mpSaveSum->GetRow(0)[0], 0xFF000000u);
}

TEST(SaveData, InitializeWithoutDataSourcesUsesDefaults)
{
    CSaveData s;
    // A value other than the default shows that Initialize really resets the settings.
    s.mConfig.nMesSpeed = 1;
    ASSERT_TRUE(s.Initialize());
    EXPECT_EQ(s.mConfig.nMesSpeed, 128);
    EXPECT_EQ(s.mConfig.nSkipMode, 1);
    ASSERT_NE(s.mpStateBuffer, nullptr);
    // Looking at the last byte checks that the zero fill reaches the end of the buffer.
    EXPECT_EQ(s.mpStateBuffer[kStateBufferSize - 1], 0);
    ASSERT_NE(s.mpSaveSum, nullptr);
    EXPECT_EQ(s.mpSaveSum->GetWidth(), 160);
    EXPECT_EQ(s.mnSaveSumType, 0);
    EXPECT_EQ(s.GetSaveSumValue(), -1);
    EXPECT_EQ(CSaveData::snCGCount[0], 0);
    s.Release();
    EXPECT_EQ(s.mpStateBuffer, nullptr);
    s.Release();  // repeatable
}
