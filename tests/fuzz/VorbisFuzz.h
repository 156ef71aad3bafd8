#pragma once
// What the fuzz targets over libvorbisfile share: the leak rules for the
// libraries and a copy of the input whose page checksums are made right again,
// so that mutations reach the header check and the decoder instead of stopping
// at libogg's checksum test. Include from one file of a target only.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// libvorbisfile 1.3.7 loses ~18.6 KB inside the libraries when
// ov_open_callbacks fails on some damaged files whose headers are sound (the
// header check before it refuses the others). The fast unwinder stops at the
// first frame without a frame pointer, which for such a block is always the
// library routine that called the allocator, so the rules name the three
// libraries as modules: they match whether or not the stack reaches
// libvorbisfile. Blocks our own code allocates have our frame next to the
// allocator and stay checked; a missing ov_clear after a successful open is
// caught by the unit tests, which run under LeakSanitizer without these rules.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libvorbisfile.so\n"
           "leak:libvorbis.so\n"
           "leak:libogg.so\n";
}

namespace vorbis_fuzz {

// The input with every whole page's checksum recomputed; false when no
// checksum had to change (the copy would decode as the input did).
inline bool Resummed(const uint8_t* data, size_t size, std::vector<uint8_t>& out)
{
    out.assign(data, data + size);
    bool changed = false;
    size_t at = 0;
    while (at + 27 <= out.size()) {
        if (std::memcmp(&out[at], "OggS", 4) != 0) {
            ++at;
            continue;
        }
        const size_t header = 27 + size_t(out[at + 26]);
        if (at + header > out.size()) break;
        size_t body = 0;
        for (size_t i = 27; i < header; ++i) body += out[at + i];
        if (at + header + body > out.size()) break;
        uint8_t old[4];
        std::memcpy(old, &out[at + 22], 4);
        ogg_page page;
        page.header = &out[at];
        page.header_len = long(header);
        page.body = &out[at + header];
        page.body_len = long(body);
        ogg_page_checksum_set(&page);
        changed = changed || std::memcmp(old, &out[at + 22], 4) != 0;
        at += header + body;
    }
    return changed;
}

}  // namespace vorbis_fuzz
