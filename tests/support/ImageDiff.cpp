/*
 * Compares 32-bit pixels exactly and turns the outcome into a gtest result whose failure text
 * tells where the pictures part. The whole-image comparisons first make sure that both sides have
 * pixels and agree in size, then pass bare pointers to PixelsEqual, which checks neither.
 * PixelsEqual reads to the end to count the mismatches, while RectIs walks its rectangle itself
 * and stops at the first.
 */
#include "tests/support/ImageDiff.h"

#include <cstdio>

#include "graphics/CDIBImage.h"

namespace keva_test {

std::string Hex(uint32_t pixel) {
    char text[16];
    // The prefix, eight zero-padded digits and the terminator take 11 bytes, so 16 are enough; 255
    // gives 0x000000FF.
    std::snprintf(text, sizeof text, "0x%08X", pixel);
    return text;
}

::testing::AssertionResult PixelsEqual(const uint32_t* expected, const uint32_t* actual, int width, int height,
                                       int expectedPitch, int actualPitch) {
    if (expectedPitch == 0) expectedPitch = width;
    if (actualPitch == 0) actualPitch = width;
    long long differing = 0;
    int fx = -1, fy = -1;
    uint32_t fe = 0, fa = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Widened before multiplying so that the index of a large picture can't overflow int.
            // With a pitch of 8, pixel (2, 3) is at 3 * 8 + 2 = 26.
            const uint32_t e = expected[static_cast<long long>(y) * expectedPitch + x];
            const uint32_t a = actual[static_cast<long long>(y) * actualPitch + x];
            if (e != a) {
                // The old count is 0 just once, so position and colours stay those of the first
                // mismatch in row order.
                if (differing++ == 0) {
                    fx = x;
                    fy = y;
                    fe = e;
                    fa = a;
                }
            }
        }
    }
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "first differing pixel (" << fx << ", " << fy << ", " << Hex(fe) << ", "
                                         << Hex(fa) << ") [x, y, expected, actual]; " << differing
                                         << " pixel(s) differ";
}

::testing::AssertionResult ImagesEqual(const CDIBImage& expected, const CDIBImage& actual) {
    if (expected.GetWidth() != actual.GetWidth() || expected.GetHeight() != actual.GetHeight()) {
        return ::testing::AssertionFailure() << "size differs: expected " << expected.GetWidth() << "x"
                                             << expected.GetHeight() << ", actual " << actual.GetWidth() << "x"
                                             << actual.GetHeight();
    }
    // Two images without pixels fail here even when their sizes agree.
    if (!expected.GetBits() || !actual.GetBits()) {
        return ::testing::AssertionFailure() << "an image holds no picture";
    }
    return PixelsEqual(expected.GetBits(), actual.GetBits(), actual.GetWidth(), actual.GetHeight());
}

::testing::AssertionResult ImageEquals(const CDIBImage& image, const std::vector<uint32_t>& expected) {
    const long long count = static_cast<long long>(image.GetWidth()) * image.GetHeight();
    if (!image.GetBits()) return ::testing::AssertionFailure() << "the image holds no picture";
    // Must come before the comparison, which would read past the end of a shorter list.
    if (static_cast<long long>(expected.size()) != count) {
        return ::testing::AssertionFailure() << "expected " << expected.size() << " pixels, image has " << count;
    }
    return PixelsEqual(expected.data(), image.GetBits(), image.GetWidth(), image.GetHeight());
}

::testing::AssertionResult RectIs(const CDIBImage& image, int x, int y, int w, int h, uint32_t value) {
    if (!image.GetBits()) return ::testing::AssertionFailure() << "the image holds no picture";
    for (int r = y; r < y + h; ++r) {
        for (int c = x; c < x + w; ++c) {
            // Tested before GetRow is used. In a picture 4 wide, x = 3 and w = 2 compares column 3
            // first, then fails at column 4. A width or height of 0 passes without reading a
            // pixel.
            if (c < 0 || r < 0 || c >= image.GetWidth() || r >= image.GetHeight()) {
                return ::testing::AssertionFailure() << "(" << c << ", " << r << ") lies outside the picture";
            }
            const uint32_t a = image.GetRow(r)[c];
            if (a != value) {
                return ::testing::AssertionFailure() << "first differing pixel (" << c << ", " << r << ", "
                                                     << Hex(value) << ", " << Hex(a)
                                                     << ") [x, y, expected, actual]";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint32_t> Pixels(const CDIBImage& image) {
    if (!image.GetBits()) return {};
    return std::vector<uint32_t>(image.GetBits(),
                                 image.GetBits() + static_cast<long long>(image.GetWidth()) * image.GetHeight());
}

}  // namespace keva_test
