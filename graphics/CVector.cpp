/*
 * Vector arithmetic behind the view matrix and point transforms. Subtracting two points with w 1
 * gives a direction with w 0, which translation doesn't move.
 */
#include "graphics/CVector.h"

#include <cmath>

#include "graphics/CMatrix.h"

float CVector::Length() const
{
    float sum = x * x + y * y + z * z;
    return std::sqrt(sum);
}

void CVector::Normalize3()
{
    w = 0.0f;
    float sum = x * x + y * y + z * z;
    // Written as a negation so that a NaN sum also returns here.
    if (!(sum > 0.0f)) return;
    float inv = 1.0f / std::sqrt(sum);
    x *= inv;
    y *= inv;
    z *= inv;
}

CVector CVector::Cross(const CVector& o) const
{
    return CVector(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x, 0.0f);
}

void CVector::MulMatrix(const CMatrix& m)
{
    // Each result needs all four old components, hence the temporaries. Nothing divides by w, so
    // after a projection that is left to the caller.
    float nx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + w * m.m[3][0];
    float ny = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + w * m.m[3][1];
    float nz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + w * m.m[3][2];
    float nw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + w * m.m[3][3];
    x = nx;
    y = ny;
    z = nz;
    w = nw;
}

CVector CVector::operator*(const float& f) const { return CVector(x * f, y * f, z * f, 0.0f); }

CVector CVector::operator-(const CVector& o) const { return CVector(x - o.x, y - o.y, z - o.z, w - o.w); }
