// Fuzzes the input poller's hit-map reader: the input is parsed directly and
// read as a map file of a data source, then looked up at points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/CInput.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tests/fuzz/FuzzScratch.h"

namespace {

const std::string& Folder()
{
    static const std::string folder = [] {
        const std::string dir = fuzz_scratch::Folder("hitmap");
        platform::MakeDirectory(dir + "/DATA");
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> pixels;
    const bool parsed = CInput::ParseHitMap(data, size, pixels);
    if (parsed && pixels.size() != size_t(CInput::kMapWidth) * CInput::kMapHeight) std::abort();

    if (!platform::WriteFileAtomic(Folder() + "/DATA/HIT.BMP", data, size)) return 0;
    CFileJoin source;
    if (!source.Initialize((Folder() + "/").c_str(), "DATA", ".BMP")) return 0;
    CInput input;
    input.Initialize(nullptr, &source);
    const int32_t points[][2] = {{0, 0}, {799, 599}, {400, 300}, {-1, 0}, {0, 600}, {800, 0}, {123, 456}};
    for (const auto& p : points) {
        const int32_t v = input.GetHitMapNo("HIT", p[0], p[1]);
        const bool inside = p[0] >= 0 && p[0] < CInput::kMapWidth && p[1] >= 0 && p[1] < CInput::kMapHeight;
        const int32_t want = parsed && inside ? pixels[size_t(p[1]) * CInput::kMapWidth + size_t(p[0])] : -1;
        if (v != want) std::abort();
    }
    // The cached map answers the same.
    if (parsed && input.GetHitMapNo("hit.bmp", 0, 0) != pixels[0]) std::abort();
    input.Release();
    return 0;
}
