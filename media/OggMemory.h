#pragma once
// Ogg Vorbis over a whole file held in memory, shared by the three players and
// the only way the engine reaches the Vorbis decoder.
//
// The decoder reads the bytes through our own callbacks; the bytes belong to
// the player, never to the decoder (closing frees nothing of them), and must
// stay in place while it is open. One thread at a time: the players serialise
// their feeder thread and the main thread with their decode lock.
#include <cstddef>
#include <cstdint>
#include <memory>

class CFileJoin;

class OggDecoder {
public:
    OggDecoder();
    ~OggDecoder();
    OggDecoder(const OggDecoder&) = delete;
    OggDecoder& operator=(const OggDecoder&) = delete;

    // Opens the decoder over [data, data + size); an open one is closed first.
    // False when the bytes are no Ogg Vorbis stream, when its headers are
    // plainly damaged (oggmem::CheckVorbisHeaders, before the library sees
    // them), or when the links of a chained file differ in channels or rate
    // (the players keep one format for the whole file).
    bool Open(const uint8_t* data, size_t size);
    void Close();
    bool IsOpen() const;

    // The stream's channels and rate; 0 while closed.
    int Channels() const;
    uint32_t Rate() const;
    // The length in sample frames; negative when unknown or closed.
    int64_t PcmFrames() const;

    // Decodes up to `bytes` of 16-bit signed little-endian interleaved samples
    // into `destination`: the bytes written, 0 at the end of the data, negative
    // after a decoding error or while closed. Only a hole in the data leaves the
    // decoder open; after any other error it closes itself, since the library
    // would decode again from a broken state (after codebooks that could not be
    // built, from half-built ones).
    long Read(uint8_t* destination, uint32_t bytes);
    // Back to the start of the data; false when the decoder cannot seek there
    // (it then closes itself) or is closed.
    bool Rewind();

private:
    struct State;
    std::unique_ptr<State> mState;
};

namespace oggmem {

// True when the block begins with "OggS".
bool HasOggMagic(const uint8_t* data, size_t size);

// The cheap look at a block before the decoder sees it: from offset 0, intact
// pages (capture "OggS", version 0, inside the block, checksum right) up to the
// end of the Vorbis stream's three header packets; the first page opens a
// stream; the identification packet is a version-0 "\x01vorbis" with 1 or 2
// channels, a rate of 1-192000 Hz, block sizes 64-8192 (short <= long) and its
// framing bit; then "\x03vorbis" and "\x05vorbis". Pages of other streams among
// the headers are allowed. libvorbisfile keeps ~18.6 KB of every file it fails
// to open, so a plainly damaged file must be refused here.
bool CheckVorbisHeaders(const uint8_t* data, size_t size);

// Opens `name` in the source (its default extension is added when the name has
// none) and reads the whole entry into a new block. False when it is missing,
// empty, short or memory runs out; the source is closed again in every case.
bool ReadWholeEntry(CFileJoin* source, const char* name, std::unique_ptr<uint8_t[]>& block, uint32_t& size);

}  // namespace oggmem
