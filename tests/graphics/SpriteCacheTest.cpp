// The sprite cache: references, most-recently-used order, the 20 MiB bound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/CDIBMovieSprite.h"
#include "graphics/CDIBSprite.h"
#include "graphics/CSpriteCache.h"
#include "platform/FileIo.h"
#include "resources/CFileJoin.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/Mgd.h"

namespace {

class SpriteCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = keva_test::MakeTempDir("spritecache");
        platform::MakeDirectory(mRoot + "/MGD");
        for (const char* name : {"P", "Q", "R", "OPEN"}) Put(name);
        ASSERT_TRUE(mSource.Initialize((mRoot + "/").c_str(), "MGD", ".MGD"));
        ASSERT_TRUE(mCache.Initialize(&mSource));
    }
    void Put(const std::string& name, int w = 4, int h = 2)
    {
        keva_tools::MgdSource s;
        s.width = w;
        s.height = h;
        s.pixels.assign(size_t(w) * h, 0xFF00FF00u);
        std::vector<uint8_t> file;
        ASSERT_TRUE(keva_tools::EncodeMgd(s, mgd::kCodecSGD, {}, 4, file));
        keva_test::WriteFileBytes(mRoot + "/MGD/" + name + ".MGD", std::string(file.begin(), file.end()));
    }
    std::string Order(int n) const
    {
        std::string s;
        for (int i = 0; i < n; ++i) s += mCache.GetEntry(i).sprite ? mCache.GetEntry(i).key : "-";
        return s;
    }
    // A run-time sprite of `bytes` bytes (width 1024).
    static CDIBSprite* Big(int32_t bytes)
    {
        CDIBSprite* s = new CDIBSprite;
        EXPECT_TRUE(s->Create(1024, bytes / 4096));
        s->SetUniqueName();
        return s;
    }
    std::string mRoot;
    CFileJoin mSource;
    CSpriteCache mCache;
};

TEST_F(SpriteCacheTest, SharedReferencesReadTheFileOnce)
{
    CDIBSprite* a = mCache.Read("P");
    ASSERT_NE(a, nullptr);
    // With the file gone, the second Read can succeed only from the cache.
    platform::RemoveFile(mRoot + "/MGD/P.MGD");
    CDIBSprite* b = mCache.Read("P");
    EXPECT_EQ(a, b);
    EXPECT_EQ(mCache.GetReferences(a), 2);
    // The bytes count once, however many references there are.
    EXPECT_EQ(mCache.GetTotal(), 4 * 2 * 4);
    EXPECT_STREQ(mCache.GetDataID(a), "P");
    mCache.Free(a);
    mCache.Free(a);
    EXPECT_EQ(mCache.GetReferences(a), 0);
    // Released to zero but kept (under the bound) and found again.
    EXPECT_EQ(mCache.Read("P"), a);
    EXPECT_EQ(mCache.Read("MISSING"), nullptr);
    EXPECT_EQ(mCache.GetDataID(nullptr), nullptr);
}

TEST_F(SpriteCacheTest, MostRecentlyUsedOrder)
{
    mCache.Read("P");
    mCache.Read("Q");
    mCache.Read("R");
    EXPECT_EQ(Order(3), "RQP");
    // Reading a held name moves its entry to the front; the others keep their order, so "RQP"
    // becomes "PRQ".
    mCache.Read("P");
    EXPECT_EQ(Order(3), "PRQ");
}

TEST_F(SpriteCacheTest, EvictionFromTheLeastRecentUntilBelowTheBound)
{
    const int32_t fiveMiB = 5 * 1024 * 1024;
    std::vector<CDIBSprite*> held;
    for (int i = 0; i < 4; ++i) {
        CDIBSprite* s = Big(fiveMiB);
        ASSERT_TRUE(mCache.Add(s));
        held.push_back(s);
        mCache.Free(s);  // references 0, total at most the bound: kept
    }
    EXPECT_EQ(mCache.GetTotal(), CSpriteCache::kLimit);
    // A null sprite releases nothing but still runs the check against the bound.
    mCache.Free(nullptr);  // exactly the bound: nothing is deleted
    EXPECT_EQ(mCache.GetTotal(), CSpriteCache::kLimit);
    for (CDIBSprite* s : held) EXPECT_NE(mCache.GetDataID(s), nullptr);

    // Two more, referenced: 30 MiB held.
    CDIBSprite* e = Big(fiveMiB);
    CDIBSprite* f = Big(fiveMiB);
    ASSERT_TRUE(mCache.Add(e));
    ASSERT_TRUE(mCache.Add(f));
    EXPECT_EQ(mCache.GetTotal(), 6 * fiveMiB);
    // Eviction starts only above the bound but then goes on until the total is under it: 30, 25,
    // 20, 15 MiB. At 20 it has not finished, so the third sprite goes too.
    mCache.Free(nullptr);
    // The oldest three unreferenced ones went, until the total was below 20 MiB.
    EXPECT_EQ(mCache.GetTotal(), 3 * fiveMiB);
    EXPECT_EQ(mCache.GetDataID(held[0]), nullptr);
    EXPECT_EQ(mCache.GetDataID(held[1]), nullptr);
    EXPECT_EQ(mCache.GetDataID(held[2]), nullptr);
    EXPECT_NE(mCache.GetDataID(held[3]), nullptr);
    EXPECT_NE(mCache.GetDataID(e), nullptr);
    EXPECT_NE(mCache.GetDataID(f), nullptr);
    // Freed places are not moved: the entries keep their order with holes.
    EXPECT_EQ(mCache.GetEntry(0).sprite, f);
    EXPECT_EQ(mCache.GetEntry(1).sprite, e);
    EXPECT_EQ(mCache.GetEntry(2).sprite, held[3]);
    EXPECT_EQ(mCache.GetEntry(3).sprite, nullptr);
}

// A sprite that claims a picture of `bytes` bytes without holding one: only
// its size reaches the cache's total.
class ClaimedSizeSprite : public CDIBSprite {
public:
    explicit ClaimedSizeSprite(int32_t bytes)
    {
        mSize = bytes;
        SetUniqueName();
    }
};

TEST_F(SpriteCacheTest, TotalPastTwoGiBIsCountedWhole)
{
    // Three pictures of 1.5 GiB: 4.5 GiB held, more than 32 bits count.
    const int32_t size = 0x60000000;
    std::vector<CDIBSprite*> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(new ClaimedSizeSprite(size));
        ASSERT_TRUE(mCache.Add(held.back()));
    }
    EXPECT_EQ(mCache.GetTotal(), 3 * int64_t(size));
    // Over the bound: letting one go deletes it, and the total stays exact.
    mCache.Free(held[0]);
    EXPECT_EQ(mCache.GetDataID(held[0]), nullptr);
    EXPECT_EQ(mCache.GetTotal(), 2 * int64_t(size));
    mCache.Free(held[1]);
    mCache.Free(held[2]);
    EXPECT_EQ(mCache.GetTotal(), 0);
}

TEST_F(SpriteCacheTest, KeysOfAtMost31Bytes)
{
    // The key counts the extension when the caller passes one, hence 27 letters and not 31.
    std::string k31(27, 'K');  // + ".MGD" = 31 bytes
    std::string k32(28, 'L');
    Put(k31);
    Put(k32);
    CDIBSprite* s = mCache.Read((k31 + ".MGD").c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(mCache.Read((k31 + ".MGD").c_str()), s);
    EXPECT_EQ(mCache.GetReferences(s), 2);
    EXPECT_EQ(mCache.Read((k32 + ".MGD").c_str()), nullptr);  // 32 bytes do not fit
    CDIBSprite runtime;
    runtime.SetKey(std::string(40, 'Z').c_str());
    EXPECT_FALSE(mCache.Add(&runtime));
}

TEST_F(SpriteCacheTest, AddRefusesDuplicatesAndAFullCache)
{
    CDIBSprite* p = mCache.Read("P");
    ASSERT_NE(p, nullptr);
    // A local sprite is fine here because Add must refuse it; an accepted one would leave the
    // cache pointing at a dead object after the test body.
    CDIBSprite dup;
    dup.Create(1, 1);
    dup.SetKey("P");
    EXPECT_FALSE(mCache.Add(&dup));
    // "P" already holds one entry, so the count starts at 1. The added sprites keep their
    // reference, so none of them can be evicted to make room.
    for (int i = 1; i < CSpriteCache::kEntryCount; ++i) {
        CDIBSprite* s = new CDIBSprite;
        s->Create(1, 1);
        s->SetUniqueName();
        ASSERT_TRUE(mCache.Add(s)) << i;
        EXPECT_EQ(mCache.GetEntry(0).runtime, 1);
    }
    CDIBSprite extra;
    extra.Create(1, 1);
    extra.SetUniqueName();
    EXPECT_FALSE(mCache.Add(&extra));
    EXPECT_EQ(mCache.Read("Q"), nullptr);  // a new name fails
    EXPECT_EQ(mCache.Read("P"), p);        // a held one still succeeds
    // Release empties the cache even though references are still held; p must not be used after
    // it.
    mCache.Release();
    EXPECT_EQ(mCache.GetTotal(), 0);
    EXPECT_EQ(mCache.GetEntry(0).sprite, nullptr);
}

// Pictures nobody references are kept under the bound; when they fill every
// entry, a new picture takes the place of the least recently used of them
// instead of failing.
TEST_F(SpriteCacheTest, FullCacheGivesTheLeastRecentUnreferencedPlaceToANewPicture)
{
    std::vector<CDIBSprite*> held;
    std::vector<std::string> keys;
    for (int i = 0; i < CSpriteCache::kEntryCount; ++i) {
        CDIBSprite* s = new CDIBSprite;
        ASSERT_TRUE(s->Create(1, 1));
        s->SetUniqueName();
        ASSERT_TRUE(mCache.Add(s));
        held.push_back(s);
        keys.push_back(s->GetKey());
    }
    // Two let go: the 10th made (older) and the 100th.
    mCache.Free(held[10]);
    mCache.Free(held[100]);
    auto holds = [&](const std::string& key) {
        for (int i = 0; i < CSpriteCache::kEntryCount; ++i)
            if (mCache.GetEntry(i).sprite && key == mCache.GetEntry(i).key) return true;
        return false;
    };
    ASSERT_TRUE(holds(keys[10]) && holds(keys[100]));

    CDIBSprite* p = mCache.Read("P");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(holds(keys[10]));
    EXPECT_TRUE(holds(keys[100]));
    EXPECT_EQ(mCache.GetEntry(0).sprite, p);
    EXPECT_EQ(mCache.GetReferences(p), 1);

    CDIBSprite* extra = new CDIBSprite;
    ASSERT_TRUE(extra->Create(1, 1));
    extra->SetUniqueName();
    ASSERT_TRUE(mCache.Add(extra));
    EXPECT_FALSE(holds(keys[100]));
    EXPECT_EQ(mCache.GetTotal(), 4 * 2 * 4 + 255 * 4);

    // Every picture referenced again: a new one fails, as before.
    EXPECT_EQ(mCache.Read("Q"), nullptr);
    EXPECT_EQ(mCache.Read("P"), p);
}

// A picture made at run time that nobody reads by name again goes as soon as
// its last reference does.
TEST_F(SpriteCacheTest, DiscardDeletesTheLastReference)
{
    CDIBSprite* s = new CDIBSprite;
    ASSERT_TRUE(s->Create(4, 4));
    s->SetUniqueName();
    ASSERT_TRUE(mCache.Add(s));
    const std::string key = s->GetKey();
    ASSERT_EQ(mCache.Read(key.c_str()), s);
    mCache.Discard(s);
    EXPECT_EQ(mCache.GetReferences(s), 1);
    EXPECT_EQ(mCache.GetTotal(), 64);
    mCache.Discard(s);
    EXPECT_EQ(mCache.GetEntry(0).sprite, nullptr);
    EXPECT_EQ(mCache.GetTotal(), 0);
    mCache.Discard(nullptr);  // nothing held: nothing happens
    EXPECT_EQ(mCache.GetTotal(), 0);
}

TEST_F(SpriteCacheTest, MovieNames)
{
    struct Case {
        const char* name;
        bool movie;
    } cases[] = {
        {"OPEN.MPG", true}, {"OPEN.mpg", true}, {"OPEN.MPGX", true}, {"DIR.X\\OPEN.Mpg", true},
        {"OPEN.MGD", false}, {"OPEN", false}, {"OPEN.MP", false}, {"MOV.MPG\\OPEN", false},
    };
    for (const Case& c : cases) EXPECT_EQ(CSpriteCache::IsMovieName(c.name), c.movie) << c.name;

    // Without a movie maker a movie name is unreadable; an MGD of the same stem still reads.
    EXPECT_EQ(mCache.Read("OPEN.MPG"), nullptr);
    EXPECT_NE(mCache.Read("OPEN"), nullptr);

    // With a maker the cache reads the movie it makes; one that cannot be read
    // is deleted and the name reads as missing.
    struct FakeMovie : CDIBMovieSprite {
        explicit FakeMovie(std::vector<std::string>* log) : mLog(log) {}
        ~FakeMovie() override { mLog->push_back("delete"); }
        bool Read(const char* name) override
        {
            mLog->push_back(std::string("read ") + name);
            return std::string(name) != "BAD.mpg" && Create(2, 2);
        }
        void Play(int32_t) override {}
        void Stop() override {}
        void Move(int32_t) override {}
        void ClearMoved() override {}
        void SetPause(bool) override {}
        bool IsPaused() const override { return false; }
        void SetRate(float) override {}
        float GetRate() const override { return 0.0f; }
        void ConvertFrame() override {}
        std::vector<std::string>* mLog;
    };
    struct Maker : CDIBMovieMaker {
        CDIBMovieSprite* MakeMovie() override { return new FakeMovie(&log); }
        std::vector<std::string> log;
    } maker;
    ASSERT_TRUE(mCache.Initialize(&mSource, &maker));
    EXPECT_EQ(mCache.Read("BAD.mpg"), nullptr);
    EXPECT_EQ(maker.log, (std::vector<std::string>{"read BAD.mpg", "delete"}));
    CDIBSprite* movie = mCache.Read("OPEN.mpg");
    ASSERT_NE(movie, nullptr);
    EXPECT_STREQ(movie->GetClassName(), "CDIBMovie");
    EXPECT_EQ(CDIBMovieSprite::From(movie), static_cast<CDIBMovieSprite*>(movie));
    EXPECT_EQ(mCache.GetTotal(), 4 * 2 * 4 + 2 * 2 * 4);
    mCache.Release();  // before the maker's log goes
}

}  // namespace

namespace {

TEST(MovieSpriteTest, MoviesAreToldByTheFirstNineLettersOfTheClassName)
{
    struct Named : CDIBSprite {
        explicit Named(const char* name) : mName(name) {}
        const char* GetClassName() const override { return mName; }
        const char* mName;
    };
    struct Case {
        const char* name;
        bool movie;
    } cases[] = {
        {"CDIBMovie", true}, {"cdibmovie", true}, {"CDIBMovieEx", true}, {"CDIBMovi", false},
        {"CDIBSprite", false}, {"", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        Named s(c.name);
        EXPECT_EQ(CDIBMovieSprite::IsMovieSprite(&s), c.movie) << (c.name ? c.name : "(null)");
        EXPECT_EQ(CDIBMovieSprite::From(&s), nullptr);  // a name alone makes no movie to call
    }
    EXPECT_FALSE(CDIBMovieSprite::IsMovieSprite(nullptr));
}

}  // namespace
