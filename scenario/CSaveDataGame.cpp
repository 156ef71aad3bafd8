// The save files of the slots: "GAME%02d.SAV" in the save folder.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "media/CBGMBuffer.h"
#include "media/CSEBuffer.h"
#include "media/CVoiceBuffer.h"
#include "platform/ByteStream.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "resources/CMD5.h"
#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"
#include "scenario/SaveFolder.h"
#include "scenario/SnrConst.h"
#include "core/Services.h"
#include "core/SjisText.h"
#include "core/Trace.h"

// "GAME%02d.SAV", little-endian (T = w * h * 4 thumbnail bytes, P = 112 + T):
//   offset      size   field
//   0           32     identification: MD5 of the key text and the save suffix, lower-case hex
//   32          4      i32 B, the bytes from offset 32 to the end of the voice list (T + 78642)
//   36          64     sub-title, NUL-terminated
//   100         4      i32 T
//   104         4      i32 thumbnail width w (160)
//   108         4      i32 thumbnail height h (120)
//   112         T      thumbnail pixels, rows top first, B G R A
//   P           4000   i32 variables 0-999
//   P + 4000    256    current scenario name
//   P + 4256    16384  string variables [256][64]
//   P + 20640   16384  image slots [256][64]: each slot's sprite key, 64 zeros when empty
//   P + 37024   16384  music list [256][64]
//   P + 53408   64     the music player's track
//   P + 53472   1      u8 it was playing
//   P + 53473   1      u8 it was looping
//   P + 53474   8704   256 sound-effect records: sample name[32], u8 playing, u8 looping
//                      (34 zeros for a slot without a handle)
//   P + 62178   16384  voice list [256][64]
//   P + 78562   4      i32 state length L (0 to 1 MiB)
//   P + 78566   L      the state blob, scrambled
// The file is exactly T + L + 78678 bytes long.

namespace {

constexpr size_t kIdBytes = 32;
constexpr size_t kHeaderBytes = 112;
constexpr int64_t kBlockFixedBytes = 78642;  // B - T
constexpr size_t kScenarioNameBytes = 256;
constexpr size_t kTrackBytes = 64;
constexpr size_t kSENameBytes = 32;
// 1601-01-01 to 1970-01-01 in the file times' 100-nanosecond intervals.
constexpr int64_t kFileTimeEpoch = 116444736000000000;
static_assert(kSaveFileFixedBytes == kIdBytes + size_t(kBlockFixedBytes) + 4, "B counts its own field");

// The 32 identification characters (NUL-terminated).
const char* SaveId()
{
    static char id[kIdBytes + 1] = {};
    if (!id[0]) {
        std::string text = std::string(snr::kScrambleKey) + snr::kSaveIdSuffix;
        CMD5 md5;
        md5.setPlainText(text.c_str());
        std::memcpy(id, md5.getMD5Digest(), kIdBytes);
    }
    return id;
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool IsSaveId(const uint8_t* p)
{
    const char* id = SaveId();
    for (size_t i = 0; i < kIdBytes; ++i)
        if (LowerAscii(char(p[i])) != LowerAscii(id[i])) return false;
    return true;
}

// A name from a save file that may become a file's name: no folder delimiter
// (a trail byte 0x5C is not one) and no "..", so it stays inside its data source.
bool IsPlainName(std::string_view name)
{
    if (name.find("..") != std::string_view::npos) return false;
    for (size_t i = 0; i < name.size(); i += sjis::CharLength(name, i))
        if (sjis::CharLength(name, i) == 1 && (name[i] == '/' || name[i] == '\\')) return false;
    return true;
}

// A fixed field read up to its first NUL, cut to the field with room for its NUL.
void ReadField(ByteReader& r, char* dst, size_t n) { CopyFixed(dst, n, r.FixedString(n)); }
bool ReadName(ByteReader& r, char* dst, size_t n)
{
    ReadField(r, dst, n);
    return IsPlainName(std::string_view(dst, FixedLength(dst, n)));
}
void WriteField(ByteWriter& w, const char* field, size_t fieldBytes, size_t n)
{
    w.FixedString(std::string_view(field, FixedLength(field, fieldBytes)), n);
}

// The file's shape: identification, lengths that add up to its size.
struct SaveShape {
    char subTitle[kSaveNameSize] = {};
    int32_t sumBytes = 0, sumWidth = 0, sumHeight = 0;
    size_t pixelsAt = kHeaderBytes;
    size_t playAt = 0;  // P
    int32_t stateBytes = 0;
    size_t stateAt = 0;
};

bool ReadShape(const uint8_t* data, size_t size, SaveShape& s)
{
    if (!data || size < kHeaderBytes || !IsSaveId(data)) return false;
    ByteReader r(data, size);
    r.Skip(kIdBytes);
    const int32_t block = r.I32();
    ReadField(r, s.subTitle, sizeof(s.subTitle));
    s.sumBytes = r.I32();
    s.sumWidth = r.I32();
    s.sumHeight = r.I32();
    if (r.Failed()) return false;
    if (s.sumWidth < 0 || s.sumWidth > kSaveSumMaxWidth || s.sumHeight < 0 || s.sumHeight > kSaveSumMaxHeight)
        return false;
    if (int64_t(s.sumBytes) != int64_t(s.sumWidth) * s.sumHeight * 4) return false;
    if (int64_t(block) != int64_t(s.sumBytes) + kBlockFixedBytes) return false;
    s.playAt = kHeaderBytes + size_t(s.sumBytes);
    const size_t lengthAt = kIdBytes + size_t(block);
    if (!r.Seek(lengthAt)) return false;
    s.stateBytes = r.I32();
    if (r.Failed() || s.stateBytes < 0 || s.stateBytes > kStateBufferSize) return false;
    s.stateAt = lengthAt + 4;
    return size == s.stateAt + size_t(s.stateBytes);
}

// The play part of a file, checked before anything of the game state changes.
struct PlayRecord {
    int32_t values[kSavePlayValues];
    char scenario[kScenarioNameBytes];
    char strings[kSaveStrCount][kSaveNameSize];
    char images[kSaveSlotCount][kSaveNameSize];
    char music[kSaveSlotCount][kSaveNameSize];
    char track[kTrackBytes];
    uint8_t trackPlaying, trackLooping;
    struct Effect {
        char name[kSENameBytes];
        uint8_t playing, looping;
    } effects[kSaveSlotCount];
    char voices[kSaveSlotCount][kSaveNameSize];
};

bool ReadPlay(const uint8_t* data, const SaveShape& shape, PlayRecord& p)
{
    ByteReader r(data + shape.playAt, shape.stateAt - 4 - shape.playAt);
    bool plain = true;
    for (int32_t& v : p.values) v = r.I32();
    plain = ReadName(r, p.scenario, sizeof(p.scenario)) && plain;
    for (auto& s : p.strings) ReadField(r, s, sizeof(s));
    for (auto& s : p.images) plain = ReadName(r, s, sizeof(s)) && plain;
    for (auto& s : p.music) plain = ReadName(r, s, sizeof(s)) && plain;
    plain = ReadName(r, p.track, sizeof(p.track)) && plain;
    p.trackPlaying = r.U8();
    p.trackLooping = r.U8();
    for (auto& e : p.effects) {
        plain = ReadName(r, e.name, sizeof(e.name)) && plain;
        e.playing = r.U8();
        e.looping = r.U8();
    }
    for (auto& s : p.voices) plain = ReadName(r, s, sizeof(s)) && plain;
    return plain && r.Ok() && r.Remaining() == 0;
}

// A picture of the stored thumbnail; null when the file holds none or it cannot be made.
std::unique_ptr<CDIBImage> MakeThumbnail(const uint8_t* data, const SaveShape& s, bool& failed)
{
    failed = false;
    if (s.sumBytes == 0) return nullptr;
    auto image = std::unique_ptr<CDIBImage>(new (std::nothrow) CDIBImage());
    if (!image || !image->Create(s.sumWidth, s.sumHeight)) {
        failed = true;
        return nullptr;
    }
    ByteReader r(data + s.pixelsAt, size_t(s.sumBytes));
    for (int32_t y = 0; y < s.sumHeight; ++y) {
        uint32_t* row = image->GetRow(y);
        for (int32_t x = 0; x < s.sumWidth; ++x) row[x] = r.U32();
    }
    return image;
}

// The whole file of a slot, when it exists and is no longer than a sound save can be.
bool ReadSlotFile(const std::string& path, std::vector<uint8_t>& out)
{
    constexpr int64_t kLongest =
        int64_t(kSaveFileFixedBytes) + int64_t(kSaveSumMaxWidth) * kSaveSumMaxHeight * 4 + kStateBufferSize;
    out.clear();
    if (path.empty() || !platform::IsDirectory(savefolder::HostPath())) return false;
    platform::ReadFile file;
    if (!file.Open(path)) return false;
    const int64_t size = file.Size();
    if (size < 0 || size > kLongest) return false;
    out.resize(size_t(size));
    return size == 0 || file.ReadAt(0, out.data(), out.size()) == size;
}

std::string SlotHostPath(int32_t slot)
{
    const std::string name = CSaveData::SaveFileName(slot);
    return name.empty() ? std::string() : savefolder::FileHostPath(savefolder::HostPath(), name.c_str());
}

// Windows-style file time of a moment in nanoseconds since 1970.
SaveFileTime FileTimeOf(int64_t unixNanoseconds)
{
    const uint64_t t = uint64_t(unixNanoseconds / 100 + kFileTimeEpoch);
    return SaveFileTime{uint32_t(t), uint32_t(t >> 32)};
}

}  // namespace

std::string CSaveData::SaveFileName(int32_t slot)
{
    if (slot < 0 || slot > kQuickSaveSlot) return {};
    char name[16];
    std::snprintf(name, sizeof(name), "GAME%02d.SAV", int(slot));
    return name;
}

bool CSaveData::CreateDirectoryA(const char* path)
{
    TRACE("CSaveData::CreateDirectoryA");
    if (!path || !*path) return false;
    const std::string host = platform::EnginePathToHost(path);
    // Every level from the first; the root of an absolute path is not one.
    for (size_t at = host.find('/', 1);; at = host.find('/', at + 1)) {
        const std::string level = host.substr(0, at);
        if (!level.empty() && level.back() != '/' && !platform::MakeDirectory(level)) return false;
        if (at == std::string::npos) return true;
    }
}

bool CSaveData::IsExistFile(const char* path)
{
    return path && *path && platform::IsDirectory(platform::EnginePathToHost(path));
}

std::string CSaveData::FormatSaveDate(const SaveFileTime& time)
{
    const int64_t ticks = int64_t((uint64_t(time.nHigh) << 32) | time.nLow);
    const platform::LocalTime t = platform::LocalTimeOf((ticks - kFileTimeEpoch) / 10000000);
    char text[48];
    std::snprintf(text, sizeof(text), "%04d/%02d/%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
    return text;
}

// ---- the state blob ----

bool CSaveData::SetStateBlob(const uint8_t* data, size_t size)
{
    TRACE("CSaveData::SetStateBlob");
    if (size > size_t(kStateBufferSize) || (size && !data)) return false;
    if (!mpStateBuffer) {
        mpStateBuffer = new (std::nothrow) uint8_t[kStateBufferSize]();
        if (!mpStateBuffer) return false;
    }
    if (size) std::memmove(mpStateBuffer, data, size);
    mnStateSize = int32_t(size);
    return true;
}

void CSaveData::ClearStateBlob()
{
    TRACE("CSaveData::ClearStateBlob");
    if (mpStateBuffer && mnStateSize > 0) std::memset(mpStateBuffer, 0, size_t(mnStateSize));
    mnStateSize = 0;
}

// ---- building and reading the bytes ----

void CSaveData::WriteGameSave(std::vector<uint8_t>& out) const
{
    TRACE("CSaveData::WriteGameSave");
    out.clear();
    ByteWriter w(out);
    w.Bytes(SaveId(), kIdBytes);
    const size_t blockAt = w.Pos();
    w.I32(0);  // B, known at the end of the voice list
    WriteField(w, mSubTitle, sizeof(mSubTitle), sizeof(mSubTitle));
    const bool sum = mpSaveSum && !mpSaveSum->IsEmpty();
    const int32_t width = sum ? mpSaveSum->GetWidth() : 0, height = sum ? mpSaveSum->GetHeight() : 0;
    w.I32(width * height * 4);
    w.I32(width);
    w.I32(height);
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = mpSaveSum->GetRow(y);
        for (int32_t x = 0; x < width; ++x) w.U32(row[x]);
    }
    for (int i = 0; i < kSavePlayValues; ++i) w.I32(mnValue[i]);
    WriteField(w, mSnrFileName, sizeof(mSnrFileName), kScenarioNameBytes);
    for (const auto& s : mStrValue) WriteField(w, s, sizeof(s), kSaveNameSize);
    for (const CDIBSprite* sprite : mpImage) {
        if (sprite) w.FixedString(sprite->GetKey(), kSaveNameSize);
        else w.Zeros(kSaveNameSize);
    }
    for (const auto& s : mBGMList) WriteField(w, s, sizeof(s), kSaveNameSize);
    const CBGMBuffer* bgm = GetServices().GetBGMBuffer();
    if (bgm) {
        WriteField(w, bgm->mszName, sizeof(bgm->mszName), kTrackBytes);
        w.U8(bgm->mbPlay ? 1 : 0);
        w.U8(bgm->mbLoop ? 1 : 0);
    } else {
        w.Zeros(kTrackBytes + 2);
    }
    const CSEBuffer* se = GetServices().GetSEBuffer();
    for (int32_t handle : mnSEHandle) {
        const CSEBuffer::Channel* c = (se && handle > 0) ? se->GetChannel(handle) : nullptr;
        if (!c) {
            w.Zeros(kSENameBytes + 2);
            continue;
        }
        const CSEBuffer::Sample& sample = se->mSample[c->nSample];
        WriteField(w, sample.szName, sizeof(sample.szName), kSENameBytes);
        w.U8(se->IsPlay(handle) ? 1 : 0);
        w.U8(c->bLoop ? 1 : 0);
    }
    for (const auto& s : mVoiceList) WriteField(w, s, sizeof(s), kSaveNameSize);
    w.PatchU32(blockAt, uint32_t(w.Pos() - kIdBytes));

    const int32_t length =
        mpStateBuffer ? (mnStateSize < 0 ? 0 : (mnStateSize > kStateBufferSize ? kStateBufferSize : mnStateSize)) : 0;
    w.I32(length);
    if (length > 0) {
        const size_t stateAt = w.Pos();
        w.Bytes(mpStateBuffer, size_t(length));
        SnrScramble(out.data() + stateAt, size_t(length));
    }
}

bool CSaveData::ReadSaveHeader(const uint8_t* data, size_t size, char* subTitle, std::unique_ptr<CDIBImage>* image)
{
    TRACE("CSaveData::ReadSaveHeader");
    if (subTitle) subTitle[0] = '\0';
    if (image) image->reset();
    SaveShape shape;
    auto play = std::make_unique<PlayRecord>();
    if (!ReadShape(data, size, shape) || !ReadPlay(data, shape, *play)) return false;
    if (image) {
        bool failed = false;
        *image = MakeThumbnail(data, shape, failed);
        if (failed) return false;
    }
    if (subTitle) std::memcpy(subTitle, shape.subTitle, sizeof(shape.subTitle));
    return true;
}

// Everything is read and checked (and the thumbnail made) before the first
// field of the game state changes, so a refused file changes nothing.
bool CSaveData::ReadGameSave(const uint8_t* data, size_t size)
{
    TRACE("CSaveData::ReadGameSave");
    SaveShape shape;
    auto play = std::make_unique<PlayRecord>();
    if (!ReadShape(data, size, shape) || !ReadPlay(data, shape, *play)) return false;
    if (shape.stateBytes == 0) return false;  // saved before the first save point: nothing to resume
    bool failed = false;
    std::unique_ptr<CDIBImage> sum = MakeThumbnail(data, shape, failed);
    if (failed) return false;
    if (!mpStateBuffer) {
        mpStateBuffer = new (std::nothrow) uint8_t[kStateBufferSize]();
        if (!mpStateBuffer) return false;
    }

    std::memcpy(mSubTitle, shape.subTitle, sizeof(mSubTitle));
    if (sum) {
        delete mpSaveSum;
        mpSaveSum = sum.release();
    }
    std::memcpy(mnValue, play->values, sizeof(play->values));
    CopyFixed(mSnrFileName, sizeof(mSnrFileName), play->scenario);
    std::memcpy(mStrValue, play->strings, sizeof(mStrValue));

    CSpriteCache* cache = GetServices().GetSpriteCache();
    for (auto& slot : mpImage) {
        if (slot && cache) cache->Free(slot);
        slot = nullptr;
    }
    if (cache)
        for (int i = 0; i < kSaveSlotCount; ++i)
            if (play->images[i][0]) mpImage[i] = cache->Read(play->images[i]);

    std::memcpy(mBGMList, play->music, sizeof(mBGMList));
    if (CBGMBuffer* bgm = GetServices().GetBGMBuffer()) {
        bgm->Stop(0);
        if (play->track[0] && bgm->Read(play->track) && play->trackPlaying) bgm->Play(0, play->trackLooping != 0);
    }

    CSEBuffer* se = GetServices().GetSEBuffer();
    for (int32_t& handle : mnSEHandle) {
        if (handle > 0 && se) {
            se->Stop(handle, 0);
            se->Free(handle);
        }
        handle = 0;
    }
    if (se)
        for (int i = 0; i < kSaveSlotCount; ++i) {
            const PlayRecord::Effect& e = play->effects[i];
            if (!e.name[0]) continue;
            mnSEHandle[i] = se->Read(e.name);
            if (mnSEHandle[i] > 0 && e.playing) se->Play(mnSEHandle[i], 0, e.looping != 0);
        }

    std::memcpy(mVoiceList, play->voices, sizeof(mVoiceList));
    if (CVoiceBuffer* voice = GetServices().GetVoiceBuffer()) voice->Stop(0);

    std::memcpy(mpStateBuffer, data + shape.stateAt, size_t(shape.stateBytes));
    SnrScramble(mpStateBuffer, size_t(shape.stateBytes));
    mnStateSize = shape.stateBytes;
    return true;
}

// ---- the files ----

bool CSaveData::GetSubTitle(int32_t slot, char* subTitle, std::unique_ptr<CDIBImage>* image, SaveFileTime* time)
{
    TRACE("CSaveData::GetSubTitle");
    if (subTitle) subTitle[0] = '\0';
    if (image) image->reset();
    if (time) *time = SaveFileTime{};
    const std::string path = SlotHostPath(slot);
    std::vector<uint8_t> bytes;
    if (!ReadSlotFile(path, bytes)) return false;
    if (!ReadSaveHeader(bytes.data(), bytes.size(), subTitle, image)) return false;
    int64_t written = 0;
    if (time && platform::FileWriteTime(path, written)) *time = FileTimeOf(written);
    return true;
}

bool CSaveData::SaveGame(int32_t slot)
{
    TRACE("CSaveData::SaveGame");
    const std::string name = SaveFileName(slot);
    if (name.empty()) return false;
    const std::string folder = savefolder::HostPath();
    if (!platform::IsDirectory(folder) && !CreateDirectoryA(savefolder::EnginePath().c_str())) return false;
    std::vector<uint8_t> bytes;
    WriteGameSave(bytes);
    return platform::WriteFileAtomic(savefolder::FileHostPath(folder, name.c_str()), bytes.data(), bytes.size());
}

bool CSaveData::LoadGame(int32_t slot)
{
    TRACE("CSaveData::LoadGame");
    std::vector<uint8_t> bytes;
    if (!ReadSlotFile(SlotHostPath(slot), bytes)) return false;
    return ReadGameSave(bytes.data(), bytes.size());
}
