// What the moving-picture transitions (Rotate, Twist, Bound, Kacchin) share:
// no random draws, the last frame at once when the duration is not positive,
// and a defined picture from missing or odd-sized pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/Random.h"
#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "tests/graphics/OverlapQuadRig.h"

using namespace overlap_quad;

namespace {

class QuadInputTest : public OverlapQuadTest {};

const OVPARAM kRecords[] = {
    ModeRecord(OV_ROTATE, 1000, 0),   ModeRecord(OV_ROTATE, 1000, 1),    ModeRecord(OV_TWIST, 1000, 0),
    ModeRecord(OV_TWIST, 1000, 2),    BoundRecord(1000, 0, 2, 40, -30), BoundRecord(1000, 1, 1, 160, 120),
    BoundRecord(1000, 11, 3, -90, 60), ModeRecord(OV_KACCHIN, 1000, 0), ModeRecord(OV_KACCHIN, 1000, 1),
};

std::string Name(const OVPARAM& r) { return std::to_string(r.nEffect) + "/" + std::to_string(r.mode.nMode); }

// Scripts share the one generator: these effects draw nothing from it.
TEST_F(QuadInputTest, NoEffectDrawsFromTheRandomGenerator)
{
    keva::SeedRandom(0x2468ACEu);
    const uint32_t seed = keva::RandomState();
    for (const OVPARAM& r : kRecords) {
        CDIBOverlap ov;
        ASSERT_TRUE(ov.InitEffect(&from, &to, &r));
        EXPECT_EQ(keva::RandomState(), seed) << Name(r);
        ov.Move(30);
        EXPECT_EQ(keva::RandomState(), seed) << Name(r);
        ov.Draw(&target);
        AdvanceTo(ov, 1000, &target);
        ov.Move(30);
        EXPECT_EQ(ov.mbActive, 0) << Name(r);
        EXPECT_EQ(keva::RandomState(), seed) << Name(r);
    }
}

TEST_F(QuadInputTest, ADurationBelowOneDrawsTheLastFrameAndEndsOnTheFirstMove)
{
    for (const OVPARAM& r : kRecords) {
        CDIBOverlap run;
        DrawAt(run, r, 1000);
        const std::vector<uint32_t> last = keva_test::Pixels(target);
        for (int32_t d : {0, -5}) {
            OVPARAM shortRecord = r;
            shortRecord.mode.nTime = d;  // the duration leads every record of these effects
            CDIBOverlap ov;
            ShowFrom();
            ASSERT_TRUE(ov.InitEffect(&from, &to, &shortRecord));
            ov.Draw(&target);
            EXPECT_TRUE(keva_test::ImageEquals(target, last)) << Name(r) << " " << d;
            ov.Move(30);
            EXPECT_EQ(ov.mbActive, 0) << Name(r) << " " << d;
        }
    }
}

// Missing pictures, pictures without pixels, and FROM, TO and target of other
// sizes than the screen: nothing is read or written outside a picture (the
// sanitizer build watches), and each frame is the same when drawn again.
TEST_F(QuadInputTest, MissingOrOddSizedPicturesDrawADefinedPicture)
{
    CDIBImage empty, small, wide, tiny;
    ASSERT_TRUE(small.Create(100, 80));
    ASSERT_TRUE(wide.Create(1200, 90));
    ASSERT_TRUE(tiny.Create(320, 240));
    Fill(small, Gradient);
    Fill(wide, Checker);
    struct Case {
        CDIBImage* from;
        CDIBImage* to;
        CDIBImage* target;
    };
    const Case cases[] = {
        {nullptr, &to, &target}, {&from, nullptr, &target}, {&empty, &empty, &target}, {&from, &to, &empty},
        {&small, &wide, &target}, {&wide, &small, &target}, {&from, &to, &tiny}, {&small, &small, &tiny},
    };
    for (const OVPARAM& r : kRecords) {
        for (size_t c = 0; c < std::size(cases); ++c) {
            const Case& k = cases[c];
            CDIBOverlap ov;
            ov.InitEffect(k.from, k.to, &r);
            for (int32_t t : {0, 150, 420, 500, 999, 1000}) {
                AdvanceTo(ov, t);
                if (k.target->IsEmpty()) {
                    ov.Draw(k.target);
                    continue;
                }
                k.target->FillFull(0xFF102030u);
                ov.Draw(k.target);
                const std::vector<uint32_t> once = keva_test::Pixels(*k.target);
                k.target->FillFull(0xFF102030u);
                ov.Draw(k.target);
                EXPECT_TRUE(keva_test::ImageEquals(*k.target, once)) << Name(r) << " case " << c << " at " << t;
            }
        }
    }
}

}  // namespace
