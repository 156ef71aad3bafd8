#pragma once
// MGD encoding and decoding for the tools and test fixtures.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/MGDFile.h"

namespace keva_tools {

// A picture to encode: 0xAARRGGBB pixels, and optionally the PNG stream it came
// from (the PNG codec stores such a stream unchanged when it is 8-bit RGB or RGBA).
struct MgdSource {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> png;
};

// Reads a PNG; pictures without alpha get alpha 0, as the MGD PNG codec gives
// them, unless `opaque` asks for 255.
bool LoadPngSource(const std::vector<uint8_t>& pngBytes, bool opaque, MgdSource& out, std::string* error = nullptr);
bool LoadPngFile(const std::string& hostPath, bool opaque, MgdSource& out, std::string* error = nullptr);

// Element tables as text: one element a line, "x y width height" or with two
// more values; '#' starts a comment; all lines have the same count of values.
// An empty text gives no elements (the encoder then writes one for the picture).
bool ParseElementText(std::string_view text, std::vector<SprtInfo>& out, uint16_t& valuesPerElement,
                      std::string* error = nullptr);
std::string FormatElementText(const std::vector<SprtInfo>& elements, uint16_t valuesPerElement);

// The run-length (SGD) streams of a picture: alpha stream then colour stream,
// each with its u32 length.
std::vector<uint8_t> EncodeSGD(const uint32_t* pixels, int width, int height);

// Builds an MGD file. Without elements the table holds one element covering the
// picture with 4 values. valuesPerElement is 4 or 6 (other values are written as
// given, for bad-input fixtures).
bool EncodeMgd(const MgdSource& source, mgd::Codec codec, const std::vector<SprtInfo>& elements,
               uint16_t valuesPerElement, std::vector<uint8_t>& out, std::string* error = nullptr);

// Decodes an MGD file into a PNG (RGBA) and its element table as text.
bool MgdToPng(const std::vector<uint8_t>& mgdBytes, std::vector<uint8_t>& png, std::string& elementText,
              std::string* error = nullptr);

}  // namespace keva_tools
