#pragma once
// Exact-pixel comparison for image tests: on a mismatch the message names the
// first differing pixel as (x, y, expected, actual) in hexadecimal, and how
// many pixels differ in all.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

class CDIBImage;

namespace keva_test {

// width x height pixels, rows `pitch` pixels apart (0: pitch = width).
::testing::AssertionResult PixelsEqual(const uint32_t* expected, const uint32_t* actual, int width, int height,
                                       int expectedPitch = 0, int actualPitch = 0);
// Same size and the same pixels.
::testing::AssertionResult ImagesEqual(const CDIBImage& expected, const CDIBImage& actual);
// The image against a row-major list of width * height pixels.
::testing::AssertionResult ImageEquals(const CDIBImage& image, const std::vector<uint32_t>& expected);
// Every pixel of the rectangle (x, y, w, h) equals `value`.
::testing::AssertionResult RectIs(const CDIBImage& image, int x, int y, int w, int h, uint32_t value);

// The image's pixels as a row-major list (for building expectations).
std::vector<uint32_t> Pixels(const CDIBImage& image);
// "0xAARRGGBB".
std::string Hex(uint32_t pixel);

}  // namespace keva_test
