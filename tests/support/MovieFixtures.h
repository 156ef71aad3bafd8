#pragma once
// Movie fixtures made by mkmpg's library (each recipe encoded once per run),
// and the damaged forms of a movie that readers must refuse.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "tools/lib/MovieMake.h"

namespace keva_test {

inline moviemake::MovieRecipe MovieRecipe(int width, int height, int frames, bool audio = false)
{
    moviemake::MovieRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = frames;
    recipe.audio = audio;
    return recipe;
}

// The encoded movie of a recipe.
inline const std::vector<uint8_t>& MovieBytes(const moviemake::MovieRecipe& recipe)
{
    static std::map<std::tuple<int, int, int, bool, bool, int, int, int>, std::vector<uint8_t>> cache;
    const auto key = std::make_tuple(recipe.width, recipe.height, recipe.frames, recipe.video, recipe.audio, recipe.fps,
                                     recipe.quality, recipe.texture);
    auto it = cache.find(key);
    if (it == cache.end()) {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(moviemake::MakeMovie(recipe, bytes, &error)) << error;
        it = cache.emplace(key, std::move(bytes)).first;
    }
    return it->second;
}

inline std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed)
{
    std::vector<uint8_t> v(n);
    for (uint8_t& b : v) {
        seed = seed * 1103515245u + 12345u;
        b = uint8_t(seed >> 16);
    }
    return v;
}

// Sets the picture size in every MPEG sequence header (start code 00 00 01 B3).
inline std::vector<uint8_t> WithDeclaredSize(std::vector<uint8_t> bytes, int width, int height)
{
    int patched = 0;
    for (size_t i = 0; i + 7 < bytes.size(); ++i) {
        if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == 0xB3) {
            bytes[i + 4] = uint8_t(width >> 4);
            bytes[i + 5] = uint8_t(((width & 15) << 4) | (height >> 8));
            bytes[i + 6] = uint8_t(height);
            ++patched;
        }
    }
    EXPECT_GT(patched, 0);
    return bytes;
}

}  // namespace keva_test
