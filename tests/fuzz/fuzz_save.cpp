// Fuzzes the save files of the slots: the input is written as "GAME07.SAV" in
// the save folder of a scratch install folder and read by GetSubTitle and
// LoadGame, with a sprite cache over a picture folder so that the image slots'
// names reach it. Whatever the bytes, the two agree (a file that loads is one the
// save screen lists), a refused file changes nothing, every text comes back
// terminated inside its field, and a loaded game survives writing and reading
// again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "platform/ByteStream.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "scenario/CSaveData.h"
#include "tests/fuzz/FuzzScratch.h"
#include "tests/support/TestServices.h"
#include "tools/lib/Mgd.h"

namespace {

constexpr int32_t kSlot = 7;

struct World {
    keva_test::TestServices services;
    CFileJoin mgd;
    CSpriteCache cache;
    std::string folder;

    World()
    {
        folder = fuzz_scratch::Folder("save");
        platform::MakeDirectory(folder + "/SAVE");
        platform::MakeDirectory(folder + "/MGD");
        keva_tools::MgdSource src;
        src.width = 4;
        src.height = 4;
        src.pixels.assign(16, 0xFF336699u);
        std::vector<uint8_t> bytes;
        if (keva_tools::EncodeMgd(src, mgd::kCodecRaw, {}, 4, bytes))
            platform::WriteFileAtomic(folder + "/MGD/BG.MGD", bytes.data(), bytes.size());
        SetInstallPath(folder + "/");
        mgd.Initialize((folder + "/").c_str(), "MGD", ".MGD");
        cache.Initialize(&mgd);
        services.mpFileJoin[game::MGD] = &mgd;
        services.mpSpriteCache = &cache;
    }
};

World& TheWorld()
{
    static World* world = new World();
    return *world;
}

bool Terminated(const char* field, size_t n) { return FixedLength(field, n) < n; }

void CheckTerminated(const CSaveData& s)
{
    if (!Terminated(s.mSubTitle, sizeof(s.mSubTitle)) || !Terminated(s.mSnrFileName, sizeof(s.mSnrFileName))) std::abort();
    for (int i = 0; i < kSaveSlotCount; ++i)
        if (!Terminated(s.mStrValue[i], kSaveNameSize) || !Terminated(s.mBGMList[i], kSaveNameSize) ||
            !Terminated(s.mVoiceList[i], kSaveNameSize))
            std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    World& world = TheWorld();
    const std::string path = world.folder + "/SAVE/GAME07.SAV";
    if (!platform::WriteFileAtomic(path, data, size)) return 0;

    char sub[kSaveNameSize];
    std::unique_ptr<CDIBImage> image;
    SaveFileTime time;
    const bool listed = CSaveData::GetSubTitle(kSlot, sub, &image, &time);
    if (!Terminated(sub, sizeof(sub))) std::abort();
    if (!listed && (sub[0] || image || time.nLow || time.nHigh)) std::abort();
    if (image && (image->GetWidth() > kSaveSumMaxWidth || image->GetHeight() > kSaveSumMaxHeight)) std::abort();

    auto save = std::make_unique<CSaveData>();
    std::vector<uint8_t> before, after;
    save->WriteGameSave(before);
    if (!save->LoadGame(kSlot)) {
        save->WriteGameSave(after);
        if (after != before) std::abort();
        return 0;
    }
    if (!listed || std::strcmp(sub, save->mSubTitle) != 0) std::abort();
    CheckTerminated(*save);
    if (save->mnStateSize <= 0 || save->mnStateSize > kStateBufferSize) std::abort();

    // Written and read again, the game is the same.
    std::vector<uint8_t> second, third;
    save->WriteGameSave(second);
    auto again = std::make_unique<CSaveData>();
    if (!again->ReadGameSave(second.data(), second.size())) std::abort();
    again->WriteGameSave(third);
    if (second != third) std::abort();
    save->Release();
    again->Release();
    return 0;
}
