// Fuzzes the MGD decoders (raw, run-length, PNG) and the element table.
#include <cstdint>
#include <cstddef>

#include "graphics/MGDFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    mgd::Header h;
    if (mgd::ReadHeader(data, size, h) != mgd::Result::kOk) return 0;
    // The picture is allocated from the header alone; keep the fuzzer's memory bounded.
    if (size_t(h.width) * h.height > (size_t(1) << 22)) return 0;
    mgd::Picture pic;
    mgd::DecodeFile(data, size, pic);
    return 0;
}
