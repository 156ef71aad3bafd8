#pragma once
// Pictures for the benchmarks: an MGD file of raw pixels with its element table.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "tools/lib/Mgd.h"

inline void WriteBenchMgd(const std::filesystem::path& path, int w, int h, const std::vector<uint32_t>& px,
                          const std::vector<SprtInfo>& el)
{
    keva_tools::MgdSource s;
    s.width = w;
    s.height = h;
    s.pixels = px;
    std::vector<uint8_t> file;
    keva_tools::EncodeMgd(s, mgd::kCodecRaw, el, 6, file);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}
