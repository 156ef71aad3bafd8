#pragma once
// A DATA folder source and an install folder in a scratch folder for the movie
// players, and the bad inputs both must refuse.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdint>
#include <string>
#include <vector>

#include "core/GameConst.h"
#include "core/InstallPath.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tests/support/MovieFixtures.h"
#include "tests/support/TestEnv.h"
#include "tests/support/TestServices.h"
#include "tools/lib/MovieMake.h"

namespace keva_test {

// Every wait a test allows the decoder (ms); never reached when all is well.
constexpr uint32_t kMovieWait = 10000;

inline int FrameNumber(const uint32_t* pixels, int width, int height)
{
    return moviemake::ReadFrameNumber(pixels, width, height, ptrdiff_t(width) * 4);
}

// Services holding a DATA folder source; the install folder is the scratch
// folder while the rig lives.
class MovieRig {
public:
    explicit MovieRig(const std::string& name) : mOldInstall(GetInstallPath())
    {
        mRoot = MakeTempDir(name);
        platform::MakeDirectory(mRoot + "/DATA");
        SetInstallPath(mRoot + "/");
        EXPECT_TRUE(mData.Initialize((mRoot + "/").c_str(), "DATA", ".DAT"));
        mServices.mpFileJoin[game::DATA] = &mData;
    }
    ~MovieRig() { SetInstallPath(mOldInstall); }
    MovieRig(const MovieRig&) = delete;
    MovieRig& operator=(const MovieRig&) = delete;

    void PutData(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        WriteFileBytes(mRoot + "/DATA/" + name, std::string(bytes.begin(), bytes.end()));
    }
    // A file under the install folder (folders made as needed).
    void PutLoose(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        for (size_t at = path.find('/'); at != std::string::npos; at = path.find('/', at + 1))
            platform::MakeDirectory(mRoot + "/" + path.substr(0, at));
        WriteFileBytes(mRoot + "/" + path, std::string(bytes.begin(), bytes.end()));
    }

    // Good movies where the bad names lead: above the install folder, at an
    // absolute name, and behind a link out of the folder.
    void PutOutside()
    {
        const std::vector<uint8_t>& good = MovieBytes(MovieRecipe(202, 100, 10, false));
        WriteFileBytes(mRoot + "/../OUT.MPG", std::string(good.begin(), good.end()));
        PutData("GOOD.MPG", good);
        const std::string outside = MakeTempDir(mRoot.substr(mRoot.rfind('/') + 1) + "_outside");
        WriteFileBytes(outside + "/LINKED.MPG", std::string(good.begin(), good.end()));
        std::filesystem::remove(mRoot + "/LINK.MPG");
        std::filesystem::create_symlink(outside + "/LINKED.MPG", mRoot + "/LINK.MPG");
    }

    std::string mOldInstall;
    std::string mRoot;
    CFileJoin mData;
    TestServices mServices;
};

// Inputs no movie player may accept, each with the name it is stored under.
struct BadMovie {
    const char* what;
    std::string name;
    std::vector<uint8_t> bytes;  // written to DATA unless empty
};

// The bytes before the first picture header (00 00 01 00): headers, no picture.
inline std::vector<uint8_t> BeforeFirstPicture(const std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    while (at + 4 < bytes.size() && !(bytes[at] == 0 && bytes[at + 1] == 0 && bytes[at + 2] == 1 && bytes[at + 3] == 0))
        ++at;
    EXPECT_GT(at, 0u);
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(at));
}

inline std::vector<BadMovie> BadMovies(const std::string& root)
{
    const std::vector<uint8_t>& good = MovieBytes(MovieRecipe(202, 100, 10, true));
    moviemake::MovieRecipe soundOnly = MovieRecipe(202, 100, 10, true);
    soundOnly.video = false;
    return {
        {"truncated before its first picture", "CUT.MPG", BeforeFirstPicture(good)},
        {"random bytes", "NOISE.MPG", RandomBytes(64 * 1024, 7)},
        {"sound only", "SOUND.MPG", MovieBytes(soundOnly)},
        {"a declared picture of 4000 x 4000", "HUGE.MPG", WithDeclaredSize(good, 4000, 4000)},
        {"missing", "NONE.MPG", {}},
        {"a name with ..", "../OUT.MPG", {}},
        {"a name with .. inside", "DATA\\..\\..\\OUT.MPG", {}},
        {"an absolute name", root + "/DATA/GOOD.MPG", {}},
        {"a link that leads outside", "LINK.MPG", {}},
        {"an absolute Windows name", "C:\\OUT.MPG", {}},
    };
}

// A guard against a hang, far above any real run (not a measure of speed).
class HangGuard {
public:
    ~HangGuard()
    {
        EXPECT_LT(std::chrono::steady_clock::now() - mStart, std::chrono::seconds(30)) << "a wait without a bound";
    }

private:
    std::chrono::steady_clock::time_point mStart = std::chrono::steady_clock::now();
};

}  // namespace keva_test
