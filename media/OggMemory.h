#pragma once
// Ogg Vorbis over a whole file held in memory, shared by the three players.
//
// vorbisfile reads the bytes through our callbacks; the memory belongs to the
// player, never to the decoder (the close callback frees nothing).
#include <vorbis/vorbisfile.h>

#include <cstdint>
#include <memory>

class CFileJoin;

// The bytes a decoder reads: start, current and end (end = start + length).
struct OggMemoryStream {
    const uint8_t* start = nullptr;
    const uint8_t* current = nullptr;
    const uint8_t* end = nullptr;
};

namespace oggmem {

// The four callbacks, all over an OggMemoryStream.
size_t OggCallbackRead(void* destination, size_t size, size_t count, void* source);
int OggCallbackSeek(void* source, ogg_int64_t offset, int whence);
int OggCallbackClose(void* source);
long OggCallbackFell(void* source);
ov_callbacks Callbacks();

// True when the block begins with "OggS".
bool HasOggMagic(const uint8_t* data, size_t size);

// The cheap look at a block before the decoder sees it: from offset 0, intact
// pages (capture "OggS", version 0, inside the block, checksum right) up to the
// end of the Vorbis stream's three header packets; the first page opens a
// stream; the identification packet is a version-0 "\x01vorbis" with 1 or 2
// channels, a rate of 1-192000 Hz, block sizes 64-8192 (short <= long) and its
// framing bit; then "\x03vorbis" and "\x05vorbis". Pages of other streams among
// the headers are allowed. libvorbisfile keeps some memory of every file it
// fails to open, so a plainly damaged file must be refused here.
bool CheckVorbisHeaders(const uint8_t* data, size_t size);

// Opens the decoder over `stream` once the block passes CheckVorbisHeaders. A
// chained file whose links differ in channels or rate is refused (the players
// keep one format for the whole file). On false, `vf` holds nothing to clear.
bool OpenDecoder(OggMemoryStream& stream, OggVorbis_File& vf);

// Opens `name` in the source (its default extension is added when the name has
// none) and reads the whole entry into a new block. False when it is missing,
// empty, short or memory runs out; the source is closed again in every case.
bool ReadWholeEntry(CFileJoin* source, const char* name, std::unique_ptr<uint8_t[]>& block, uint32_t& size);

}  // namespace oggmem
