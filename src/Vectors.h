// Plain 2-, 3- and 4-component float vectors that carry positions, axes, angles, scales and
// colours between the matrix classes and the text renderer.
#pragma once

#include <cmath>

struct Vector2
{
    float x = 0, y = 0;

    Vector2() = default;
    Vector2(float x, float y) : x(x), y(y) {}
};

struct Vector3
{
    float x = 0, y = 0, z = 0;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    Vector3 operator-(const Vector3& rhs) const { return Vector3(x - rhs.x, y - rhs.y, z - rhs.z); }

    Vector3 cross(const Vector3& rhs) const
    {
        return Vector3(y * rhs.z - z * rhs.y, z * rhs.x - x * rhs.z, x * rhs.y - y * rhs.x);
    }

    // No zero test on purpose: a zero vector becomes non-finite, callers must avoid it.
    Vector3& normalize()
    {
        const float inv = 1.0f / std::sqrt(x * x + y * y + z * z);
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
};

struct Vector4
{
    float x = 0, y = 0, z = 0, w = 0;

    Vector4() = default;
    Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
};
