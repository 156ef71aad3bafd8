#pragma once
// Hit maps for the tools and test fixtures: 8-bit 800 x 600 Windows bitmaps
// whose pixel values name the control under each point.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keva_tools {

constexpr int kHitMapWidth = 800;
constexpr int kHitMapHeight = 600;

// Header fields of a map to write; other values than the defaults make the
// damaged files of bad-input tests.
struct HitMapHeader {
    int32_t width = kHitMapWidth;
    int32_t height = kHitMapHeight;  // the sign is taken from topDown
    uint16_t bitCount = 8;
    bool topDown = false;
};

// Builds the file from width * height values, top row first (the palette is a
// grey ramp). The pixel bytes are written as 8-bit rows of `width` bytes.
std::vector<uint8_t> MakeHitMapBmp(const std::vector<uint8_t>& topRowFirst, const HitMapHeader& header = {});

// A map from a text description, one command a line, '#' starts a comment:
//   fill V             every pixel V (the map starts as 0)
//   rect X Y W H V     a rectangle of value V (clipped to the map)
bool HitMapFromText(std::string_view text, std::vector<uint8_t>& pixels, std::string* error = nullptr);

// A map from an 800 x 600 palette PNG: each pixel's palette index is its value.
bool HitMapFromPng(const std::vector<uint8_t>& pngBytes, std::vector<uint8_t>& pixels, std::string* error = nullptr);

}  // namespace keva_tools
