// Fuzzes the walkers of the picture list "CGLIST" and the scene list
// "SCENELIST": the input is a compiled scenario file read as both; every name
// taken must be a terminated field inside the counts, and every name is then
// marked as seen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "scenario/CSaveData.h"
#include "scenario/CSnrBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int32_t vars[kSnrValCount];
    CSnrBuffer reader;
    reader.Initialize();
    reader.SetValList(vars);
    if (!reader.ReadMemory("CGLIST", data, size)) return 0;
    CSaveData::ReadCGList(reader);
    CSaveData::ReadSceneList(reader);

    auto save = std::make_unique<CSaveData>();
    for (int g = 0; g < kCGGroups; ++g) {
        if (CSaveData::snCGCount[g] < 0 || CSaveData::snCGCount[g] > kCGEntries) std::abort();
        for (int e = 0; e < CSaveData::snCGCount[g]; ++e)
            for (int n = 0; n < kCGNames; ++n) {
                const char* name = CSaveData::sCGList[g][e][n];
                if (std::memchr(name, 0, kSaveNameSize) == nullptr) std::abort();
                if (!name[0] || std::strchr(name, '.')) continue;
                save->SetCGFlag(name);
            }
    }
    for (int g = 0; g < kSceneGroups; ++g) {
        if (CSaveData::snSceneCount[g] < 0 || CSaveData::snSceneCount[g] > kSceneEntries) std::abort();
        for (int s = 0; s < CSaveData::snSceneCount[g]; ++s) {
            const char* name = CSaveData::sSceneList[g][s];
            if (std::memchr(name, 0, kSaveNameSize) == nullptr) std::abort();
            if (!name[0] || std::strchr(name, '.')) continue;
            save->SetSceneFlag(name);
        }
    }
    return 0;
}
