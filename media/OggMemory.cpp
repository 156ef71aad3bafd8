#include "media/OggMemory.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "platform/ByteStream.h"

#include "resources/CFileJoin.h"
#include "core/Trace.h"

namespace {

// The bytes a decoder reads: start, current and end (end = start + length).
struct OggMemoryStream {
    const uint8_t* start = nullptr;
    const uint8_t* current = nullptr;
    const uint8_t* end = nullptr;
};

size_t OggCallbackRead(void* destination, size_t size, size_t count, void* source)
{
    auto* s = static_cast<OggMemoryStream*>(source);
    if (size == 0 || !s->current || s->current >= s->end) return 0;
    const size_t left = size_t(s->end - s->current);
    const size_t n = std::min(size * count, left);
    std::memcpy(destination, s->current, n);
    s->current += n;
    // The result counts whole items, as fread does: with 10 bytes left and 4 items of 4 bytes
    // asked for, 10 bytes are copied and 2 is returned.
    return n / size;
}

// A target outside the block is refused and the position kept, so a damaged
// stream can never make a later read leave the block.
int OggCallbackSeek(void* source, ogg_int64_t offset, int whence)
{
    auto* s = static_cast<OggMemoryStream*>(source);
    if (!s->start) return -1;
    const uint8_t* base = whence == SEEK_SET ? s->start : (whence == SEEK_END ? s->end : s->current);
    const ogg_int64_t from = ogg_int64_t(base - s->start);
    const ogg_int64_t target = from + offset;
    // A target equal to the length is allowed, because vorbisfile seeks to the end to learn the
    // size; a read from there returns 0.
    if (target < 0 || target > ogg_int64_t(s->end - s->start)) return -1;
    s->current = s->start + target;
    return 0;
}

int OggCallbackClose(void*)
{
    return 0;
}

long OggCallbackFell(void* source)
{
    auto* s = static_cast<OggMemoryStream*>(source);
    return long(s->current - s->start);
}

ov_callbacks Callbacks()
{
    ov_callbacks c;
    c.read_func = &OggCallbackRead;
    c.seek_func = &OggCallbackSeek;
    c.close_func = &OggCallbackClose;
    c.tell_func = &OggCallbackFell;
    return c;
}

}  // namespace

struct OggDecoder::State {
    OggMemoryStream stream;
    OggVorbis_File vorbis{};
    bool open = false;
};

OggDecoder::OggDecoder() : mState(std::make_unique<State>()) {}

OggDecoder::~OggDecoder() { Close(); }

bool OggDecoder::Open(const uint8_t* data, size_t size)
{
    Close();
    if (!oggmem::CheckVorbisHeaders(data, size)) return false;
    mState->stream.start = mState->stream.current = data;
    mState->stream.end = data + size;
    mState->open = ov_open_callbacks(&mState->stream, &mState->vorbis, nullptr, 0, Callbacks()) == 0;
    if (!mState->open) return false;
    const vorbis_info* first = ov_info(&mState->vorbis, 0);
    bool same = first != nullptr;
    for (long link = 1; same && link < ov_streams(&mState->vorbis); ++link) {
        const vorbis_info* info = ov_info(&mState->vorbis, int(link));
        same = info && info->channels == first->channels && info->rate == first->rate;
    }
    if (!same) Close();
    return same;
}

void OggDecoder::Close()
{
    if (mState->open) ov_clear(&mState->vorbis);
    mState->open = false;
    mState->stream = OggMemoryStream{};
}

bool OggDecoder::IsOpen() const { return mState->open; }

int OggDecoder::Channels() const
{
    const vorbis_info* info = mState->open ? ov_info(&mState->vorbis, -1) : nullptr;
    return info ? info->channels : 0;
}

uint32_t OggDecoder::Rate() const
{
    const vorbis_info* info = mState->open ? ov_info(&mState->vorbis, -1) : nullptr;
    return info && info->rate > 0 ? uint32_t(info->rate) : 0;
}

int64_t OggDecoder::PcmFrames() const { return mState->open ? int64_t(ov_pcm_total(&mState->vorbis, -1)) : -1; }

long OggDecoder::Read(uint8_t* destination, uint32_t bytes)
{
    if (!mState->open) return OV_EINVAL;
    const int ask = int(std::min<uint32_t>(bytes, uint32_t(INT32_MAX)));
    const long got = ov_read(&mState->vorbis, reinterpret_cast<char*>(destination), ask, 0, 2, 1, nullptr);
    if (got < 0 && got != OV_HOLE) Close();
    return got;
}

bool OggDecoder::Rewind()
{
    if (!mState->open) return false;
    mState->stream.current = mState->stream.start;
    if (ov_raw_seek(&mState->vorbis, 0) == 0) return true;
    Close();
    return false;
}

namespace oggmem {

bool HasOggMagic(const uint8_t* data, size_t size)
{
    return data && size >= 4 && std::memcmp(data, "OggS", 4) == 0;
}

namespace {

// The page checksum: CRC-32 of polynomial 0x04C11DB7, most significant bit
// first, initial value 0, no final inversion, over the page with its checksum
// field taken as zero.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
        t[i] = r;
    }
    return t;
}();

uint32_t PageCrc(const uint8_t* page, size_t size)
{
    uint32_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ b) & 0xFF];
    }
    return crc;
}

constexpr uint8_t kPageContinued = 0x01;
constexpr uint8_t kPageFirst = 0x02;
constexpr size_t kPageHeaderSize = 27;

struct Page {
    uint8_t flags = 0;
    uint32_t serial = 0;
    const uint8_t* lacing = nullptr;
    int segments = 0;
    const uint8_t* body = nullptr;
    size_t size = 0;  // header, lacing and body
};

// Ogg page, little-endian:
//   0   4  "OggS"
//   4   1  version, 0
//   5   1  flags: 1 continues a packet, 2 first page of a stream, 4 last page
//   6   8  granule position
//   14  4  stream serial number
//   18  4  page sequence number
//   22  4  checksum
//   26  1  lacing values n
//   27  n  lacing values; the body's size is their sum
bool ReadPage(const uint8_t* data, size_t size, size_t at, Page& page)
{
    if (at > size || size - at < kPageHeaderSize) return false;
    const uint8_t* p = data + at;
    ByteReader in(p, size - at);
    in.Skip(4);
    const uint8_t version = in.U8();
    page.flags = in.U8();
    in.Skip(8);
    page.serial = in.U32();
    in.Skip(4);
    const uint32_t crc = in.U32();
    page.segments = in.U8();
    if (std::memcmp(p, "OggS", 4) != 0 || version != 0 || in.Remaining() < size_t(page.segments)) return false;
    page.lacing = p + kPageHeaderSize;
    size_t body = 0;
    for (int i = 0; i < page.segments; ++i) body += page.lacing[i];
    if (in.Remaining() - size_t(page.segments) < body) return false;
    page.body = page.lacing + page.segments;
    page.size = kPageHeaderSize + size_t(page.segments) + body;
    return PageCrc(p, page.size) == crc;
}

// The three header packets of one stream, gathered page by page. Only the first
// bytes of each packet are kept: what the checks below read.
struct HeaderPackets {
    static constexpr size_t kKept = 30;
    int count = 0;          // packets complete
    bool inPacket = false;  // the last page ended inside a packet
    std::array<uint8_t, kKept> head[3]{};
    size_t length[3] = {};

    // False when the page breaks the packet order.
    bool Add(const Page& page)
    {
        if (bool(page.flags & kPageContinued) != inPacket) return false;
        const uint8_t* body = page.body;
        for (int i = 0; i < page.segments && count < 3; ++i) {
            const size_t n = page.lacing[i];
            const size_t kept = length[count] < kKept ? std::min(n, kKept - length[count]) : 0;
            std::memcpy(head[count].data() + length[count], body, kept);
            length[count] += n;
            body += n;
            inPacket = n == 255;
            if (!inPacket) ++count;
        }
        return true;
    }
};

// Identification header, little-endian:
//   0 u8 1   1 "vorbis"   7 u32 version 0   11 u8 channels   12 u32 rate
//   16 i32 maximum, nominal, minimum bit rates
//   28 u8 block size exponents: short in the low four bits, long in the high
//   29 u8 framing flag in bit 0
bool IdentificationIsSound(const uint8_t* p, size_t length)
{
    if (length < 30 || std::memcmp(p, "\x01vorbis", 7) != 0) return false;
    ByteReader in(p + 7, length - 7);
    const uint32_t version = in.U32();
    const uint8_t channels = in.U8();
    const uint32_t rate = in.U32();
    in.Skip(12);
    const uint8_t blocks = in.U8();
    const uint8_t framing = in.U8();
    const int shortBlock = blocks & 0x0F;
    const int longBlock = blocks >> 4;
    return version == 0 && channels >= 1 && channels <= 2 && rate >= 1 && rate <= 192000 && shortBlock >= 6 &&
           longBlock <= 13 && shortBlock <= longBlock && (framing & 1) != 0;
}

// Pages allowed before the headers are complete (other streams' first pages and
// a long setup packet included).
constexpr int kMaxHeaderPages = 64;

}  // namespace

bool CheckVorbisHeaders(const uint8_t* data, size_t size)
{
    if (!HasOggMagic(data, size)) return false;
    size_t at = 0;
    Page page;
    bool found = false;
    uint32_t serial = 0;
    HeaderPackets packets;
    for (int n = 0; n < kMaxHeaderPages; ++n, at += page.size) {
        if (!ReadPage(data, size, at, page)) return false;
        if (!found) {
            // The streams' first pages come before any other page.
            if (!(page.flags & kPageFirst)) return false;
            if (page.segments == 0 || page.size - kPageHeaderSize - size_t(page.segments) < 7 ||
                std::memcmp(page.body, "\x01vorbis", 7) != 0)
                continue;
            found = true;
            serial = page.serial;
        } else if (page.serial != serial) {
            continue;
        }
        if (!packets.Add(page)) return false;
        if (packets.count >= 1 && !IdentificationIsSound(packets.head[0].data(), packets.length[0])) return false;
        if (packets.count >= 2 && (packets.length[1] < 7 || std::memcmp(packets.head[1].data(), "\x03vorbis", 7) != 0))
            return false;
        if (packets.count >= 3)
            return packets.length[2] >= 7 && std::memcmp(packets.head[2].data(), "\x05vorbis", 7) == 0;
    }
    return false;
}

bool ReadWholeEntry(CFileJoin* source, const char* name, std::unique_ptr<uint8_t[]>& block, uint32_t& size)
{
    TRACE("OggMemory::ReadWholeEntry");
    block.reset();
    size = 0;
    if (!source || !name || !source->Open(name)) return false;
    const uint32_t n = source->GetSize();
    if (n == 0) {
        source->Close();
        return false;
    }
    block.reset(new (std::nothrow) uint8_t[n]);
    if (!block || source->Read(block.get(), n) != n) {
        block.reset();
        source->Close();
        return false;
    }
    source->Close();
    size = n;
    return true;
}

}  // namespace oggmem
