#include "media/OggMemory.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <new>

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
    mState->stream.start = mState->stream.current = data;
    mState->stream.end = data ? data + size : nullptr;
    mState->open = ov_open_callbacks(&mState->stream, &mState->vorbis, nullptr, 0, Callbacks()) == 0;
    return mState->open;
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
    return ov_read(&mState->vorbis, reinterpret_cast<char*>(destination), ask, 0, 2, 1, nullptr);
}

bool OggDecoder::Rewind()
{
    if (!mState->open) return false;
    mState->stream.current = mState->stream.start;
    return ov_raw_seek(&mState->vorbis, 0) == 0;
}

namespace oggmem {

bool HasOggMagic(const uint8_t* data, size_t size)
{
    return data && size >= 4 && std::memcmp(data, "OggS", 4) == 0;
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
