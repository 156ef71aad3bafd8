#pragma once
// A 4 × 4 single-precision matrix for row vectors in a left-handed system:
// a point is transformed as (x, y, z, 1) × M; translation lives in row 3.

class CVector;

class CMatrix {
public:
    CMatrix();

    // this = a × b (this may be a or b).
    void MulMatrix(const CMatrix& a, const CMatrix& b);
    // Perspective projection; arguments in the order angle, far, near, y factor.
    void CreateProjectionMat(float fov, float farPlane, float nearPlane, float yFactor);
    // Left-handed look-at matrix.
    void CreateViewMat(const CVector& eye, const CVector& at, const CVector& up);
    void CreateRotX(float angle);
    void CreateRotY(float angle);
    void CreateRotZ(float angle);
    void Identity();

    float m[4][4];
};
