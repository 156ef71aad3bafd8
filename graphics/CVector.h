#pragma once
// A four-component single-precision vector, used as a row vector (v × M).

class CMatrix;

class CVector {
public:
    CVector() = default;
    CVector(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    float Length() const;
    // w becomes 0; a zero vector is left as it is (no division by zero).
    void Normalize3();
    CVector Cross(const CVector& other) const;
    // In place: this = this × matrix.
    void MulMatrix(const CMatrix& matrix);
    // (x·f, y·f, z·f, 0).
    CVector operator*(const float& factor) const;
    CVector operator-(const CVector& other) const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
