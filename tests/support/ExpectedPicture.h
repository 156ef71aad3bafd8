#pragma once
// Pictures checked against an expected PNG kept in the source tree. A missing
// PNG is written instead (and the check fails), to be looked at once and kept.
#include <string>

#include <gtest/gtest.h>

class CDIBImage;

namespace keva_test {

// `path` is relative to the source root, e.g. "tests/graphics/effect_png/water.png".
// With `rewrite` the PNG is written from the picture even when it exists (and
// the check fails).
::testing::AssertionResult MatchesExpectedPicture(const CDIBImage& image, const std::string& path,
                                                  bool rewrite = false);

}  // namespace keva_test
