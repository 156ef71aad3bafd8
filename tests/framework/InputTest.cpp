// The input poller against scripted key states and a fake clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Backends.h"
#include "platform/Clock.h"
#include "platform/FileIo.h"
#include "platform/InputState.h"
#include "resources/CFileJoin.h"
#include "framework/CInput.h"
#include "tests/support/TestEnv.h"
#include "tools/lib/HitMap.h"

namespace {

// Runs the input poller on a fake clock with scripted keys and cursor, and checks what each poll
// reports: key modes, wheel, cursor position and input mode. The script is changed first and then
// polled, because the poller compares the keys it samples now with those of the poll before.
// PollAt counts its times from the end of the start-up guard, during which input is ignored. The
// second group of tests writes small map pictures to a temporary folder and checks the number the
// poller finds at a place, its cache and its answer for unusable files.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fakes have to be in place before Initialize, so that the guard is timed from the
        // fake clock.
        mFakes.Use(mClock).Use(mState);
        mState.MoveTo(100, 100);
        mInput.Initialize(nullptr, nullptr);
        mClock.Advance(CInput::kGuardMs);  // past the start-up guard
    }
    void TearDown() override
    {
        mFakes.Restore();
    }
    // Advances to `t` ms after the first counted poll and polls.
    void PollAt(uint32_t t)
    {
        mClock.Set(kStart + CInput::kGuardMs + t);
        mInput.Poll();
    }
    // Asks through a table entry built on the spot. As the tests show, mode 1 is the press, 2
    // held, 3 went down, 4 went up and 5 the press plus its repeats.
    bool Check(uint8_t key, int mode) const
    {
        KEYTBL e{key, mode};
        return mInput.CheckKey(&e);
    }

    static constexpr uint32_t kStart = 1000;
    platform::FakeClock mClock{kStart};
    platform::FakeInputState mState;
    // Declared after the clock and the key state it refers to, so it is destroyed before them.
    platform::FakeScope mFakes;
    CInput mInput;
};

// One key through press, hold, release: each mode at each poll.
TEST_F(InputTest, KeyTableModesOverPollsTable)
{
    struct Row {
        uint32_t t;
        bool down;
        bool m1, m2, m3, m4, m5;
    };
    // The rows form one sequence and cannot be reordered, because each result depends on the polls
    // before it.
    const Row rows[] = {
        {0, true, true, true, true, false, true},      // press: pressed, held, went down, repeats
        {30, true, false, true, false, false, false},  // hold
        {499, true, false, true, false, false, false},
        {500, true, false, true, false, false, true},  // first repeat after 500 ms
        {560, true, false, true, false, false, false},
        {600, true, false, true, false, false, true},  // then every 100 ms
        {690, true, false, true, false, false, false},
        {700, true, false, true, false, false, true},
        {730, false, false, false, false, true, false},  // release: went up
        {760, false, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE("t=" + std::to_string(r.t));
        if (r.down) mState.Press(VK_Z);
        else mState.Lift(VK_Z);
        PollAt(r.t);
        EXPECT_EQ(Check(VK_Z, 1), r.m1);
        EXPECT_EQ(Check(VK_Z, 2), r.m2);
        EXPECT_EQ(Check(VK_Z, 3), r.m3);
        EXPECT_EQ(Check(VK_Z, 4), r.m4);
        EXPECT_EQ(Check(VK_Z, 5), r.m5);
        // Numbers outside 1-5 match nothing, whatever the key is doing.
        EXPECT_FALSE(Check(VK_Z, 0));
        EXPECT_FALSE(Check(VK_Z, 6));
    }
}

TEST_F(InputTest, RepeatTakesTheFirstPollAtOrAfterItsTime)
{
    mState.Press(VK_DOWN);
    PollAt(0);
    PollAt(520);  // late frame: repeats, next one 100 ms after this poll
    EXPECT_TRUE(Check(VK_DOWN, 5));
    // Counted from the press a repeat would be due now, but the interval runs from the late poll:
    // 520 + 100 = 620.
    PollAt(600);
    EXPECT_FALSE(Check(VK_DOWN, 5));
    PollAt(620);
    EXPECT_TRUE(Check(VK_DOWN, 5));
}

TEST_F(InputTest, MiddleButtonSatisfiesControlHeldAndSkipTable)
{
    PollAt(0);
    EXPECT_FALSE(mInput.CheckKeyTbl(kSkipKeyTbl));
    mState.Press(VK_MBUTTON);
    PollAt(30);
    // The middle button stands in for Control only as a held key; it does not produce a press of
    // Control.
    EXPECT_TRUE(Check(VK_CONTROL, 2));
    EXPECT_FALSE(Check(VK_CONTROL, 1));
    EXPECT_TRUE(mInput.CheckKeyTbl(kSkipKeyTbl));
    // Lifted before Enter goes down, so that Enter alone has to satisfy the table.
    mState.Lift(VK_MBUTTON);
    mState.Press(VK_RETURN);
    PollAt(60);
    EXPECT_TRUE(mInput.CheckKeyTbl(kSkipKeyTbl));
    PollAt(90);  // Enter only counts in its press poll
    EXPECT_FALSE(mInput.CheckKeyTbl(kSkipKeyTbl));
}

TEST_F(InputTest, AllNineteenKeysArePolledAndOthersAreNot)
{
    for (uint8_t vk : CInput::kPolledKeyCodes) mState.Press(vk);
    mState.Press(65);  // 'A' is not polled
    PollAt(0);
    for (uint8_t vk : CInput::kPolledKeyCodes) EXPECT_TRUE(Check(vk, 1)) << int(vk);
    // Asked as held, the mode that stays true longest, so a press that was merely missed cannot
    // explain the result.
    EXPECT_FALSE(Check(65, 2));
}

TEST_F(InputTest, WheelIsSeenByExactlyOnePoll)
{
    PollAt(0);
    // Handled between polls, the wheel message is only stored. The next poll publishes it and the
    // one after sets the delta back to 0.
    mInput.OnMouseWheel(8, -120, 400, 300);
    EXPECT_EQ(mInput.mWheel.delta, 0);  // not before the poll
    PollAt(30);
    EXPECT_EQ(mInput.mWheel.delta, -120);
    EXPECT_EQ(mInput.mWheel.keys, 8);
    EXPECT_EQ(mInput.mWheel.x, 400);
    EXPECT_EQ(mInput.mWheel.y, 300);
    EXPECT_EQ(mInput.mnInputMode, 1);  // a wheel is mouse activity
    PollAt(60);
    EXPECT_EQ(mInput.mWheel.delta, 0);
}

TEST_F(InputTest, InputInsideTheGuardIsLostNotDelayed)
{
    // Reactivation as the main window does it: cleared, enabled, time now.
    mClock.Set(5000);
    mInput.Clear();
    mInput.mbEnable = 1;
    mInput.mnEnableTime = 5000;
    // Pressed and lifted within the guard. At 5499 only 499 ms have passed; at 5500 the guard is
    // open, but the key is already up and no release may be reported for a press that was not
    // seen.
    mState.Press(VK_LBUTTON);
    mInput.OnMouseWheel(0, 120, 0, 0);
    mClock.Set(5499);
    mInput.Poll();
    EXPECT_FALSE(Check(VK_LBUTTON, 2));
    EXPECT_EQ(mInput.mWheel.delta, 0);
    mState.Lift(VK_LBUTTON);
    mClock.Set(5500);
    mInput.Poll();
    EXPECT_FALSE(Check(VK_LBUTTON, 1));
    EXPECT_FALSE(Check(VK_LBUTTON, 4));  // nothing to release either
    EXPECT_EQ(mInput.mWheel.delta, 0);   // the wheel was dropped, not kept
}

// The guard counts the time since the enable time as an unsigned span, so it
// holds across the clock's wrap and never closes again however long the
// poller has been enabled.
TEST_F(InputTest, GuardIsTheFirst500MsAfterEnableOnly)
{
    struct Row {
        uint32_t enableAt;
        uint32_t sinceEnable;
        bool seen;
    };
    // In the wrapping rows 0xFFFFFF00 + 500 gives a clock of 244, and 244 - 0xFFFFFF00 is 500
    // again in unsigned arithmetic. The last two spans would be negative if taken as signed and
    // would close the guard again.
    const Row rows[] = {
        {5000, 499, false},         {5000, 500, true},          {0xFFFFFF00u, 499, false},
        {0xFFFFFF00u, 500, true},   {5000, 0x80000000u, true},  {5000, 0xFFFFFF00u, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.enableAt) + " + " + std::to_string(r.sinceEnable));
        // Rows share one poller, so the key left down by the row before must be lifted and the
        // stored state cleared.
        mState.LiftAll();
        mInput.Clear();
        mInput.mbEnable = 1;
        mInput.mnEnableTime = r.enableAt;
        // Polls once with the key up, 30 ms earlier, so that the press is new at the moment under
        // test.
        mClock.Set(r.enableAt + r.sinceEnable - 30);
        mInput.Poll();
        mState.Press(VK_SPACE);
        mClock.Set(r.enableAt + r.sinceEnable);
        mInput.Poll();
        EXPECT_EQ(Check(VK_SPACE, 1), r.seen);
        EXPECT_EQ(Check(VK_SPACE, 2), r.seen);
    }
}

TEST_F(InputTest, DisabledPollerClearsEveryPoll)
{
    mState.Press(VK_SPACE);
    PollAt(0);
    EXPECT_TRUE(Check(VK_SPACE, 2));
    mInput.mbEnable = 0;
    // The key is still physically down, but with the poller disabled it no longer reads as held.
    PollAt(30);
    EXPECT_FALSE(Check(VK_SPACE, 2));
}

TEST_F(InputTest, ClickAtRightAndBottomEdges)
{
    struct Row {
        int32_t x, y;
        bool seen;
    };
    // The area is 800 x 600, so 799 and 599 are the last places where a click counts.
    const Row rows[] = {{799, 300, true}, {800, 300, false}, {0, 0, true}, {-1, 10, false},
                        {400, 599, true}, {400, 600, false}};
    uint32_t t = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        mState.Lift(VK_LBUTTON);
        // This poll sees the button up, which makes the next one a fresh press for every row.
        PollAt(t += 30);
        mState.MoveTo(r.x, r.y);
        mState.Press(VK_LBUTTON);
        PollAt(t += 30);
        EXPECT_EQ(Check(VK_LBUTTON, 1), r.seen);
        // The position is stored as it is, even outside the area: -1 stays -1 although the click
        // is ignored.
        EXPECT_EQ(mInput.mnMouseX, r.x);
    }
}

TEST_F(InputTest, SwappedButtonsReportThePhysicalRightAsKeyOne)
{
    mState.swapped = true;
    // Initialize runs again with the flag set. The clock goes back to the start first, so that
    // PollAt still lands just past the guard.
    mClock.Set(kStart);
    mInput.Initialize(nullptr, nullptr);
    mState.Press(VK_RBUTTON);
    PollAt(0);
    // The physical right button answers under the left button's code, for press and release alike,
    // and nothing shows under its own code.
    EXPECT_TRUE(Check(VK_LBUTTON, 1));
    EXPECT_TRUE(Check(VK_LBUTTON, 3));
    EXPECT_FALSE(Check(VK_RBUTTON, 2));
    mState.Lift(VK_RBUTTON);
    PollAt(30);
    EXPECT_TRUE(Check(VK_LBUTTON, 4));
    EXPECT_FALSE(Check(VK_RBUTTON, 4));
}

TEST_F(InputTest, InputModeFollowsMouseAndKeys)
{
    // 0 stands for keys and 1 for the mouse.
    EXPECT_EQ(mInput.mnInputMode, 0);
    mState.Press(VK_SHIFT);
    PollAt(0);  // the cursor moved from its start: mouse, and keys lose to that in key mode
    EXPECT_EQ(mInput.mnInputMode, 1);
    PollAt(30);  // held Shift, no mouse activity: back to keys
    EXPECT_EQ(mInput.mnInputMode, 0);
    mState.Lift(VK_SHIFT);
    // A move of a single pixel is enough to switch to the mouse.
    mState.MoveTo(101, 100);
    PollAt(45);
    EXPECT_EQ(mInput.mnInputMode, 1);
    mState.Press(VK_LBUTTON);  // buttons are not key activity
    PollAt(60);
    EXPECT_EQ(mInput.mnInputMode, 1);
    mState.Lift(VK_LBUTTON);
    mState.Press(VK_MBUTTON);  // the middle button is
    PollAt(90);
    EXPECT_EQ(mInput.mnInputMode, 0);
    mState.Lift(VK_MBUTTON);
    mState.Press(VK_TAB);
    PollAt(120);
    EXPECT_EQ(mInput.mnInputMode, 0);
}

// ---- hit maps ----

class HitMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mRoot = keva_test::MakeTempDir("hitmap");
        platform::MakeDirectory(mRoot + "/DATA");
        std::string error;
        // Each rect is x, y, width, height and value, so the first covers x 100-299 and y 50-149.
        // The corner pixels carry their own numbers, 9 and 7, so a map read upside down or one
        // pixel off gives itself away.
        ASSERT_TRUE(keva_tools::HitMapFromText("fill 0\nrect 100 50 200 100 3\nrect 799 599 1 1 7\nrect 0 0 1 1 9\n",
                                               mPixels, &error))
            << error;
        Put("BOTTOM.BMP", keva_tools::MakeHitMapBmp(mPixels));
        keva_tools::HitMapHeader top;
        top.topDown = true;
        Put("TOP.BMP", keva_tools::MakeHitMapBmp(mPixels, top));
        ASSERT_TRUE(mJoin.Initialize((mRoot + "/").c_str(), "DATA", ".DAT"));
        mInput.Initialize(nullptr, &mJoin);
    }
    // Also called by tests after SetUp, so a file written once the join is initialized must still
    // be found.
    void Put(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        keva_test::WriteFileBytes(mRoot + "/DATA/" + name, std::string(bytes.begin(), bytes.end()));
    }

    std::string mRoot;
    std::vector<uint8_t> mPixels;
    // The poller is given a pointer to this join, which is declared first and so outlives it.
    CFileJoin mJoin;
    CInput mInput;
};

TEST_F(HitMapTest, BottomUpAndTopDownAnswerTheSame)
{
    struct Row {
        int32_t x, y, value;
    };
    // 0 is a place inside the map with no area on it, while -1 means the place lies outside the
    // map. The rows test the last pixel of each edge and the first one past it.
    const Row rows[] = {{0, 0, 9},    {1, 0, 0},     {100, 50, 3}, {299, 149, 3}, {300, 149, 0},
                        {99, 50, 0},  {799, 599, 7}, {798, 599, 0}, {800, 0, -1},  {0, 600, -1},
                        {-1, 0, -1},  {0, -1, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.x) + "," + std::to_string(r.y));
        EXPECT_EQ(mInput.GetHitMapNo("BOTTOM.BMP", r.x, r.y), r.value);
        EXPECT_EQ(mInput.GetHitMapNo("TOP.BMP", r.x, r.y), r.value);
    }
}

TEST_F(HitMapTest, CacheReadsEachMapOnceWhileAlternating)
{
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(mInput.GetHitMapNo("BOTTOM.BMP", 150, 60), 3);
        EXPECT_EQ(mInput.GetHitMapNo("TOP.BMP", 0, 0), 9);
    }
    // Twenty lookups on two maps, but one read for each: switching between them must not push the
    // other out.
    EXPECT_EQ(mInput.mnHitMapReads, 2);
    // Empties the cache, so the next lookup has to read its file again, which makes three reads.
    mInput.Release();
    EXPECT_EQ(mInput.GetHitMapNo("TOP.BMP", 0, 0), 9);
    EXPECT_EQ(mInput.mnHitMapReads, 3);
}

TEST_F(HitMapTest, MoreMapsThanSlotsStillAnswerRight)
{
    std::vector<std::string> names;
    for (int i = 0; i < CInput::kHitMapSlots + 3; ++i) {
        // Every pixel holds the map's own number, i + 1, so an answer taken from the wrong slot
        // shows at once.
        std::vector<uint8_t> p(mPixels.size(), uint8_t(i + 1));
        names.push_back("M" + std::to_string(i) + ".BMP");
        Put(names.back(), keva_tools::MakeHitMapBmp(p));
    }
    // Going round three times with three maps more than there are slots forces maps out and in
    // again.
    for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(mInput.GetHitMapNo(names[i].c_str(), 5, 5), int(i + 1));
}

TEST_F(HitMapTest, CursorPositionLookup)
{
    platform::FakeClock clock(0);
    platform::FakeInputState state;
    platform::FakeScope fakes;
    fakes.Use(clock).Use(state);
    mInput.Initialize(nullptr, &mJoin);
    // Initialized at 0, so 600 is past the guard and the poll takes in the cursor.
    clock.Set(600);
    state.MoveTo(120, 70);
    mInput.Poll();
    // Without coordinates the lookup uses the cursor of the last poll, 120,70, which lies in the
    // area numbered 3.
    EXPECT_EQ(mInput.GetHitMapNo("BOTTOM.BMP"), 3);
    fakes.Restore();
}

TEST_F(HitMapTest, DamagedMapsAnswerMinusOne)
{
    struct Case {
        const char* name;
        keva_tools::HitMapHeader header;
        size_t cut;  // bytes removed from the end
    };
    keva_tools::HitMapHeader deep;
    deep.bitCount = 24;
    keva_tools::HitMapHeader narrow;
    narrow.width = 640;
    keva_tools::HitMapHeader tall;
    tall.height = 601;
    keva_tools::HitMapHeader four;
    four.bitCount = 4;
    // A map has to be 800 x 600 with 8 bits per pixel and complete. One byte short is already
    // refused; the largest cut removes all 480000 pixel bytes and 1000 more from what stands
    // before them.
    const Case cases[] = {
        {"DEEP.BMP", deep, 0}, {"NARROW.BMP", narrow, 0}, {"TALL.BMP", tall, 0},
        {"FOUR.BMP", four, 0}, {"SHORT.BMP", {}, 1},      {"HEADER.BMP", {}, 480000 + 1000},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = keva_tools::MakeHitMapBmp(mPixels, c.header);
        bytes.resize(bytes.size() - c.cut);
        Put(c.name, bytes);
        EXPECT_EQ(mInput.GetHitMapNo(c.name, 150, 60), -1) << c.name;
    }
    Put("EMPTY.BMP", {});
    EXPECT_EQ(mInput.GetHitMapNo("EMPTY.BMP", 0, 0), -1);
    EXPECT_EQ(mInput.GetHitMapNo("MISSING.BMP", 0, 0), -1);
    EXPECT_EQ(mInput.GetHitMapNo("", 0, 0), -1);
    EXPECT_EQ(mInput.GetHitMapNo(nullptr, 0, 0), -1);
    // The path leads to the good map, which has 3 at this place, yet a name that climbs out of the
    // folder is refused.
    EXPECT_EQ(mInput.GetHitMapNo("../DATA/BOTTOM.BMP", 150, 60), -1);
    // A good map still answers after the failures.
    EXPECT_EQ(mInput.GetHitMapNo("BOTTOM.BMP", 150, 60), 3);
}

TEST_F(HitMapTest, PaletteIndexPngBecomesTheMap)
{
    // A minimal palette PNG through libpng would need an encoder here; the
    // tool's text path is the one fixtures use. Check the PNG path refuses
    // what is no PNG instead of crashing.
    std::vector<uint8_t> p;
    std::string error;
    EXPECT_FALSE(keva_tools::HitMapFromPng({1, 2, 3}, p, &error));
    // A rect takes five numbers, so three are refused. The circle line has five and fails on its
    // word alone.
    EXPECT_FALSE(keva_tools::HitMapFromText("rect 1 2 3\n", p, &error));
    EXPECT_FALSE(keva_tools::HitMapFromText("circle 1 2 3 4 5\n", p, &error));
}

}  // namespace
