// The save files of the slots: the layout byte for byte (read back by a reader
// of the test's own), the round trip through the players, the sprite cache and
// the interpreter's state blob, the quick save, damaged files, failed writes
// and the save screen's date.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "platform/ByteStream.h"
#include "platform/FileIo.h"
#include "resources/CMD5.h"
#include "scenario/CDIBSnrBaseScreen.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "scenario/SnrConst.h"
#include "core/InstallPath.h"
#include "tests/scenario/SoundCmdRig.h"
#include "tools/lib/Mgd.h"

using Bytes = std::vector<uint8_t>;

namespace {

// ---- the test's own reader of the file layout ----

constexpr size_t kT = 160 * 120 * 4;
constexpr size_t kP = 112 + kT;

uint32_t U32At(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
int32_t I32At(const Bytes& b, size_t at) { return int32_t(U32At(b, at)); }
void PutI32(Bytes& b, size_t at, int32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(uint32_t(v) >> (8 * i));
}
std::string StrAt(const Bytes& b, size_t at, size_t n)
{
    std::string s;
    for (size_t i = 0; i < n && b[at + i]; ++i) s += char(b[at + i]);
    return s;
}
void PutStr(Bytes& b, size_t at, size_t n, const std::string& s)
{
    std::memset(b.data() + at, 0, n);
    std::memcpy(b.data() + at, s.data(), s.size() < n ? s.size() : n);
}
std::string Md5Hex(const std::string& text)
{
    CMD5 md5;
    md5.setPlainText(text.c_str());
    return md5.getMD5Digest();
}
// Block i of the blob is XORed with the digest of the key text followed by i.
Bytes Descramble(const Bytes& b, size_t at, size_t n)
{
    Bytes out(b.begin() + long(at), b.begin() + long(at + n));
    for (size_t i = 0; i < n; ++i) out[i] ^= uint8_t(Md5Hex(std::string(snr::kScrambleKey) + std::to_string(i / 32))[i % 32]);
    return out;
}

// ---- fixtures ----

std::string SavePath(const std::string& root, const char* file) { return root + "/SAVE/" + file; }

Bytes ReadFile(const std::string& path)
{
    Bytes b;
    EXPECT_TRUE(platform::ReadWholeFile(path, b)) << path;
    return b;
}

void WritePicture(keva_test::InterpRig& rig, const std::string& name, uint32_t argb)
{
    keva_tools::MgdSource src;
    src.width = 8;
    src.height = 6;
    src.pixels.assign(48, argb);
    Bytes out;
    ASSERT_TRUE(keva_tools::EncodeMgd(src, mgd::kCodecRaw, {}, 4, out));
    rig.WriteMgdFile(name + ".MGD", out);
}

uint32_t SumPixel(int x, int y) { return 0x80000000u | uint32_t(x) << 16 | uint32_t(y) << 8 | uint32_t((x * 3 + y) & 0xFF); }

// A game state with a thumbnail of known pixels and some play data.
std::unique_ptr<CSaveData> FilledState()
{
    auto s = std::make_unique<CSaveData>();
    s->mpSaveSum = new CDIBImage();
    s->mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight);
    for (int y = 0; y < kSaveSumHeight; ++y)
        for (int x = 0; x < kSaveSumWidth; ++x) s->mpSaveSum->GetRow(y)[x] = SumPixel(x, y);
    CopyFixed(s->mSubTitle, sizeof(s->mSubTitle), "\x91\xe6\x88\xea\x8f\xcd");  // "第一章"
    for (int i = 0; i < kSaveValueCount; ++i) s->mnValue[i] = i * 7 - 3000;
    s->SetSnrFileName("START");
    CopyFixed(s->mStrValue[0], kSaveNameSize, "alpha");
    CopyFixed(s->mStrValue[255], kSaveNameSize, "omega");
    CopyFixed(s->mBGMList[4], kSaveNameSize, "SONG");
    CopyFixed(s->mVoiceList[9], kSaveNameSize, "V09");
    Bytes blob(33);
    for (size_t i = 0; i < blob.size(); ++i) blob[i] = uint8_t(i * 11 + 1);
    EXPECT_TRUE(s->SetStateBlob(blob.data(), blob.size()));
    return s;
}

// The install folder of a test: a scratch folder with its own SAVE folder.
class SaveFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = keva_test::MakeTempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetInstallPath(mRoot + "/");
    }
    void TearDown() override
    {
        platform::SetWriteFaultForTest(nullptr);
        SetInstallPath("");
    }
    std::string mRoot;
    keva_test::TestServices mServices;
};

}  // namespace

// Every field where the layout puts it: header, thumbnail, play part, the
// sound records, the length and the blob (33 bytes: one full block and one of 1).
TEST_F(SaveFiles, FileLayoutByteForByte)
{
    auto s = FilledState();
    ASSERT_TRUE(s->SaveGame(3));
    EXPECT_TRUE(platform::FileExists(SavePath(mRoot, "GAME03.SAV")));
    const Bytes b = ReadFile(SavePath(mRoot, "GAME03.SAV"));
    ASSERT_EQ(b.size(), 155478u + 33);

    EXPECT_EQ(std::string(b.begin(), b.begin() + 32), Md5Hex(std::string(snr::kScrambleKey) + snr::kSaveIdSuffix));
    EXPECT_EQ(I32At(b, 32), 155442);
    EXPECT_EQ(StrAt(b, 36, 64), "\x91\xe6\x88\xea\x8f\xcd");
    EXPECT_EQ(b[36 + 6], 0);
    EXPECT_EQ(I32At(b, 100), 76800);
    EXPECT_EQ(I32At(b, 104), 160);
    EXPECT_EQ(I32At(b, 108), 120);
    for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {7, 33}, {159, 119}}) {
        const size_t at = 112 + size_t(y * 160 + x) * 4;
        const uint32_t p = SumPixel(x, y);
        EXPECT_EQ(b[at], uint8_t(p)) << "blue";
        EXPECT_EQ(b[at + 1], uint8_t(p >> 8)) << "green";
        EXPECT_EQ(b[at + 2], uint8_t(p >> 16)) << "red";
        EXPECT_EQ(b[at + 3], uint8_t(p >> 24)) << "alpha";
    }
    EXPECT_EQ(I32At(b, kP), -3000);
    EXPECT_EQ(I32At(b, kP + 4 * 999), 999 * 7 - 3000);
    EXPECT_EQ(StrAt(b, kP + 4000, 256), "START");
    EXPECT_EQ(StrAt(b, kP + 4256, 64), "alpha");
    EXPECT_EQ(StrAt(b, kP + 4256 + 255 * 64, 64), "omega");
    for (size_t i = 0; i < 16384; ++i) ASSERT_EQ(b[kP + 20640 + i], 0) << "empty image slots";
    EXPECT_EQ(StrAt(b, kP + 37024 + 4 * 64, 64), "SONG");
    for (size_t i = 0; i < 64 + 2 + 8704; ++i) ASSERT_EQ(b[kP + 53408 + i], 0) << "no players, no handles";
    EXPECT_EQ(StrAt(b, kP + 62178 + 9 * 64, 64), "V09");
    EXPECT_EQ(I32At(b, kP + 78562), 33);
    const Bytes blob = Descramble(b, kP + 78566, 33);
    for (size_t i = 0; i < 33; ++i) EXPECT_EQ(blob[i], uint8_t(i * 11 + 1)) << i;
    // Stored scrambled, not as it stands.
    EXPECT_NE(b[kP + 78566], blob[0]);
}

TEST_F(SaveFiles, SlotNamesAndTheFolder)
{
    EXPECT_EQ(CSaveData::SaveFileName(0), "GAME00.SAV");
    EXPECT_EQ(CSaveData::SaveFileName(3), "GAME03.SAV");
    EXPECT_EQ(CSaveData::SaveFileName(42), "GAME42.SAV");
    EXPECT_EQ(CSaveData::SaveFileName(kQuickSaveSlot), "GAME999.SAV");
    EXPECT_EQ(CSaveData::SaveFileName(-1), "");
    EXPECT_EQ(CSaveData::SaveFileName(1000), "");

    auto s = FilledState();
    // Loading with no SAVE folder fails and does not make it.
    EXPECT_FALSE(s->LoadGame(0));
    char sub[kSaveNameSize] = "x";
    EXPECT_FALSE(CSaveData::GetSubTitle(0, sub, nullptr, nullptr));
    EXPECT_STREQ(sub, "");
    EXPECT_FALSE(platform::IsDirectory(mRoot + "/SAVE"));
    EXPECT_FALSE(s->SaveGame(-1));
    EXPECT_FALSE(s->SaveGame(1000));
    // Saving makes it, with every missing level.
    SetInstallPath(mRoot + "/deep/er/");
    ASSERT_TRUE(s->SaveGame(0));
    EXPECT_TRUE(platform::FileExists(mRoot + "/deep/er/SAVE/GAME00.SAV"));
    EXPECT_TRUE(CSaveData::IsExistFile((mRoot + "/deep/er/SAVE").c_str()));
    EXPECT_FALSE(CSaveData::IsExistFile((mRoot + "/deep/er/SAVE/GAME00.SAV").c_str()));
    // A level that is a file cannot become a folder.
    EXPECT_FALSE(CSaveData::CreateDirectoryA((mRoot + "/deep/er/SAVE/GAME00.SAV/x").c_str()));
}

// An empty state buffer: L = 0, the file ends right after the length. It is
// listed with its sub-title, but there is nothing to resume: LoadGame refuses
// it and changes nothing.
TEST_F(SaveFiles, SaveWithoutAStateBlobIsListedButNotLoaded)
{
    auto s = FilledState();
    s->ClearStateBlob();
    EXPECT_EQ(s->mnStateSize, 0);
    ASSERT_TRUE(s->SaveGame(5));
    const Bytes b = ReadFile(SavePath(mRoot, "GAME05.SAV"));
    ASSERT_EQ(b.size(), 155478u);
    EXPECT_EQ(I32At(b, kP + 78562), 0);
    char sub[kSaveNameSize];
    EXPECT_TRUE(CSaveData::GetSubTitle(5, sub, nullptr, nullptr));
    EXPECT_STREQ(sub, "\x91\xe6\x88\xea\x8f\xcd");
    CSaveData t;
    t.mnValue[3] = 77;
    EXPECT_FALSE(t.LoadGame(5));
    EXPECT_EQ(t.mnValue[3], 77);
}

// The quick save is slot 999; a quick-save file that vanished is a plain failure.
TEST_F(SaveFiles, QuickSaveAndLoad)
{
    auto s = FilledState();
    char sub[kSaveNameSize];
    EXPECT_FALSE(CSaveData::GetSubTitle(kQuickSaveSlot, sub, nullptr, nullptr));
    ASSERT_TRUE(s->SaveGame(kQuickSaveSlot));
    EXPECT_TRUE(platform::FileExists(SavePath(mRoot, "GAME999.SAV")));
    EXPECT_TRUE(CSaveData::GetSubTitle(kQuickSaveSlot, sub, nullptr, nullptr));

    CSaveData t;
    ASSERT_TRUE(t.LoadGame(kQuickSaveSlot));
    EXPECT_EQ(t.mnValue[500], 500 * 7 - 3000);
    EXPECT_EQ(t.mnStateSize, 33);
    std::vector<uint8_t> a, b;
    s->WriteGameSave(a);
    t.WriteGameSave(b);
    EXPECT_EQ(a, b);

    ASSERT_TRUE(platform::RemoveFile(SavePath(mRoot, "GAME999.SAV")));
    EXPECT_FALSE(CSaveData::GetSubTitle(kQuickSaveSlot, sub, nullptr, nullptr));
    t.mnValue[500] = 1;
    EXPECT_FALSE(t.LoadGame(kQuickSaveSlot));
    EXPECT_EQ(t.mnValue[500], 1);
    EXPECT_EQ(t.mnStateSize, 33);
}

// GetSubTitle reads the sub-title, a new picture of the thumbnail (releasing the
// one the caller held) and the file time; without an image request it makes none.
TEST_F(SaveFiles, SubTitleThumbnailAndTime)
{
    auto s = FilledState();
    ASSERT_TRUE(s->SaveGame(1));
    char sub[kSaveNameSize];
    auto image = std::make_unique<CDIBImage>();
    image->Create(4, 4);
    SaveFileTime time{1, 1};
    ASSERT_TRUE(CSaveData::GetSubTitle(1, sub, &image, &time));
    EXPECT_STREQ(sub, "\x91\xe6\x88\xea\x8f\xcd");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 160);
    ASSERT_EQ(image->GetHeight(), 120);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(image->GetRow(y)[x], SumPixel(x, y));
    EXPECT_NE(time.nHigh, 0u);
    // A save without a thumbnail gives no picture.
    delete s->mpSaveSum;
    s->mpSaveSum = nullptr;
    ASSERT_TRUE(s->SaveGame(2));
    EXPECT_EQ(ReadFile(SavePath(mRoot, "GAME02.SAV")).size(), 155478u - kT + 33);
    ASSERT_TRUE(CSaveData::GetSubTitle(2, sub, &image, nullptr));
    EXPECT_EQ(image, nullptr);
    EXPECT_TRUE(CSaveData::GetSubTitle(1, sub, nullptr, nullptr));
    // Missing: everything cleared.
    ASSERT_TRUE(CSaveData::GetSubTitle(1, sub, &image, &time));
    EXPECT_FALSE(CSaveData::GetSubTitle(7, sub, &image, &time));
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(time.nLow, 0u);
    EXPECT_EQ(time.nHigh, 0u);
    EXPECT_STREQ(sub, "");
}

// A save written on 7 March 2009 at 09:05 local time (a zone 9 hours east of
// UTC, without summer time) shows 2009/03/07 09:05.
TEST_F(SaveFiles, CaptionDateOfTheFileTimeInLocalTime)
{
    auto s = FilledState();
    ASSERT_TRUE(s->SaveGame(4));
    const std::string path = SavePath(mRoot, "GAME04.SAV");
    const auto moment = std::chrono::sys_seconds{std::chrono::seconds{1236384300}};  // 2009-03-07 00:05 UTC
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(moment));

    const char* was = std::getenv("TZ");
    const std::string old = was ? was : "";
    ::setenv("TZ", "JST-9", 1);
    char sub[kSaveNameSize];
    SaveFileTime time;
    ASSERT_TRUE(CSaveData::GetSubTitle(4, sub, nullptr, &time));
    const uint64_t ticks = uint64_t(time.nHigh) << 32 | time.nLow;
    EXPECT_EQ(ticks, 128808579000000000ull);
    EXPECT_EQ(CSaveData::FormatSaveDate(time), "2009/03/07 09:05");
    ::setenv("TZ", "UTC0", 1);
    EXPECT_EQ(CSaveData::FormatSaveDate(time), "2009/03/07 00:05");
    if (was) ::setenv("TZ", old.c_str(), 1);
    else ::unsetenv("TZ");
}

// A write that fails (a full disk through the write seam, a SAVE that is a
// plain file, a read-only SAVE folder) answers false and keeps the old file.
TEST_F(SaveFiles, FailedWriteKeepsTheOldFile)
{
    auto s = FilledState();
    ASSERT_TRUE(s->SaveGame(0));
    const Bytes before = ReadFile(SavePath(mRoot, "GAME00.SAV"));
    s->mnValue[0] = 123456;
    platform::SetWriteFaultForTest([](const std::string&) { return true; });
    EXPECT_FALSE(s->SaveGame(0));
    platform::SetWriteFaultForTest(nullptr);
    EXPECT_EQ(ReadFile(SavePath(mRoot, "GAME00.SAV")), before);
    EXPECT_FALSE(platform::FileExists(SavePath(mRoot, "GAME00.SAV.tmp")));

    // Read-only folder: only where the test's user is bound by it (not root).
    std::filesystem::permissions(mRoot + "/SAVE", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const bool bound = !platform::WriteFileAtomic(mRoot + "/SAVE/probe", "x", 1);
    if (bound) {
        EXPECT_FALSE(s->SaveGame(0));
        EXPECT_EQ(ReadFile(SavePath(mRoot, "GAME00.SAV")), before);
    }
    platform::RemoveFile(mRoot + "/SAVE/probe");
    std::filesystem::permissions(mRoot + "/SAVE", std::filesystem::perms::owner_all);

    SetInstallPath(mRoot + "/other/");
    ASSERT_TRUE(platform::MakeDirectory(mRoot + "/other"));
    ASSERT_TRUE(platform::WriteFileAtomic(mRoot + "/other/SAVE", "plain", 5));
    EXPECT_FALSE(s->SaveGame(0));
    EXPECT_EQ(ReadFile(mRoot + "/other/SAVE"), Bytes({'p', 'l', 'a', 'i', 'n'}));
}

// The settings save fails the same way: the old file stays, and the player is told.
TEST_F(SaveFiles, FailedSettingsWriteKeepsTheOldFileAndTellsThePlayer)
{
    platform::FakeMessageBox box;
    platform::FakeScope fakes;
    fakes.Use(box);
    CSaveData s;
    s.mConfig.nMesSpeed = 10;
    ASSERT_TRUE(s.SaveConfig());
    const Bytes before = ReadFile(SavePath(mRoot, "CONFIG.SAV"));
    s.mConfig.nMesSpeed = 20;
    platform::SetWriteFaultForTest([](const std::string&) { return true; });
    EXPECT_FALSE(s.SaveConfig());
    platform::SetWriteFaultForTest(nullptr);
    EXPECT_EQ(ReadFile(SavePath(mRoot, "CONFIG.SAV")), before);
    ASSERT_EQ(box.shown.size(), 1u);
    EXPECT_NE(box.shown[0].text.find("書き込みエラー"), std::string::npos) << box.shown[0].text;
    fakes.Restore();
}

// Damaged files: each case is refused whole (ReadGameSave and ReadSaveHeader,
// nothing of the state changed), or taken with its names cut to their fields.
TEST_F(SaveFiles, DamagedFilesAreRefusedOrCut)
{
    auto source = FilledState();
    Bytes blobBytes(40, 0x5A);
    ASSERT_TRUE(source->SetStateBlob(blobBytes.data(), blobBytes.size()));
    Bytes good;
    source->WriteGameSave(good);
    ASSERT_EQ(good.size(), 155478u + 40);
    const size_t lengthAt = kP + 78562;

    struct Case {
        std::string what;
        Bytes bytes;
    };
    std::vector<Case> refused;
    for (size_t cut : {size_t(0), size_t(31), size_t(32), size_t(35), size_t(36), size_t(99), size_t(100), size_t(104),
                       size_t(108), size_t(111), size_t(112), 112 + kT / 2, kP, kP + 4000, kP + 4256, kP + 20640,
                       kP + 37024, kP + 53408, kP + 53472, kP + 53473, kP + 53474, kP + 53474 + 34 * 100, kP + 62178,
                       lengthAt, lengthAt + 2, lengthAt + 4, good.size() - 1})
        refused.push_back({"cut at " + std::to_string(cut), Bytes(good.begin(), good.begin() + long(cut))});
    auto patched = [&](const std::string& what, auto&& change) {
        Bytes b = good;
        change(b);
        refused.push_back({what, b});
    };
    patched("one byte more", [](Bytes& b) { b.push_back(0); });
    patched("another game's identification", [](Bytes& b) { b[5] ^= 0x01; });
    patched("T != w * h * 4", [](Bytes& b) { PutI32(b, 100, 76796); });
    patched("w, h negative", [](Bytes& b) { PutI32(b, 104, -160), PutI32(b, 108, -120); });
    patched("w = 0, h = 120, T kept", [](Bytes& b) { PutI32(b, 104, 0); });
    patched("B huge", [](Bytes& b) { PutI32(b, 32, 0x7FFFFFFF); });
    patched("B negative", [](Bytes& b) { PutI32(b, 32, -1); });
    patched("T huge with w, h to match", [](Bytes& b) {
        PutI32(b, 100, 0x7FFFFFFC), PutI32(b, 104, 0x1FFFFFFF), PutI32(b, 108, 1);
    });
    patched("L huge", [&](Bytes& b) { PutI32(b, lengthAt, 0x7FFFFFFF); });
    patched("L negative", [&](Bytes& b) { PutI32(b, lengthAt, -40); });
    patched("L one short", [&](Bytes& b) { PutI32(b, lengthAt, 39); });
    {
        // A blob past the 1 MiB state buffer, in a file exactly as long as it says.
        Bytes b(good.begin(), good.begin() + long(lengthAt));
        ByteWriter w(b);
        w.I32(kStateBufferSize + 1);
        w.Zeros(size_t(kStateBufferSize) + 1);
        refused.push_back({"L past 1 MiB", b});
    }
    {
        // A thumbnail wider than the screen, with every length to match.
        auto wide = FilledState();
        wide->mpSaveSum->Create(801, 2);
        Bytes b;
        wide->WriteGameSave(b);
        refused.push_back({"thumbnail 801 wide", b});
    }
    // Names that are paths, wherever a name may become a file's name.
    const size_t kSE = kP + 53474;
    const struct {
        const char* what;
        size_t at, field;
        const char* name;
    } paths[] = {
        {"scenario ..\\x", kP + 4000, 256, "..\\x"},
        {"image slot ..\\x", kP + 20640 + 7 * 64, 64, "..\\BG"},
        {"image slot a/b", kP + 20640, 64, "a/b"},
        {"music list ..", kP + 37024 + 64, 64, "SONG.."},
        {"track with a folder", kP + 53408, 64, "BGM\\SONG"},
        {"effect ../x", kSE + 34 * 3, 32, "../x"},
        {"voice list /abs", kP + 62178 + 64 * 255, 64, "/V"},
    };
    for (const auto& p : paths) patched(p.what, [&](Bytes& b) { PutStr(b, p.at, p.field, p.name); });

    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        auto t = std::make_unique<CSaveData>();
        t->mnValue[10] = 99;
        t->mnValue[1500] = 98;
        CopyFixed(t->mSubTitle, sizeof(t->mSubTitle), "kept");
        Bytes before, after;
        t->WriteGameSave(before);
        EXPECT_FALSE(t->ReadGameSave(c.bytes.data(), c.bytes.size()));
        t->WriteGameSave(after);
        EXPECT_EQ(before, after);
        char sub[kSaveNameSize] = "x";
        std::unique_ptr<CDIBImage> image;
        EXPECT_FALSE(CSaveData::ReadSaveHeader(c.bytes.data(), c.bytes.size(), sub, &image));
        EXPECT_STREQ(sub, "");
        EXPECT_EQ(image, nullptr);
    }

    // Through the files: a refused slot is absent for the save screen and fails to load.
    platform::MakeDirectory(mRoot + "/SAVE");
    ASSERT_TRUE(platform::WriteFileAtomic(SavePath(mRoot, "GAME08.SAV"), refused.back().bytes.data(),
                                          refused.back().bytes.size()));
    char sub[kSaveNameSize];
    EXPECT_FALSE(CSaveData::GetSubTitle(8, sub, nullptr, nullptr));
    CSaveData t;
    EXPECT_FALSE(t.LoadGame(8));
    // A file longer than any sound save is not read at all.
    const Bytes huge(78678 + 800 * 600 * 4 + size_t(kStateBufferSize) + 1, 0);
    ASSERT_TRUE(platform::WriteFileAtomic(SavePath(mRoot, "GAME09.SAV"), huge.data(), huge.size()));
    EXPECT_FALSE(CSaveData::GetSubTitle(9, sub, nullptr, nullptr));
    EXPECT_FALSE(t.LoadGame(9));

    // A Shift-JIS trail byte 0x5C is no folder delimiter: "ソ" (0x83 0x5C) is a plain name.
    Bytes sjis = good;
    PutStr(sjis, kP + 37024 + 64, 64, "\x83\x5C");
    CSaveData u;
    EXPECT_TRUE(u.ReadGameSave(sjis.data(), sjis.size()));
    EXPECT_STREQ(u.mBGMList[1], "\x83\x5C");

    // Unterminated texts and names are cut to their fields.
    Bytes full = good;
    std::memset(full.data() + 36, 'S', 64);
    std::memset(full.data() + kP + 4000, 'N', 256);
    std::memset(full.data() + kP + 4256, 'v', 64);
    std::memset(full.data() + kP + 62178, 'P', 64);
    std::memset(full.data() + kSE, 'E', 32);
    CSaveData v;
    ASSERT_TRUE(v.ReadGameSave(full.data(), full.size()));
    EXPECT_EQ(std::string(v.mSubTitle), std::string(63, 'S'));
    EXPECT_EQ(std::string(v.mSnrFileName), std::string(255, 'N'));
    EXPECT_EQ(std::string(v.mStrValue[0]), std::string(63, 'v'));
    EXPECT_EQ(std::string(v.mVoiceList[0]), std::string(63, 'P'));
    char header[kSaveNameSize];
    ASSERT_TRUE(CSaveData::ReadSaveHeader(full.data(), full.size(), header, nullptr));
    EXPECT_EQ(std::string(header), std::string(63, 'S'));
}

// The settings save: out-of-range settings are held to their ranges (a volume
// then indexes the volume table inside it), a record longer than its counts is
// refused, an unterminated read-text name is cut to its entry's field.
TEST_F(SaveFiles, SettingsOutOfRangeAreHeldToTheirRanges)
{
    CSaveData s;
    Bytes good;
    s.WriteConfigSave(good);
    const size_t cfg = good.size() - 32;
    struct Row {
        size_t offset;
        int32_t stored, read;
        bool byte = false;
    } rows[] = {
        {0, 7, 1},         {0, -3, 0},       {4, 2, 1},         {4, -1, 0},        {8, 300, 255},
        {8, -5, 0},        {12, 256, 255},   {12, INT32_MIN, 0}, {20, 500, 255},    {20, -1, 0},
        {24, 0x7FFFFFFF, 255}, {28, -100000, 0}, {28, 200, 200}, {16, 9, 1, true}, {17, 0, 0, true},
        {18, 255, 1, true}, {19, 7, 0, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.offset << " " << r.stored);
        Bytes b = good;
        if (r.byte) b[cfg + r.offset] = uint8_t(r.stored);
        else PutI32(b, cfg + r.offset, r.stored);
        CSaveData t;
        ASSERT_TRUE(t.ReadConfigSave(b.data(), b.size()));
        Bytes again;
        t.WriteConfigSave(again);
        if (r.byte) EXPECT_EQ(again[cfg + r.offset], uint8_t(r.read));
        else EXPECT_EQ(I32At(again, cfg + r.offset), r.read);
    }
    Bytes longer = good;
    longer.push_back(0);
    CSaveData t;
    t.mConfig.nMesSpeed = 3;
    EXPECT_FALSE(t.ReadConfigSave(longer.data(), longer.size()));
    EXPECT_EQ(t.mConfig.nMesSpeed, 3);

    // One read-text record whose 256-byte name field has no terminator.
    s.SetSnrFileName("START");
    s.SetKidokuFlag(1);
    Bytes named;
    s.WriteConfigSave(named);
    std::memset(named.data() + 4004, 'K', 256);
    CSaveData u;
    ASSERT_TRUE(u.ReadConfigSave(named.data(), named.size()));
    EXPECT_EQ(std::string(u.mKidoku[0].name), std::string(63, 'K'));
}

// The state blob: at most 1 MiB; a start that does not load a slot empties it,
// one that loads keeps it for the load.
TEST_F(SaveFiles, StateBlobBoundsAndNewGameClear)
{
    CSaveData s;
    Bytes big(size_t(kStateBufferSize) + 1, 1);
    EXPECT_TRUE(s.SetStateBlob(big.data(), size_t(kStateBufferSize)));
    EXPECT_EQ(s.mnStateSize, kStateBufferSize);
    EXPECT_FALSE(s.SetStateBlob(big.data(), big.size()));
    EXPECT_EQ(s.mnStateSize, kStateBufferSize);
    s.ClearStateBlob();
    EXPECT_EQ(s.mnStateSize, 0);
    EXPECT_EQ(s.mpStateBuffer[0], 0);

    mServices.mpSaveData = &s;
    ASSERT_TRUE(s.SetStateBlob(big.data(), 10));
    SnrScreenParam p{};
    p.bLoad = 1;
    CDIBSnrBaseScreen loading(nullptr);
    ASSERT_TRUE(loading.Initialize(&p));
    EXPECT_EQ(s.mnStateSize, 10);
    p.bLoad = 0;
    CDIBSnrBaseScreen fresh(nullptr);
    ASSERT_TRUE(fresh.Initialize(&p));
    EXPECT_EQ(s.mnStateSize, 0);
    // Nothing to resume: the interpreter stays halted.
    EXPECT_FALSE(fresh.LoadStateBlob());
    EXPECT_TRUE(fresh.IsHalted());
    mServices.mpSaveData = nullptr;
}

namespace {

// The round trip rig: players on a manual device, a sprite cache, an install folder.
class SaveRoundTrip : public ::testing::Test {
protected:
    SaveRoundTrip() : s("save_round_trip") {}
    void SetUp() override
    {
        s.AddTone("BGM", "SONG", 3.0, 220.0, 2);
        s.AddTone("SE", "HIT", 0.5, 1760.0);
        s.AddTone("VOICE", "LINE", 2.0, 660.0);
        WritePicture(s.rig, "BG_A", 0xFF112233u);
        WritePicture(s.rig, "CH_B", 0xFF445566u);
        s.rig.UseSpriteCache();
        SetInstallPath(s.rig.mRoot + "/");
        ASSERT_TRUE(s.Start(kScript));
        s.rig.mSave.mpSaveSum = new CDIBImage();
        s.rig.mSave.mpSaveSum->Create(kSaveSumWidth, kSaveSumHeight);
        s.rig.mSave.mpSaveSum->FillFull(0xFF808080u);
    }
    void TearDown() override
    {
        s.rig.mScreen.reset();
        s.rig.mSave.Release();
        SetInstallPath("");
    }
    // A new interpreter as the scenario screen makes one to load a slot.
    std::unique_ptr<CDIBSnrBaseScreen> LoadingScreen(int32_t slot)
    {
        auto screen = std::make_unique<CDIBSnrBaseScreen>(nullptr);
        SnrScreenParam p{};
        p.bLoad = 1;
        p.nSlot = slot;
        EXPECT_TRUE(screen->Initialize(&p));
        return screen;
    }

    static constexpr const char* kScript =
        "MOV 0, 1\n"
        ".loadpoint 0\n"
        "ATIMES 900\n"
        ".loadpoint 1\n"
        "AWAIT 0, 10, 11, 12, 13, 14\n"
        "MOV 1, 5\n"
        "END\n";
    sound_cmd::SoundCmdRig s;
};

MESTEXTLAYOUT SampleLayout()
{
    MESTEXTLAYOUT l{};
    l.bKinsoku = 1;
    l.bTextDown = 0;
    l.nLeft = 10, l.nTop = 20, l.nRight = 630, l.nBottom = 140;
    l.nLineGap = 6;
    l.nCharGap = -1;
    l.nFontIndex = 0;
    l.nFontSize = 30;
    l.nColor = 0xFFFFEEDDu;
    l.nShadowColor = 0xFF010203u;
    l.bBold = 1;
    l.bShadow = 1;
    return l;
}

}  // namespace

// Save at a save point, start a new game, load the slot: variables, strings,
// image slots, music and effects (playing as they were), voice list, the blob
// and its tail are back, the interpreter resumes at the load point with its
// timer and text settings, and the installation's part stays as it is.
TEST_F(SaveRoundTrip, SaveNewGameLoadRestoresEverything)
{
    CSaveData& save = s.rig.mSave;
    CDIBSnrBaseScreen* screen = s.rig.mScreen.get();
    for (int i = 0; i < 4; ++i) s.Frame();
    ASSERT_EQ(s.rig.Cmd(), 8);  // AWAIT
    const int awaitPos = s.rig.Pos();

    for (int i = 0; i < kSavePlayValues; ++i) save.mnValue[i] = i * 3 + 1;
    save.mnValue[1500] = 15;
    CopyFixed(save.mStrValue[2], kSaveNameSize, "\x82\xa0\x82\xa2");
    CopyFixed(save.mBGMList[1], kSaveNameSize, "SONG");
    CopyFixed(save.mVoiceList[3], kSaveNameSize, "V03");
    CopyFixed(save.mSubTitle, kSaveNameSize, "chapter 1");
    CSpriteCache* cache = s.rig.UseSpriteCache();
    save.mpImage[3] = cache->Read("BG_A");
    save.mpImage[200] = cache->Read("CH_B");
    ASSERT_TRUE(save.mpImage[3] && save.mpImage[200]);
    ASSERT_TRUE(s.bgm.Read("SONG"));
    ASSERT_TRUE(s.bgm.Play(0, true));
    save.mnSEHandle[7] = s.se.Read("HIT");
    ASSERT_GT(save.mnSEHandle[7], 0);
    ASSERT_TRUE(s.se.Play(save.mnSEHandle[7], 0, true));
    save.mnSEHandle[9] = s.se.Read("HIT");  // read, not playing
    ASSERT_TRUE(s.voice.Read("LINE"));
    ASSERT_TRUE(s.voice.Play(0, false));
    s.Frame();
    const uint32_t elapsed = screen->mnWaitCount;
    ASSERT_TRUE(screen->SetSaveTextLayout(SampleLayout()));
    ASSERT_TRUE(screen->SaveStateBlob(1));
    const Bytes blob(save.mpStateBuffer, save.mpStateBuffer + save.mnStateSize);
    ASSERT_TRUE(save.SaveGame(0));

    // The tail of the blob, as the test's own reader finds it in the file.
    const Bytes file = ReadFile(SavePath(s.rig.mRoot, "GAME00.SAV"));
    ASSERT_EQ(file.size(), 155478u + blob.size());
    EXPECT_EQ(StrAt(file, kP + 20640 + 3 * 64, 64), "BG_A");
    EXPECT_EQ(StrAt(file, kP + 20640 + 200 * 64, 64), "CH_B");
    EXPECT_EQ(StrAt(file, kP + 53408, 64), "SONG");
    EXPECT_EQ(file[kP + 53472], 1);
    EXPECT_EQ(file[kP + 53473], 1);
    const size_t se7 = kP + 53474 + 7 * 34, se9 = kP + 53474 + 9 * 34;
    EXPECT_EQ(StrAt(file, se7, 32), "HIT");
    EXPECT_EQ(file[se7 + 32], 1);
    EXPECT_EQ(file[se7 + 33], 1);
    EXPECT_EQ(StrAt(file, se9, 32), "HIT");
    EXPECT_EQ(file[se9 + 32], 0);
    EXPECT_EQ(StrAt(file, kP + 53474 + 8 * 34, 32), "");
    const Bytes stored = Descramble(file, kP + 78566, blob.size());
    EXPECT_EQ(stored, blob);
    const size_t tail = stored.size() - 56;
    EXPECT_EQ(I32At(stored, tail), 1);
    EXPECT_EQ(U32At(stored, tail + 4), 900u);
    EXPECT_EQ(U32At(stored, tail + 8), elapsed);
    EXPECT_EQ(stored[tail + 12], 1);
    EXPECT_EQ(stored[tail + 13], 0);
    EXPECT_EQ(I32At(stored, tail + 14), 10);
    EXPECT_EQ(I32At(stored, tail + 18), 20);
    EXPECT_EQ(I32At(stored, tail + 22), 630);
    EXPECT_EQ(I32At(stored, tail + 26), 140);
    EXPECT_EQ(I32At(stored, tail + 30), 6);
    EXPECT_EQ(I32At(stored, tail + 34), -1);
    EXPECT_EQ(I32At(stored, tail + 38), 0);
    EXPECT_EQ(I32At(stored, tail + 42), 30);
    EXPECT_EQ(U32At(stored, tail + 46), 0xFFFFEEDDu);
    EXPECT_EQ(U32At(stored, tail + 50), 0xFF010203u);
    EXPECT_EQ(stored[tail + 54], 1);
    EXPECT_EQ(stored[tail + 55], 1);

    // A new game: a new screen, everything of the play changed.
    auto fresh = std::make_unique<CDIBSnrBaseScreen>(nullptr);
    SnrScreenParam newGame{};
    ASSERT_TRUE(fresh->Initialize(&newGame));
    s.rig.mScreen = std::move(fresh);
    EXPECT_EQ(save.mnStateSize, 0);
    for (int i = 0; i < kSavePlayValues; ++i) save.mnValue[i] = -1;
    save.mnValue[1500] = 16;
    std::memset(save.mStrValue, 0, sizeof(save.mStrValue));
    std::memset(save.mBGMList, 0, sizeof(save.mBGMList));
    std::memset(save.mVoiceList, 0, sizeof(save.mVoiceList));
    cache->Free(save.mpImage[3]);
    save.mpImage[3] = nullptr;
    save.mpImage[5] = cache->Read("CH_B");
    s.bgm.Stop(0);
    s.se.Free(save.mnSEHandle[7]);
    save.mnSEHandle[7] = 0;
    save.mnSEHandle[20] = s.se.Read("HIT");
    s.rig.mSave.mpSaveSum->FillFull(0);

    // Load as the scenario screen does: set up, LoadGame, then the blob.
    auto loaded = LoadingScreen(0);
    ASSERT_TRUE(save.LoadGame(0));
    for (int i = 0; i < kSavePlayValues; ++i) ASSERT_EQ(save.mnValue[i], i * 3 + 1) << i;
    EXPECT_EQ(save.mnValue[1500], 16);  // the installation's part stays
    EXPECT_STREQ(save.mStrValue[2], "\x82\xa0\x82\xa2");
    EXPECT_STREQ(save.mBGMList[1], "SONG");
    EXPECT_STREQ(save.mVoiceList[3], "V03");
    EXPECT_STREQ(save.mSubTitle, "chapter 1");
    EXPECT_STREQ(save.mSnrFileName, "");
    ASSERT_NE(save.mpImage[3], nullptr);
    EXPECT_STREQ(save.mpImage[3]->GetKey(), "BG_A");
    ASSERT_NE(save.mpImage[200], nullptr);
    EXPECT_STREQ(save.mpImage[200]->GetKey(), "CH_B");
    EXPECT_EQ(save.mpImage[5], nullptr);
    EXPECT_EQ(save.mpSaveSum->GetRow(60)[80], 0xFF808080u);
    EXPECT_STREQ(s.bgm.mszName, "SONG");
    EXPECT_TRUE(s.bgm.mbPlay);
    EXPECT_TRUE(s.bgm.mbLoop);
    EXPECT_EQ(save.mnSEHandle[20], 0);
    ASSERT_GT(save.mnSEHandle[7], 0);
    EXPECT_TRUE(s.se.IsPlay(save.mnSEHandle[7]));
    EXPECT_TRUE(s.se.GetChannel(save.mnSEHandle[7])->bLoop);
    ASSERT_GT(save.mnSEHandle[9], 0);
    EXPECT_FALSE(s.se.IsPlay(save.mnSEHandle[9]));
    EXPECT_FALSE(s.voice.mbPlay);
    ASSERT_EQ(save.mnStateSize, int32_t(blob.size()));
    EXPECT_EQ(Bytes(save.mpStateBuffer, save.mpStateBuffer + save.mnStateSize), blob);

    ASSERT_TRUE(loaded->LoadStateBlob());
    EXPECT_FALSE(loaded->IsHalted());
    EXPECT_EQ(loaded->mpBuffer->GetPos(), awaitPos);
    EXPECT_EQ(loaded->mnWaitTime, 900u);
    EXPECT_EQ(loaded->mnWaitCount, elapsed);
    MESTEXTLAYOUT l{};
    loaded->GetSaveTextLayout(l);
    Bytes want, got;
    ByteWriter ww(want), wg(got);
    SampleLayout().Write(ww);
    l.Write(wg);
    EXPECT_EQ(got, want);
}

// A blob that cannot be resumed: a load point outside the table, bytes after
// the tail, text settings the screen refuses. Each leaves the screen halted.
TEST_F(SaveRoundTrip, UnresumableBlobsLeaveTheScreenHalted)
{
    CDIBSnrBaseScreen* screen = s.rig.mScreen.get();
    s.Frame();
    ASSERT_TRUE(screen->SaveStateBlob(1));
    CSaveData& save = s.rig.mSave;
    const Bytes blob(save.mpStateBuffer, save.mpStateBuffer + save.mnStateSize);
    {
        auto ok = LoadingScreen(0);
        EXPECT_TRUE(ok->LoadStateBlob());
    }
    ASSERT_TRUE(screen->SaveStateBlob(2));  // the script has load points 0 and 1 only
    {
        auto bad = LoadingScreen(0);
        EXPECT_FALSE(bad->LoadStateBlob());
        EXPECT_TRUE(bad->IsHalted());
    }
    Bytes longer = blob;
    longer.push_back(0);
    ASSERT_TRUE(save.SetStateBlob(longer.data(), longer.size()));
    {
        auto bad = LoadingScreen(0);
        EXPECT_FALSE(bad->LoadStateBlob());
        EXPECT_TRUE(bad->IsHalted());
    }
    Bytes shorter(blob.begin(), blob.end() - 1);
    ASSERT_TRUE(save.SetStateBlob(shorter.data(), shorter.size()));
    {
        auto bad = LoadingScreen(0);
        EXPECT_FALSE(bad->LoadStateBlob());
    }
    struct Refusing : CDIBSnrBaseScreen {
        using CDIBSnrBaseScreen::CDIBSnrBaseScreen;
        bool SetSaveTextLayout(const MESTEXTLAYOUT&) override { return false; }
    };
    ASSERT_TRUE(save.SetStateBlob(blob.data(), blob.size()));
    Refusing refusing(nullptr);
    SnrScreenParam p{};
    p.bLoad = 1;
    ASSERT_TRUE(refusing.Initialize(&p));
    EXPECT_FALSE(refusing.LoadStateBlob());
    EXPECT_TRUE(refusing.IsHalted());
}

// A damaged file changes nothing of the players or the image slots, and
// opens nothing: a path name whose target exists outside the data source is
// not read.
TEST_F(SaveRoundTrip, RefusedFileTouchesNeitherPlayersNorSlots)
{
    CSaveData& save = s.rig.mSave;
    s.Frame();
    ASSERT_TRUE(s.rig.mScreen->SaveStateBlob(0));
    CSpriteCache* cache = s.rig.UseSpriteCache();
    save.mpImage[1] = cache->Read("BG_A");
    ASSERT_TRUE(s.bgm.Read("SONG"));
    ASSERT_TRUE(s.bgm.Play(0, true));
    Bytes good;
    save.WriteGameSave(good);
    // The picture "..\OUT" exists beside the MGD folder.
    WritePicture(s.rig, "../OUT", 0xFFFFFFFFu);
    Bytes bad = good;
    PutStr(bad, kP + 20640 + 2 * 64, 64, "..\\OUT");
    save.mnValue[4] = 44;
    EXPECT_FALSE(save.ReadGameSave(bad.data(), bad.size()));
    EXPECT_EQ(save.mnValue[4], 44);
    EXPECT_EQ(save.mpImage[2], nullptr);
    EXPECT_STREQ(save.mpImage[1]->GetKey(), "BG_A");
    EXPECT_TRUE(s.bgm.mbPlay);
    EXPECT_STREQ(s.bgm.mszName, "SONG");
}
