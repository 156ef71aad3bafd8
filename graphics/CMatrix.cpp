/*
 * Builds 4 x 4 projection, view and single-axis rotation matrices and multiplies them. Each Create
 * method overwrites all sixteen elements, so transforms are combined through MulMatrix, not by
 * successive Create calls. With row vectors, the left operand of a product acts first. Angles are
 * in radians.
 */
#include "graphics/CMatrix.h"

#include <cmath>

#include "graphics/CVector.h"
#include "core/Trace.h"

CMatrix::CMatrix()
{
    for (auto& row : m)
        for (float& v : row) v = 0.0f;
}

void CMatrix::Identity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = r == c ? 1.0f : 0.0f;
}

void CMatrix::MulMatrix(const CMatrix& a, const CMatrix& b)
{
    TRACE("CMatrix::MulMatrix");
    // Gathered apart from m, since writing there directly would change an operand still being read
    // when this is a or b.
    float out[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = a.m[r][0] * b.m[0][c];
            sum = sum + a.m[r][1] * b.m[1][c];
            sum = sum + a.m[r][2] * b.m[2][c];
            sum = sum + a.m[r][3] * b.m[3][c];
            out[r][c] = sum;
        }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m[r][c] = out[r][c];
}

void CMatrix::CreateProjectionMat(float fov, float farPlane, float nearPlane, float yFactor)
{
    TRACE("CMatrix::CreateProjectionMat");
    for (auto& row : m)
        for (float& v : row) v = 0.0f;
    float e = 1.0f / std::tan(fov / 2.0f);
    float depth = farPlane - nearPlane;
    m[0][0] = e;
    m[1][1] = e * yFactor;
    // Maps near to 0 and far to 1 after division by w, which receives the view z. For near 1 and
    // far 101, z = 101 gives (102.01 - 1.01) / 101 = 1. Equal planes would divide by zero.
    m[2][2] = farPlane / depth;
    m[2][3] = 1.0f;
    m[3][2] = -nearPlane * farPlane / depth;
}

void CMatrix::CreateViewMat(const CVector& eye, const CVector& at, const CVector& up)
{
    TRACE("CMatrix::CreateViewMat");
    CVector zaxis = at - eye;
    zaxis.Normalize3();
    // Needs an up vector not parallel to the view direction; otherwise the cross product is zero.
    CVector xaxis = up.Cross(zaxis);
    xaxis.Normalize3();
    CVector yaxis = zaxis.Cross(xaxis);
    yaxis.Normalize3();
    auto dot = [](const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    m[0][0] = xaxis.x; m[0][1] = yaxis.x; m[0][2] = zaxis.x; m[0][3] = 0.0f;
    m[1][0] = xaxis.y; m[1][1] = yaxis.y; m[1][2] = zaxis.y; m[1][3] = 0.0f;
    m[2][0] = xaxis.z; m[2][1] = yaxis.z; m[2][2] = zaxis.z; m[2][3] = 0.0f;
    // Moves the eye to the origin, measured along the new axes.
    m[3][0] = -dot(xaxis, eye);
    m[3][1] = -dot(yaxis, eye);
    m[3][2] = -dot(zaxis, eye);
    m[3][3] = 1.0f;
}

void CMatrix::CreateRotX(float angle)
{
    TRACE("CMatrix::CreateRotX");
    Identity();
    float c = std::cos(angle), s = std::sin(angle);
    // A positive angle turns +y toward -z.
    m[1][1] = c;
    m[1][2] = -s;
    m[2][1] = s;
    m[2][2] = c;
}

void CMatrix::CreateRotY(float angle)
{
    TRACE("CMatrix::CreateRotY");
    Identity();
    float c = std::cos(angle), s = std::sin(angle);
    m[0][0] = c;
    m[0][2] = s;
    m[2][0] = -s;
    m[2][2] = c;
}

void CMatrix::CreateRotZ(float angle)
{
    TRACE("CMatrix::CreateRotZ");
    Identity();
    float c = std::cos(angle), s = std::sin(angle);
    m[0][0] = c;
    m[0][1] = -s;
    m[1][0] = s;
    m[1][1] = c;
}
