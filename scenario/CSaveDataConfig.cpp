// The settings record and the settings save "CONFIG.SAV".
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/FileIo.h"
#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"
#include "scenario/SaveFolder.h"
#include "core/Services.h"
#include "core/Trace.h"

namespace {

constexpr char kConfigFile[] = "CONFIG.SAV";
constexpr size_t kKidokuNameField = 256;

}  // namespace

// ConfigRecord, 32 bytes, little-endian:
//   0 i32 screen mode   4 i32 skip mode   8 i32 message speed   12 i32 auto speed
//   16 u8 music on      17 u8 effects on  18 u8 voices on       19 padding
//   20 i32 music volume 24 i32 effect volume                    28 i32 voice volume
void ConfigRecord::Write(ByteWriter& out) const
{
    TRACE("ConfigRecord::Write");
    out.I32(nScreenMode);
    out.I32(nSkipMode);
    out.I32(nMesSpeed);
    out.I32(nAutoSpeed);
    out.U8(bBGM);
    out.U8(bSE);
    out.U8(bVoice);
    out.U8(padding);
    out.I32(nBGMVolume);
    out.I32(nSEVolume);
    out.I32(nVoiceVolume);
}

void ConfigRecord::Read(ByteReader& in)
{
    TRACE("ConfigRecord::Read");
    nScreenMode = in.I32();
    nSkipMode = in.I32();
    nMesSpeed = in.I32();
    nAutoSpeed = in.I32();
    bBGM = in.U8();
    bSE = in.U8();
    bVoice = in.U8();
    padding = in.U8();
    nBGMVolume = in.I32();
    nSEVolume = in.I32();
    nVoiceVolume = in.I32();
}

void ConfigRecord::HoldToRanges()
{
    nScreenMode = std::clamp(nScreenMode, 0, 1);
    nSkipMode = std::clamp(nSkipMode, 0, 1);
    nMesSpeed = std::clamp(nMesSpeed, 0, 255);
    nAutoSpeed = std::clamp(nAutoSpeed, 0, 255);
    bBGM = bBGM ? 1 : 0;
    bSE = bSE ? 1 : 0;
    bVoice = bVoice ? 1 : 0;
    padding = 0;
    nBGMVolume = std::clamp(nBGMVolume, 0, 255);
    nSEVolume = std::clamp(nSEVolume, 0, 255);
    nVoiceVolume = std::clamp(nVoiceVolume, 0, 255);
}

// "CONFIG.SAV", little-endian:
//   0      4000   i32 variables 1000-1999
//   4000   4      i32 n, the read-text records that follow
//   4004   ...    n records: 256-byte name field (zero-padded), i32 size s, s bytes of flags
//   then   40000  u8 picture flags [20][100][20]
//   +40000 400    u8 scene flags [20][20]
//   +40400 32     ConfigRecord
void CSaveData::WriteConfigSave(std::vector<uint8_t>& out) const
{
    TRACE("CSaveData::WriteConfigSave");
    out.clear();
    ByteWriter w(out);
    for (int i = kSavePlayValues; i < kSaveValueCount; ++i) w.I32(mnValue[i]);
    int32_t n = 0;
    for (const auto& e : mKidoku) n += e.bits ? 1 : 0;
    w.I32(n);
    for (const auto& e : mKidoku) {
        if (!e.bits) continue;
        w.FixedString(std::string_view(e.name, FixedLength(e.name, sizeof(e.name))), kKidokuNameField);
        w.I32(e.size);
        w.Bytes(e.bits, size_t(e.size));
    }
    w.Bytes(mCGFlag, sizeof(mCGFlag));
    w.Bytes(mSceneFlag, sizeof(mSceneFlag));
    mConfig.Write(w);
}

// A short, long or damaged record (counts past the end, more than 1000 entries,
// bytes after the settings) is refused as a whole: nothing is changed then.
// Names are cut to the 63 bytes of an entry's name; settings out of range are
// held to their ranges, so that a volume indexes the volume table only inside it.
bool CSaveData::ReadConfigSave(const uint8_t* data, size_t size)
{
    TRACE("CSaveData::ReadConfigSave");
    ByteReader r(data, size);
    std::vector<int32_t> values(kSaveValueCount - kSavePlayValues);
    for (auto& v : values) v = r.I32();
    const int32_t n = r.I32();
    if (r.Failed() || n < 0 || n > kKidokuEntries) return false;
    struct Record {
        std::string name;
        size_t offset;
        int32_t size;
    };
    std::vector<Record> records;
    for (int32_t i = 0; i < n; ++i) {
        Record rec;
        rec.name = r.FixedString(kKidokuNameField);
        rec.size = r.I32();
        if (r.Failed() || rec.size < 0 || size_t(rec.size) > r.Remaining()) return false;
        rec.offset = r.Pos();
        r.Skip(size_t(rec.size));
        records.push_back(rec);
    }
    const size_t flagsAt = r.Pos();
    r.Skip(sizeof(mCGFlag) + sizeof(mSceneFlag));
    ConfigRecord config;
    config.Read(r);
    if (r.Failed() || r.Remaining() != 0) return false;
    config.HoldToRanges();

    // Allocate everything before changing anything.
    std::vector<uint8_t*> bits(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        bits[i] = new (std::nothrow) uint8_t[records[i].size ? size_t(records[i].size) : 1]();
        if (!bits[i]) {
            for (auto* b : bits) delete[] b;
            return false;
        }
        if (records[i].size) std::memcpy(bits[i], data + records[i].offset, size_t(records[i].size));
    }
    for (size_t i = 0; i < values.size(); ++i) mnValue[kSavePlayValues + int(i)] = values[i];
    FreeKidoku();
    for (size_t i = 0; i < records.size(); ++i) {
        CopyFixed(mKidoku[i].name, sizeof(mKidoku[i].name), records[i].name);
        mKidoku[i].bits = bits[i];
        mKidoku[i].size = records[i].size;
    }
    std::memcpy(mCGFlag, data + flagsAt, sizeof(mCGFlag));
    std::memcpy(mSceneFlag, data + flagsAt + sizeof(mCGFlag), sizeof(mSceneFlag));
    mConfig = config;
    return true;
}

bool CSaveData::SaveConfig()
{
    TRACE("CSaveData::SaveConfig");
    const std::string folder = savefolder::HostPath();
    bool ok = platform::IsDirectory(folder) || CreateDirectoryA(savefolder::EnginePath().c_str());
    if (ok) {
        std::vector<uint8_t> bytes;
        WriteConfigSave(bytes);
        ok = platform::WriteFileAtomic(savefolder::FileHostPath(folder, kConfigFile), bytes.data(), bytes.size());
    }
    // The old file is kept; the player must still learn that the settings were not saved.
    if (!ok) GetServices().ErrorWrite("CSaveData", (savefolder::EnginePath() + "\\" + kConfigFile).c_str());
    return ok;
}

bool CSaveData::LoadConfig()
{
    TRACE("CSaveData::LoadConfig");
    const std::string folder = savefolder::HostPath();
    if (!platform::IsDirectory(folder)) return false;
    const std::string path = platform::FindFileNoCase(folder, kConfigFile);
    std::vector<uint8_t> bytes;
    if (path.empty() || !platform::ReadWholeFile(path, bytes)) return false;
    return ReadConfigSave(bytes.data(), bytes.size());
}
