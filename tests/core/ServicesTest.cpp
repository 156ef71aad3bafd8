// The services in force: the stand-in without an owner, installing and
// withdrawing.
#include <gtest/gtest.h>

#include "core/GameConst.h"
#include "core/Services.h"
#include "tests/support/TestServices.h"

namespace {

TEST(Services, WithoutAnOwnerTheStandInHasNothingAndDoesNothing)
{
    Services& s = GetServices();
    // Runs from -1 up to and including kDataSourceCount, so an index just outside either end must
    // also give null.
    for (int source = -1; source <= game::kDataSourceCount; ++source) EXPECT_EQ(s.GetFileJoin(source), nullptr);
    EXPECT_EQ(s.GetSaveData(), nullptr);
    EXPECT_EQ(s.GetSpriteCache(), nullptr);
    EXPECT_EQ(s.GetDirtyRgn(), nullptr);
    EXPECT_EQ(s.GetInput(), nullptr);
    EXPECT_EQ(s.GetSEBuffer(), nullptr);
    EXPECT_EQ(s.GetBGMBuffer(), nullptr);
    EXPECT_EQ(s.GetVoiceBuffer(), nullptr);
    EXPECT_EQ(s.GetVideoPlayer(), nullptr);
    EXPECT_FALSE(s.IsScreenChanging());
    EXPECT_FALSE(s.IsFullScreen());
    EXPECT_FALSE(s.IsNoneEffect());
    EXPECT_EQ(s.FindDebugExport("ZRDRelease"), nullptr);
    EXPECT_TRUE(s.SetCursorList(0, 3));
    s.ErrorRead("CDIBOverlap", "RULE");  // no box, no crash
    s.PostQuit();
}

TEST(Services, TheLastInstalledIsInForceUntilItWithdraws)
{
    Services* standIn = &GetServices();
    {
        keva_test::TestServices first;
        EXPECT_EQ(&GetServices(), &first);
        {
            // Constructing a TestServices installs it and its destructor withdraws it, so the
            // scopes in this test set the order of events.
            keva_test::TestServices second;
            EXPECT_EQ(&GetServices(), &second);
            EXPECT_FALSE(IsServicesInstalled(&first));
        }
        // The second withdrew: nobody is in force, not even the first.
        EXPECT_EQ(&GetServices(), standIn);
        InstallServices(&first);
        EXPECT_TRUE(IsServicesInstalled(&first));
    }
    EXPECT_EQ(&GetServices(), standIn);
    EXPECT_FALSE(IsServicesInstalled(nullptr));
}

}  // namespace
