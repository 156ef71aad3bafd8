/*
 * Drives the trace ring through TraceInit, Trace and TraceDump and compares the log file with the
 * expected text. The ring is shared by the whole process, so what one test leaves behind reaches
 * the next. A dump also switches recording off, which is why each test that starts the ring ends
 * with one and the next TraceInit can succeed.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Trace.h"
#include "tests/support/TestEnv.h"

namespace {

std::string Dump(const std::string& dir)
{
    TraceDump((dir + "/").c_str());
    return keva_test::ReadFileBytes(dir + "/ZRLog.txt");
}

const std::string kHead = "\x81\x79\x8E\xC0\x8D\x73\x83\x8D\x83\x4F\x81\x7A\nOld\n";

TEST(TraceRing, NothingIsRecordedOrWrittenBeforeInit)
{
    std::string dir = keva_test::MakeTempDir("trace");
    Trace("Early::Call");
    TraceDump((dir + "/").c_str());
    EXPECT_EQ(keva_test::ReadFileBytes(dir + "/ZRLog.txt"), "");
}

TEST(TraceRing, FewCallsAreListedInOrderFromOne)
{
    std::string dir = keva_test::MakeTempDir("trace");
    ASSERT_TRUE(TraceInit());
    Trace("CMainWindow::OnIdle");
    Trace("CRootFlow::Move");
    EXPECT_EQ(Dump(dir), kHead + "0001:CMainWindow::OnIdle\n0002:CRootFlow::Move\nNew\n");
}

TEST(TraceRing, FullRingKeepsTheLast256OldestFirst)
{
    std::string dir = keva_test::MakeTempDir("trace");
    ASSERT_TRUE(TraceInit());
    for (int i = 0; i < 300; ++i) Trace(("F" + std::to_string(i)).c_str());
    std::string log = Dump(dir);
    // 300 calls into 256 places lose the first 44, F0 to F43. Numbering follows position in the
    // dump, so F44 becomes 0001 and F299 becomes 0256.
    EXPECT_EQ(log.find("0001:F44\n"), kHead.size());
    EXPECT_NE(log.find("0256:F299\nNew\n"), std::string::npos);
    EXPECT_EQ(log.find("0257:"), std::string::npos);
}

TEST(TraceRing, SecondInitKeepsTheRingAndDumpSwitchesOff)
{
    std::string dir = keva_test::MakeTempDir("trace");
    ASSERT_TRUE(TraceInit());
    Trace("A::B");
    EXPECT_FALSE(TraceInit());
    // Even with a null folder the dump ends recording and empties the ring: A::B is gone, C::D is
    // ignored, and E::F starts again at 0001.
    TraceDump(nullptr);
    Trace("C::D");
    ASSERT_TRUE(TraceInit());
    Trace("E::F");
    EXPECT_EQ(Dump(dir), kHead + "0001:E::F\nNew\n");
}

}  // namespace
