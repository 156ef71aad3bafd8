// A button's caption sprite lives in the sprite cache only while the button
// holds it: screens that make captions again on every page change never fill
// the cache.
#include <gtest/gtest.h>

#include "tests/framework/CtrlFixture.h"

namespace {

using keva_test::CtrlFixture;

class ButtonCaptionLifetimeTest : public CtrlFixture {
protected:
    int CachedPictures() const
    {
        int n = 0;
        for (int i = 0; i < CSpriteCache::kEntryCount; ++i) n += cache.GetEntry(i).sprite ? 1 : 0;
        return n;
    }
};

TEST_F(ButtonCaptionLifetimeTest, CaptionsMadeAgainAndAgainHoldOneEntry)
{
    CDIBButtonCtrl* b = AddButton(0, 100, 100);
    ASSERT_TRUE(b);
    const int before = CachedPictures();  // the parts sprite
    // Far more page changes than the cache has entries.
    for (int i = 0; i < 3 * CSpriteCache::kEntryCount; ++i) {
        ASSERT_TRUE(b->InitCaption()) << i;
        ASSERT_EQ(CachedPictures(), before + 1) << i;
    }
    const std::string key = cache.GetDataID(b->GetCaptionSprite());
    screen->DeleteControl(0);
    EXPECT_EQ(CachedPictures(), before);
    for (int i = 0; i < CSpriteCache::kEntryCount; ++i)
        EXPECT_FALSE(cache.GetEntry(i).sprite && key == cache.GetEntry(i).key);
}

}  // namespace
