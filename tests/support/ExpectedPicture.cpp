/*
 * Compares an image with a stored PNG, decoding the file and checking its size before its pixels.
 * A rewrite request skips the read and leaves the bytes empty, so it shares the writing branch
 * with a missing or empty file. That branch fails even after a good write.
 */
#include "tests/support/ExpectedPicture.h"

#include <cstdint>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/MGDFile.h"
#include "tests/support/ImageDiff.h"
#include "tests/support/TestEnv.h"

namespace keva_test {

::testing::AssertionResult MatchesExpectedPicture(const CDIBImage& image, const std::string& path, bool rewrite)
{
    const std::string full = std::string(KEVA_SOURCE_DIR) + "/" + path;
    const std::string bytes = rewrite ? std::string() : ReadFileBytes(full);
    if (bytes.empty()) {
        std::vector<uint8_t> png;
        if (!mgd::EncodePng(image.GetBits(), image.GetWidth(), image.GetHeight(), true, 8, png)) {
            return ::testing::AssertionFailure() << "could not encode the picture for " << full;
        }
        WriteFileBytes(full, std::string(png.begin(), png.end()));
        return ::testing::AssertionFailure() << "wrote " << full << ": look at it and keep it";
    }
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!mgd::LoadPng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), w, h, px, 255)) {
        return ::testing::AssertionFailure() << full << " is not a readable PNG";
    }
    // The pixel list carries no width: 2x8 and 4x4 both give 16 entries, so only this check tells
    // such shapes apart.
    if (w != image.GetWidth() || h != image.GetHeight()) {
        return ::testing::AssertionFailure() << full << " is " << w << "x" << h << ", the picture "
                                             << image.GetWidth() << "x" << image.GetHeight();
    }
    return ImageEquals(image, px);
}

}  // namespace keva_test
