/*
 * Checks the spline, vector and matrix maths against values worked out by hand. A spline takes its
 * points through Add, computes its coefficients in Setup, and is then read by channel and by a
 * position from 0 to 1 across the whole curve. The matrix tests use row vectors, so translation
 * sits in row 3 and a product applies its left matrix first.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/CMatrix.h"
#include "graphics/CSpline.h"
#include "graphics/CVector.h"

TEST(MathSpline, TwoPointsAreAStraightLine)
{
    CSpline s;
    s.Add(0, 0, 0);
    s.Add(10, 20, 30);
    ASSERT_TRUE(s.Setup());
    EXPECT_FLOAT_EQ(s.GetValue(0, 0.5f), 5.0f);
    EXPECT_FLOAT_EQ(s.GetValue(1, 0.5f), 10.0f);
    EXPECT_FLOAT_EQ(s.GetValue(2, 0.5f), 15.0f);
}

TEST(MathSpline, ThreePointCoefficientsAndValues)
{
    CSpline s;
    s.Add(0, 0, 0);
    s.Add(10, 0, 0);
    s.Add(0, 0, 0);
    ASSERT_TRUE(s.Setup());
    // The ends have no curvature. The first segment is 15u - 5u³, which reaches 10 at u = 1, where
    // half its second derivative is 3 · -5 = -15.
    EXPECT_EQ(s.GetCoef(0, 1).c, -15.0f);
    EXPECT_EQ(s.GetCoef(0, 0).d, -5.0f);
    EXPECT_EQ(s.GetCoef(0, 0).b, 15.0f);
    // The last point starts no segment, so its b and d stay 0.
    EXPECT_EQ(s.GetCoef(0, 2).b, 0.0f);
    EXPECT_EQ(s.GetCoef(0, 2).d, 0.0f);
    struct Row {
        float t, want;
    } rows[] = {
        {0.0f, 0.0f}, {0.25f, 6.875f}, {0.5f, 10.0f}, {1.0f, 0.0f}, {7.0f, 0.0f},
        // Below 0 the first segment's cubic goes on: x = -0.5: 15·-0.5 - 5·-0.125 = -6.875.
        {-0.25f, -6.875f},
    };
    // Two segments share the range 0 to 1, so t = 0.25 is u = 0.5 in the first: 7.5 - 0.625 =
    // 6.875. Values past 1 return the last point.
    for (const auto& r : rows) EXPECT_EQ(s.GetValue(0, r.t), r.want) << r.t;
}

TEST(MathSpline, LastValueIsExactAndLimitsHold)
{
    CSpline s;
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(s.Add(float(i) * 0.1f, 0, 0));
    EXPECT_FALSE(s.Add(1, 1, 1));  // the hundred-and-first point is refused
    ASSERT_TRUE(s.Setup());
    // The end must return the stored last point itself, hence the exact comparison with entry 99
    // of 100.
    EXPECT_EQ(s.GetValue(0, 1.0f), s.GetCoef(0, 99).a);
    EXPECT_TRUE(std::isnan(s.GetValue(0, NAN)));
    EXPECT_EQ(s.GetValue(3, 0.5f), 0.0f);  // no such channel

    CSpline one;
    one.Add(4, 5, 6);
    EXPECT_FALSE(one.Setup());
    // A failed Setup on a single point still leaves that point readable.
    EXPECT_EQ(one.GetValue(0, 0.5f), 4.0f);
}

TEST(MathVector, Operations)
{
    CVector v(3, 4, 0, 9);
    // w takes no part: 3, 4, 0 gives 5 although w is 9. Normalize3 then sets w to 0.
    EXPECT_EQ(v.Length(), 5.0f);
    v.Normalize3();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);
    EXPECT_EQ(v.z, 0.0f);
    EXPECT_EQ(v.w, 0.0f);

    CVector zero;
    zero.Normalize3();  // stays zero, no NaN
    EXPECT_EQ(zero.x, 0.0f);

    float two = 2.0f;
    CVector m = CVector(1, 2, 3, 4) * two;
    EXPECT_EQ(m.x, 2.0f);
    EXPECT_EQ(m.y, 4.0f);
    EXPECT_EQ(m.z, 6.0f);
    EXPECT_EQ(m.w, 0.0f);

    CVector c = CVector(1, 0, 0, 5).Cross(CVector(0, 1, 0, 5));
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.y, 0.0f);
    EXPECT_EQ(c.z, 1.0f);
    EXPECT_EQ(c.w, 0.0f);

    CVector d = CVector(5, 5, 5, 5) - CVector(1, 2, 3, 4);
    EXPECT_EQ(d.x, 4.0f);
    // Subtraction works on w too, 5 - 4 = 1, while scaling and Cross above set w to 0.
    EXPECT_EQ(d.w, 1.0f);
}

TEST(MathMatrix, RotationsTurnRowVectors)
{
    // A quarter turn makes the signs visible: about Z, the row vector (1, 0, 0) goes to (0, -1,
    // 0). Transposed matrices would give the opposite sign.
    const float half = 1.5707964f;
    struct Row {
        int axis;
        CVector in;
        float x, y, z;
    } rows[] = {
        {2, CVector(1, 0, 0, 1), 0, -1, 0},
        {0, CVector(0, 1, 0, 1), 0, 0, -1},
        {1, CVector(0, 0, 1, 1), -1, 0, 0},
    };
    for (const auto& r : rows) {
        CMatrix m;
        if (r.axis == 0) m.CreateRotX(half);
        if (r.axis == 1) m.CreateRotY(half);
        if (r.axis == 2) m.CreateRotZ(half);
        CVector v = r.in;
        v.MulMatrix(m);
        EXPECT_NEAR(v.x, r.x, 1e-6f) << r.axis;
        EXPECT_NEAR(v.y, r.y, 1e-6f) << r.axis;
        EXPECT_NEAR(v.z, r.z, 1e-6f) << r.axis;
        EXPECT_EQ(v.w, 1.0f);
    }
}

TEST(MathMatrix, ProjectionAndViewEntries)
{
    CMatrix p;
    p.CreateProjectionMat(1.5707964f, 1000.0f, 0.1f, 1.0f);
    float e = 1.0f / std::tan(1.5707964f / 2.0f);
    EXPECT_EQ(p.m[0][0], e);
    EXPECT_EQ(p.m[1][1], e);
    EXPECT_EQ(p.m[2][2], 1000.0f / (1000.0f - 0.1f));
    EXPECT_EQ(p.m[2][3], 1.0f);
    // This offset makes depth 0 at the near plane: at z = 0.1 the scaled depth and the offset
    // cancel out.
    EXPECT_EQ(p.m[3][2], -0.1f * 1000.0f / (1000.0f - 0.1f));
    EXPECT_EQ(p.m[3][3], 0.0f);

    CMatrix v;
    v.CreateViewMat(CVector(0, 0, -1000, 0), CVector(0, 0, 0, 0), CVector(0, 1, 0, 0));
    const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 1000, 1}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(v.m[r][c], want[r][c]) << r << c;

    CMatrix vp;
    vp.MulMatrix(v, p);
    // Row 3 of the view is (0, 0, 1000, 1), so the product's entry combines rows 2 and 3 of the
    // projection. Its last column carries the distance 1000 into w.
    EXPECT_EQ(vp.m[3][2], 1000.0f * p.m[2][2] + p.m[3][2]);
    EXPECT_EQ(vp.m[3][3], 1000.0f);

    // Product in place: a = a × identity.
    CMatrix id;
    id.Identity();
    CMatrix a = vp;
    a.MulMatrix(a, id);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_EQ(a.m[r][c], vp.m[r][c]);
}
