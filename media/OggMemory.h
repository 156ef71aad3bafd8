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

// Opens `name` in the source (its default extension is added when the name has
// none) and reads the whole entry into a new block. False when it is missing,
// empty, short or memory runs out; the source is closed again in every case.
bool ReadWholeEntry(CFileJoin* source, const char* name, std::unique_ptr<uint8_t[]>& block, uint32_t& size);

}  // namespace oggmem
