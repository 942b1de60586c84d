// Single-precision 2x2, 3x3 and 4x4 matrices in column-major order (element (r, c) is
// m[n * c + r]), the 4x4 one exactly as glUniformMatrix4fv takes it. Every transform multiplies
// from the left (M = T * M), so the transform applied last acts last. Angles are in degrees.
#pragma once

#include "Vectors.h"

const float EPSILON = 0.00001f;
// Deliberately from 3.141593, not from the nearest float to pi: both constants are a few units in
// the last place away from the nearest floats to pi/180 and 180/pi, and every angle follows them.
const float DEG2RAD = 3.141593f / 180.0f;
const float RAD2DEG = 180.0f / 3.141593f;

// The inverses below never fail loudly: a matrix whose determinant is within EPSILON of zero
// (inclusive) becomes the identity, and the caller can tell only by asking getDeterminant() first.

class Matrix2
{
public:
    Matrix2(); // identity
    Matrix2(float m0, float m1, float m2, float m3);

    const float* get() const { return m; }
    float operator[](int index) const { return m[index]; }
    float& operator[](int index) { return m[index]; }

    Matrix2& transpose();
    float getDeterminant() const;
    Matrix2& invert();      // identity when singular
    float getAngle() const; // of a rotation, in degrees, -180 to 180

private:
    float m[4];
};

class Matrix3
{
public:
    Matrix3(); // identity
    Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
            float m8);

    const float* get() const { return m; }
    float operator[](int index) const { return m[index]; }
    float& operator[](int index) { return m[index]; }

    Matrix3& transpose();
    float getDeterminant() const;
    Matrix3& invert();        // identity when singular
    Vector3 getAngle() const; // as Matrix4::getAngle() of the same rotation

private:
    float m[9];
};

class Matrix4
{
public:
    Matrix4(); // identity
    Matrix4(float m00, float m01, float m02, float m03, float m04, float m05, float m06, float m07,
            float m08, float m09, float m10, float m11, float m12, float m13, float m14, float m15);

    const float* get() const { return m; }
    float operator[](int index) const { return m[index]; }
    float& operator[](int index) { return m[index]; }

    Matrix4& transpose();
    Matrix4& translate(float x, float y, float z);
    Matrix4& translate(const Vector3& v) { return translate(v.x, v.y, v.z); }
    Matrix4& scale(float s);
    Matrix4& scale(float x, float y, float z);
    Matrix4& rotate(float angle, float x, float y, float z); // axis is used as given
    Matrix4& rotate(float angle, const Vector3& axis)
    {
        return rotate(angle, axis.x, axis.y, axis.z);
    }
    Matrix4& rotateX(float angle);
    Matrix4& rotateY(float angle);
    Matrix4& rotateZ(float angle);

    // Orient the local +Z axis toward a target, keeping the position.
    Matrix4& lookAt(const Vector3& target);
    Matrix4& lookAt(const Vector3& target, const Vector3& up);
    Matrix4& lookAt(float tx, float ty, float tz) { return lookAt(Vector3(tx, ty, tz)); }
    Matrix4& lookAt(float tx, float ty, float tz, float ux, float uy, float uz)
    {
        return lookAt(Vector3(tx, ty, tz), Vector3(ux, uy, uz));
    }

    // Euler angles (about X, Y, Z) in degrees, with y in [-90, 90], such that Rx(x) * Ry(y) * Rz(z)
    // (rotateZ(z), then rotateY(y), then rotateX(x) on the identity) is this rotation. At y = +-90
    // only the sum or difference of x and z is defined; z is then 0. Meaningful for rotations only.
    Vector3 getAngle() const;
    Matrix3 getRotationMatrix() const; // the upper-left 3x3

    // In-place inverses, each for one kind of matrix. invert() takes invertAffine() when the
    // bottom row is exactly (0, 0, 0, 1) and invertGeneral() otherwise; the other two are the
    // caller's choice.
    Matrix4& invert();
    // Rotation and translation only; anything else gives a wrong result, unnoticed.
    Matrix4& invertEuclidean();
    // Bottom row (0, 0, 0, 1). A singular 3x3 block is taken as the identity and the method
    // goes on, so the result is then no inverse.
    Matrix4& invertAffine();
    // 2x2 blocks, for matrices such as perspective projections whose upper-left 2x2 is
    // invertible; a singular upper-left block is taken as the identity and the method goes on.
    Matrix4& invertProjective();
    // Any matrix, by cofactors.
    Matrix4& invertGeneral();

    float getDeterminant() const;
    // Determinant of the 3x3 matrix with these elements.
    float getCofactor(float m0, float m1, float m2, float m3, float m4, float m5, float m6,
                      float m7, float m8) const;

    Matrix4 operator*(const Matrix4& n) const;

private:
    // Writes the three local axes into the upper-left 3x3 columns.
    Matrix4& setAxes(const Vector3& left, const Vector3& up, const Vector3& forward);
    // Determinant of what remains when row `row` and column `column` are struck out.
    float getMinor(int row, int column) const;

    float m[16];
};
