// Movie sprites on layers through the scenario: the layer and movie commands,
// the pages' Move once per frame, and the layer record with its movie bytes
// saved and loaded into a new session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "graphics/CDIBImage.h"
#include "graphics/CSpriteCache.h"
#include "media/CDIBMovie.h"
#include "platform/ByteStream.h"
#include "scenario/CDIBSnrLayer.h"
#include "scenario/CDIBSnrVVram.h"
#include "scenario/SnrCommands.h"
#include "tests/media/MovieRig.h"
#include "tests/support/InterpRig.h"

using keva_test::InterpRig;
using keva_test::MovieBytes;
using keva_test::MovieRecipe;

namespace {

constexpr int kW = 202, kH = 100;

// The frame number shown on the front page at (x, 0).
int PageNumber(CDIBSnrBaseScreen* s, int x)
{
    const CDIBImage* page = s->GetVVram()->GetFrontImage();
    return moviemake::ReadFrameNumber(page->GetBits() + x, kW, kH, ptrdiff_t(page->GetWidth()) * 4);
}

CDIBMovie* LayerMovie(CDIBSnrBaseScreen* s, int layer)
{
    return dynamic_cast<CDIBMovie*>(CDIBMovieSprite::From(s->GetVVram()->GetFrontLayer(layer)->GetProp().pImage));
}

}  // namespace

TEST(CDIBMovieScenarioTest, LoopingMovieLayerSavesAndLoadsPlayingAgain)
{
    InterpRig rig("movie_scenario");
    platform::MakeDirectory(rig.mRoot + "/DATA");
    keva_test::WriteFileBytes(rig.mRoot + "/DATA/LOOP.mpg", [] {
        const std::vector<uint8_t>& b = MovieBytes(MovieRecipe(kW, kH, 10));  // 400 ms a pass
        return std::string(b.begin(), b.end());
    }());
    keva_test::WriteFileBytes(rig.mRoot + "/DATA/HOLD.mpg", [] {
        const std::vector<uint8_t>& b = MovieBytes(MovieRecipe(kW, kH, 30));
        return std::string(b.begin(), b.end());
    }());
    keva_test::WriteFileBytes(rig.mRoot + "/DATA/NOISE.mpg", std::string(4096, 'x'));
    CFileJoin data;
    ASSERT_TRUE(data.Initialize((rig.mRoot + "/").c_str(), "DATA", ".DAT"));
    rig.mServices.mpFileJoin[game::DATA] = &data;
    CDIBMovieFactory factory;
    factory.SetWaitForTest(keva_test::kMovieWait);
    CSpriteCache* cache = rig.UseSpriteCache();
    cache->Initialize(&rig.mMgd, &factory);

    CDIBSnrBaseScreen* s = rig.Start(
        "LYIMAGE 0, \"LOOP.mpg\"\n"
        "MOVIELOOP \"LOOP.mpg\", -1\n"
        "MOVIERATE \"LOOP.mpg\", 200\n"
        "LYIMAGE 1, \"HOLD.mpg\"\n"
        "LYPOS 1, 400, 0, 0\n"
        "MOVIEPAUSE \"HOLD.mpg\", 1\n"
        "LYIMAGE 2, \"NOISE.mpg\"\n"
        "OVERLAP 0, 0\n"
        ".loadpoint 0\n"
        "ATIMES 100000\n"
        "AWAIT 0, 10, 11, 12, 13, 14\n"
        "END\n");
    ASSERT_TRUE(s);
    for (int i = 0; i < 10; ++i) rig.Frame();
    // A movie that cannot be read is the layer command's read error.
    ASSERT_EQ(rig.Boxes().size(), 1u);
    EXPECT_EQ(rig.Boxes()[0], "【LYIMAGE】読み込みエラー(ファイル名：NOISE.mpg)");
    ASSERT_EQ(rig.Cmd(), snr::kCmdAWAIT);
    CDIBMovie* loop = LayerMovie(s, 0);
    CDIBMovie* hold = LayerMovie(s, 1);
    ASSERT_TRUE(loop && hold);
    EXPECT_EQ(loop->GetRate(), 2.0f);
    // Twice the speed, without end: 60 ms of movie a frame, round and round.
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        rig.Frame();
        seen.push_back(PageNumber(s, 0));
        EXPECT_EQ(PageNumber(s, 400), 0) << "the paused movie holds its frame";
    }
    for (size_t i = 1; i < seen.size(); ++i) {
        const int step = (seen[i] - seen[i - 1] + 10) % 10;  // 1.5 pictures a frame
        EXPECT_TRUE(step == 1 || step == 2) << "frame " << i << ": " << seen[i - 1] << " to " << seen[i];
    }
    EXPECT_EQ(loop->GetEndCount(), 0) << "a loop without end never ends";

    // The layer records carry the movie bytes: the looping movie's rate 2.0,
    // not paused; the held one was given no rate (0.0) and is paused.
    std::vector<uint8_t> blob;
    ByteWriter out(blob);
    s->SaveState(out, 0);
    for (auto [name, rate, paused] : {std::tuple{"LOOP.mpg", 2.0f, 0}, std::tuple{"HOLD.mpg", 0.0f, 1}}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> field(64, 0);
        std::memcpy(field.data(), name, std::strlen(name));
        auto at = std::search(blob.begin(), blob.end(), field.begin(), field.end());
        ASSERT_NE(at, blob.end());
        ByteReader r(&*at + 64, size_t(blob.end() - at) - 64);
        EXPECT_EQ(r.F32(), rate);
        EXPECT_EQ(r.U8(), paused);
    }

    // A new session: the cache holds nothing, the movies are read again.
    rig.mScreen.reset();
    cache->Release();
    auto fresh = std::make_unique<CDIBSnrBaseScreen>(nullptr);
    SnrScreenParam param{};
    ASSERT_TRUE(fresh->Initialize(&param));
    ByteReader in(blob.data(), blob.size());
    ASSERT_TRUE(fresh->LoadState(in));
    s = fresh.get();
    rig.mScreen = std::move(fresh);
    loop = LayerMovie(s, 0);
    hold = LayerMovie(s, 1);
    ASSERT_TRUE(loop && hold);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_EQ(loop->GetRate(), 2.0f);
    EXPECT_FALSE(loop->IsPaused());
    EXPECT_TRUE(hold->IsPaused());
    EXPECT_EQ(PageNumber(s, 0), 0) << "the pages are drawn again at once";
    // Playing again from its first frame at twice the speed. The record keeps
    // no loop limit, so the pass plays once and rests on its last frame.
    seen.clear();
    for (int i = 0; i < 9; ++i) {
        rig.Frame();
        seen.push_back(PageNumber(s, 0));
        EXPECT_EQ(PageNumber(s, 400), 0);
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 3, 4, 6, 7, 9, 9, 9, 9}));
    EXPECT_EQ(loop->GetEndCount(), 1);
}
