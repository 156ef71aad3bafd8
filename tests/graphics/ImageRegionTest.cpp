// The shared region type: union, difference, intersection and the exported rectangles.
#include <gtest/gtest.h>

#include <random>

#include "graphics/CDIBRegion.h"

namespace {

// Right and bottom are exclusive, so touching rectangles don't share a pixel. This lookup uses the
// exported rectangles alone and so checks them independently of Contains.
bool Covered(const std::vector<DIBRECT>& rects, int x, int y) {
    for (const DIBRECT& r : rects)
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
    return false;
}

}  // namespace

TEST(ImageRegion, UnionOfOverlappingRectanglesExportsDisjointBands) {
    CDIBRegion rgn;
    rgn.AddRect(0, 0, 10, 10);
    rgn.AddRect(5, 5, 15, 15);
    // The export is cut into horizontal bands wherever the set of covered columns changes, here at
    // y = 5 and y = 10, and runs from top to bottom.
    const std::vector<DIBRECT> expected = {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}};
    EXPECT_EQ(rgn.GetRects(), expected);
    EXPECT_EQ(rgn.GetArea(), 100 + 100 - 25);
    EXPECT_EQ(rgn.GetBox(), (DIBRECT{0, 0, 15, 15}));
}

TEST(ImageRegion, TouchingRectanglesMerge) {
    CDIBRegion rgn;
    rgn.AddRect(0, 0, 5, 5);
    rgn.AddRect(5, 0, 10, 5);
    rgn.AddRect(0, 5, 10, 8);
    EXPECT_EQ(rgn.GetRects(), (std::vector<DIBRECT>{{0, 0, 10, 8}}));
}

TEST(ImageRegion, DifferenceCutsAHole) {
    CDIBRegion rgn;
    rgn.AddRect(0, 0, 10, 10);
    rgn.SubtractRect(DIBRECT{3, 3, 6, 6});
    // The hole leaves a band above (30 pixels), a left and a right piece (9 and 12) and a band
    // below (40), which add up to 91.
    EXPECT_EQ(rgn.GetRectCount(), 4);
    EXPECT_EQ(rgn.GetArea(), 91);
    EXPECT_FALSE(rgn.Contains(4, 4));
    EXPECT_TRUE(rgn.Contains(2, 4));
    rgn.SubtractRect(DIBRECT{-5, -5, 20, 20});
    EXPECT_TRUE(rgn.IsEmpty());
}

TEST(ImageRegion, EmptyRectanglesChangeNothing) {
    CDIBRegion rgn;
    // Zero width and reversed edges both count as empty, and must not stretch the bounding box
    // either.
    rgn.AddRect(5, 5, 5, 9);
    rgn.AddRect(9, 9, 3, 3);
    EXPECT_TRUE(rgn.IsEmpty());
    EXPECT_EQ(rgn.GetBox(), (DIBRECT{0, 0, 0, 0}));
}

TEST(ImageRegion, RandomOperationsAgreeWithAPixelMask) {
    // A fixed seed repeats the same operations on every run, so a reported trial number can be
    // reproduced.
    std::mt19937 rng(3);
    for (int trial = 0; trial < 40; ++trial) {
        CDIBRegion rgn, other;
        bool mask[48][48] = {};
        for (int step = 0; step < 12; ++step) {
            // Edges reach at most 31 + 11 = 42, inside the 48 x 48 mask. A size of 0 is possible
            // and exercises empty rectangles.
            const int l = rng() % 32, t = rng() % 32, r = l + rng() % 12, b = t + rng() % 12;
            const int op = rng() % 4;
            CDIBRegion piece(DIBRECT{l, t, r, b});
            if (op == 0) rgn.AddRect(DIBRECT{l, t, r, b});
            if (op == 1) rgn.SubtractRect(DIBRECT{l, t, r, b});
            if (op == 2) rgn.Union(piece);
            if (op == 3) rgn.Subtract(piece);
            // Adding sets the covered pixels and subtracting clears them, so one assignment models
            // all four operations. The order of steps matters, since later ones overwrite earlier
            // ones.
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x) mask[y][x] = (op == 0 || op == 2);
        }
        const std::vector<DIBRECT> rects = rgn.GetRects();
        long long area = 0;
        for (const DIBRECT& r : rects) area += static_cast<long long>(r.right - r.left) * (r.bottom - r.top);
        long long count = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const bool inside = mask[y][x];
                ASSERT_EQ(Covered(rects, x, y), inside) << trial << " (" << x << ", " << y << ")";
                ASSERT_EQ(rgn.Contains(x, y), inside);
                count += inside;
            }
        // Overlapping rectangles would count shared pixels twice and make the area larger than the
        // pixel count, even though the coverage test above passes.
        EXPECT_EQ(area, count) << "rectangles overlap";
        CDIBRegion copy = rgn;
        copy.Intersect(CDIBRegion(DIBRECT{0, 0, 16, 16}));
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) ASSERT_EQ(copy.Contains(x, y), x < 16 && y < 16 && mask[y][x]);
    }
}
