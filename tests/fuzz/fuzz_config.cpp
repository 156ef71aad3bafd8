// Fuzzes the settings save "CONFIG.SAV": the record is read; when it is taken,
// the read-text flags of every scenario it names are asked and set around the
// sizes it gave, and the record must survive writing and reading again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/ByteStream.h"
#include "scenario/CSaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto save = std::make_unique<CSaveData>();
    if (!save->ReadConfigSave(data, size)) {
        // A refused record changes nothing.
        auto fresh = std::make_unique<CSaveData>();
        std::vector<uint8_t> a, b;
        save->WriteConfigSave(a);
        fresh->WriteConfigSave(b);
        if (a != b) std::abort();
        return 0;
    }

    // Flags at the edges of each record's size, then past them.
    std::vector<std::pair<std::string, int32_t>> entries;
    for (const KidokuEntry& e : save->mKidoku)
        if (e.bits) entries.push_back({std::string(e.name, FixedLength(e.name, sizeof(e.name))), e.size});
    for (const auto& [name, bytes] : entries) {
        save->SetSnrFileName(name.c_str());
        const int64_t bits = int64_t(bytes) * 8;
        for (int64_t n : {int64_t(0), bits - 1, bits, bits + 7, bits + 8191, int64_t(-1)}) {
            if (n < INT32_MIN || n > INT32_MAX) continue;
            const bool was = save->CheckKidokuFlag(int32_t(n));
            save->SetKidokuFlag(int32_t(n));
            if (n >= 0 && !save->CheckKidokuFlag(int32_t(n))) std::abort();
            if (n < 0 && (was || save->CheckKidokuFlag(int32_t(n)))) std::abort();
        }
    }

    // Written and read again, the record is the same.
    std::vector<uint8_t> second, third;
    save->WriteConfigSave(second);
    auto again = std::make_unique<CSaveData>();
    if (!again->ReadConfigSave(second.data(), second.size())) std::abort();
    again->WriteConfigSave(third);
    if (second != third) std::abort();
    return 0;
}
