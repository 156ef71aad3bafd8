#pragma once
// The built sample game copied into a folder of the test's own, with the
// folders and the environment keva10 needs to run headless there (its lock,
// its registry stand-in, SDL's dummy drivers, a fixed time zone).
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/TestEnv.h"

namespace keva_test {

inline const std::string kSampleGame = std::string(KEVA_BINARY_DIR) + "/sample/game";

struct SampleCopy {
    std::string root;  // the test's folder
    std::string game;  // the copy of the game in it
    std::map<std::string, std::string> env;
    std::string LockFolder() const { return root + "/run"; }
};

inline SampleCopy CopySampleGame(const std::string& name)
{
    SampleCopy c;
    c.root = MakeTempDir(name);
    c.game = c.root + "/game";
    std::filesystem::copy(kSampleGame, c.game, std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(c.root + "/run");
    std::filesystem::create_directories(c.root + "/cfg");
    c.env = {{"XDG_RUNTIME_DIR", c.root + "/run"},
             {"XDG_CONFIG_HOME", c.root + "/cfg"},
             {"SDL_VIDEODRIVER", "dummy"},
             {"SDL_AUDIODRIVER", "dummy"},
             {"TZ", "UTC"}};
    return c;
}

}  // namespace keva_test
