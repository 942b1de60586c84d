// Single-precision 4x4 matrix in column-major order, as glUniformMatrix4fv takes it.
// Every transform multiplies from the left (M = T * M), so the transform applied last acts last.
// Angles are in degrees.
#pragma once

#include "Vectors.h"

const float EPSILON = 0.00001f;
// Deliberately 3.141593, not the nearest float to pi: results must match the reference values.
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
    Matrix4& rotate(float angle, const Vector3& axis) { return rotate(angle, axis.x, axis.y, axis.z); }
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

    Vector3 getAngle() const; // Euler angles (about X, Y, Z) in degrees

    Matrix4 operator*(const Matrix4& n) const;

private:
    // Writes the three local axes into the upper-left 3x3 columns.
    Matrix4& setAxes(const Vector3& left, const Vector3& up, const Vector3& forward);

    float m[16];
};
