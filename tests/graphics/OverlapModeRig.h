#pragma once
// Shared by the tests of the transitions with a duration and a mode (Glass,
// RotDoor; the record and the clock also by the moving-picture ones): their
// record, the clock run in frames, frames shot into a row, and the FROM, TO
// and target pictures, on a forced pixel path or the processor's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>

#include "graphics/CDIBImage.h"
#include "graphics/CDIBOverlap.h"
#include "graphics/OVPARAM.h"
#include "tests/graphics/EffectImageRef.h"

namespace overlap_test {

constexpr int W = 800;
constexpr int H = 600;
constexpr uint32_t kMarker = 0xFF00FF00u;  // what the target held before

inline OVPARAM ModeRecord(int32_t effect, int32_t time, int32_t mode)
{
    OVPARAM p;
    p.Clear();
    p.nEffect = effect;
    p.mode.nTime = time;
    p.mode.nMode = mode;
    return p;
}

// Runs Move until the clock reads t (30 ms frames, the last one shorter);
// with a target, draws into it after every Move, as the owner's frames do.
inline void AdvanceTo(CDIBOverlap& ov, int32_t t, CDIBImage* drawEachFrame = nullptr)
{
    while (ov.mnTime < t) {
        ov.Move(std::min(30, t - ov.mnTime));
        if (drawEachFrame) ov.Draw(drawEachFrame);
    }
}

// Draws the frame at each time into `target` and adds it to the row.
inline void Shoot(CDIBOverlap& ov, CDIBImage& target, effect_test::FrameRow& row, std::initializer_list<int32_t> times)
{
    for (int32_t t : times) {
        AdvanceTo(ov, t);
        ov.Draw(&target);
        row.Add(target);
    }
}

// FROM a checkerboard of 40-pixel squares, TO a gradient, the target the
// marker colour, all 800 x 600.
struct Pictures {
    CDIBImage from, to, target;

    void Make()
    {
        ASSERT_TRUE(from.Create(W, H));
        ASSERT_TRUE(to.Create(W, H));
        ASSERT_TRUE(target.Create(W, H));
        effect_test::Checkerboard(from, 40);
        effect_test::Gradient(to);
        target.FillFull(kMarker);
    }
    // Starts `effect` from the record; the test stops when it does not start.
    void Start(CDIBOverlap& ov, int32_t effect, int32_t mode, int32_t time = 1000)
    {
        OVPARAM p = ModeRecord(effect, time, mode);
        ASSERT_TRUE(ov.InitEffect(&from, &to, &p));
    }
    // Draws the frame at each time into the target and adds it to the row.
    void Shoot(CDIBOverlap& ov, effect_test::FrameRow& row, std::initializer_list<int32_t> times)
    {
        overlap_test::Shoot(ov, target, row, times);
    }
};

// The pictures with the pixel path the processor takes (restored after).
class OnProcessorPath : public ::testing::Test, protected Pictures {
protected:
    void SetUp() override { Make(); }
    void TearDown() override { SetPixelPath(PixelPath::Auto); }
};

// The pictures on each forced path (EFFECT_PATHS).
class OnEachPath : public effect_test::OnPath, protected Pictures {
protected:
    void SetUp() override
    {
        OnPath::SetUp();
        Make();
    }
};

}  // namespace overlap_test
