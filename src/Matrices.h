// Single-precision 4x4 matrix in column-major order, as glUniformMatrix4fv takes it.
// Every transform multiplies from the left (M = T * M), so the transform applied last acts last.
// Angles are in degrees.
#pragma once

#include "Vectors.h"

const float EPSILON = 0.00001f;
// Deliberately from 3.141593, not from the nearest float to pi: both constants are a few units in
// the last place away from the nearest floats to pi/180 and 180/pi, and every angle follows them.
const float DEG2RAD = 3.141593f / 180.0f;
const float RAD2DEG = 180.0f / 3.141593f;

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

    Matrix4 operator*(const Matrix4& n) const;

private:
    // Writes the three local axes into the upper-left 3x3 columns.
    Matrix4& setAxes(const Vector3& left, const Vector3& up, const Vector3& forward);

    float m[16];
};
