#pragma once
// Damaged copies of tool-made Ogg Vorbis files for the bad-input tests.
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace ogg_damage {

using Bytes = std::vector<uint8_t>;

// Pages of a tool-made file: the identification packet fills the first page
// alone (58 bytes); the comment and setup packets begin on the second.
constexpr size_t kIdentAt = 28;
constexpr size_t kSecondPage = 58;

// The page at `at`: its whole size (header, lacing values, body).
inline size_t PageSize(const Bytes& b, size_t at)
{
    const size_t segments = b[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += b[at + 27 + i];
    return 27 + segments + body;
}

// Recomputes the checksum of the page at `at` with libogg, so that a damaged
// field is seen as such and not as a bad checksum.
inline void FixChecksum(Bytes& b, size_t at)
{
    const size_t header = 27 + size_t(b[at + 26]);
    ogg_page page;
    page.header = &b[at];
    page.header_len = long(header);
    page.body = &b[at + header];
    page.body_len = long(PageSize(b, at) - header);
    ogg_page_checksum_set(&page);
}

// The first read of the file by libvorbisfile alone, over callbacks of its own
// (0 when it cannot be opened).
inline long FirstRead(const Bytes& b)
{
    struct Memory {
        const Bytes* bytes;
        size_t at;
    } m{&b, 0};
    ov_callbacks c{};
    c.read_func = [](void* out, size_t size, size_t count, void* source) -> size_t {
        auto* s = static_cast<Memory*>(source);
        const size_t n = size ? std::min(size * count, s->bytes->size() - s->at) / size : 0;
        std::memcpy(out, s->bytes->data() + s->at, n * size);
        s->at += n * size;
        return n;
    };
    c.seek_func = [](void* source, ogg_int64_t offset, int whence) -> int {
        auto* s = static_cast<Memory*>(source);
        const ogg_int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_END ? ogg_int64_t(s->bytes->size()) : ogg_int64_t(s->at);
        if (base + offset < 0 || base + offset > ogg_int64_t(s->bytes->size())) return -1;
        s->at = size_t(base + offset);
        return 0;
    };
    c.tell_func = [](void* source) -> long { return long(static_cast<Memory*>(source)->at); };
    OggVorbis_File vf{};
    if (ov_open_callbacks(&m, &vf, nullptr, 0, c) != 0) return 0;
    char buf[4096];
    const long got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, nullptr);
    ov_clear(&vf);
    return got;
}

// A copy whose setup packet still reads but whose codebooks cannot be built:
// one bit of the first codebook's code lengths flipped, so that libvorbisfile
// opens the file and its first read fails with OV_EBADLINK. Empty when no such
// bit is found.
inline Bytes BrokenCodebooks(const Bytes& good)
{
    static const char kBook[] = "BCV";
    size_t book = 0;
    for (size_t i = kSecondPage; i + 3 <= good.size() && !book; ++i)
        if (std::memcmp(&good[i], kBook, 3) == 0) book = i;
    if (!book) return {};
    for (size_t i = book + 3; i < book + 400 && i < good.size(); ++i)
        for (int bit = 0; bit < 8; ++bit) {
            Bytes b = good;
            b[i] ^= uint8_t(1 << bit);
            FixChecksum(b, kSecondPage);
            if (FirstRead(b) == OV_EBADLINK) return b;
        }
    return {};
}

}  // namespace ogg_damage
