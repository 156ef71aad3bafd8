// The one way tests select fakes: a scope installs them and puts the real back
// ends back.
#include <gtest/gtest.h>

#include <string>

#include "platform/Backends.h"
#include "platform/Registry.h"
#include "tests/support/TestEnv.h"

namespace {

using namespace platform;

TEST(FakeScope, InstallsItsFakesAndPutsTheRealBackEndsBack)
{
    FakeClock clock(0x12345678u);
    FakeMessageBox boxes;
    FakeInputState keys;
    keys.Press(13);
    const std::string file = keva_test::MakeTempDir("fakescope") + "/registry.ini";
    keva_test::WriteFileBytes(file, "[K]\nV=x\n");
    const Registry registry("fakescope-vendor");
    const std::string realFile = registry.FilePath();
    {
        FakeScope fakes;
        fakes.Use(clock).Use(boxes).Use(keys).UseRegistryFile(file);
        EXPECT_EQ(NowMs(), 0x12345678u);
        ShowMessageBox("a", "b", BoxIcon::kError, BoxButtons::kOk);
        EXPECT_EQ(boxes.shown.size(), 1u);
        EXPECT_TRUE(GetInputState().KeyDown(13));
        EXPECT_EQ(registry.FilePath(), file);
        fakes.Restore();
        fakes.Restore();  // a second time: nothing more
        EXPECT_NE(&GetInputState(), static_cast<InputState*>(&keys));
        EXPECT_EQ(registry.FilePath(), realFile);
        fakes.Use(clock);  // the scope's end restores this one too
    }
    EXPECT_NE(NowMs(), 0x12345678u);
    ShowMessageBox("c", "d", BoxIcon::kError, BoxButtons::kOk);  // the real box (stderr headless)
    EXPECT_EQ(boxes.shown.size(), 1u);
}

TEST(FakeScope, RestoresOnlyWhatItReplaced)
{
    FakeClock outerClock(100);
    FakeDisplay display;
    FakeScope outer;
    outer.Use(outerClock);
    {
        FakeScope inner;
        inner.Use(display);
        EXPECT_EQ(&GetDisplay(), static_cast<Display*>(&display));
    }
    EXPECT_NE(&GetDisplay(), static_cast<Display*>(&display));
    EXPECT_EQ(NowMs(), 100u);  // the outer scope's clock stays
}

}  // namespace
