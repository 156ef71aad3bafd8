#pragma once
// MGD image files: a 96-byte header, the coded pixels and the sprite element table.
//
// The decoders work on the whole file in memory and write into a picture of
// width × height 32-bit pixels (bytes B, G, R, A, rows top-down, pitch width × 4)
// that the caller has cleared. Every decoder stays inside the file buffer and
// the picture and fails otherwise.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One sprite element: a rectangle of the picture and two values carried along.
struct SprtInfo {
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t value4 = 0, value5 = 0;
};

namespace mgd {

enum Codec : uint16_t { kCodecRaw = 0, kCodecSGD = 1, kCodecPNG = 2 };

constexpr size_t kHeaderSize = 96;
constexpr size_t kElementGap = 8;  // bytes after the coded data before the element table

struct Header {
    uint16_t format = 0;  // offset 6: 2 to 5 are refused
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t codec = 0;
    uint32_t dataSize = 0;  // raw pixel bytes (codec 0)
};

// Why a read failed; the sprite reader turns these into its trace texts.
enum class Result { kOk, kFormat, kDecode, kElementCount };

// Reads the header; kFormat when the file is too short or its format value is refused.
Result ReadHeader(const uint8_t* data, size_t size, Header& out);

// The decoders: `end` receives the position after the data they consumed.
bool DecodeNone(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end);
bool DecodeSGD(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end);
bool DecodePNG(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end);
// Dispatches on the header's codec (unknown codecs fail).
bool DecodePixels(const uint8_t* data, size_t size, const Header& h, uint8_t* pixels, size_t& end);

// Reads the element table that begins kElementGap bytes after `dataEnd`, every
// element as stored: one lying partly or wholly outside the picture is kept
// (drawing clips it). kElementCount when the values per element are neither 4
// nor 6, kDecode when the table is cut short.
Result ReadElements(const uint8_t* data, size_t size, size_t dataEnd, std::vector<SprtInfo>& out,
                    uint16_t& valuesPerElement);

// A whole file decoded (tools, tests, fuzzing).
struct Picture {
    Header header;
    std::vector<uint32_t> pixels;  // width × height, 0xAARRGGBB
    std::vector<SprtInfo> elements;
    uint16_t valuesPerElement = 0;
};
Result DecodeFile(const uint8_t* data, size_t size, Picture& out);

// ---- PNG helpers for the tools (any PNG in, 8-bit PNG out) ----

// Decodes any PNG into 0xAARRGGBB pixels. Images without alpha get `rgbAlpha`
// as their alpha (0 matches the MGD PNG codec, 255 makes them opaque).
bool LoadPng(const uint8_t* data, size_t size, int& width, int& height, std::vector<uint32_t>& pixels,
             uint8_t rgbAlpha, std::string* error = nullptr);
// True when the MGD PNG codec can take this stream as it is (8-bit RGB or RGBA).
bool IsMgdReadyPng(const uint8_t* data, size_t size);
// Encodes 0xAARRGGBB pixels as a PNG: RGBA or, with `withAlpha` false, RGB; 8 or 16 bits per channel.
bool EncodePng(const uint32_t* pixels, int width, int height, bool withAlpha, int bitDepth, std::vector<uint8_t>& out);

}  // namespace mgd
