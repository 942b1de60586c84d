// Matrix4 transforms, orientation, Euler angles and product.
#include "Matrices.h"

#include <algorithm>
#include <cmath>
#include <utility>

Matrix4::Matrix4() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1} {}

Matrix4::Matrix4(float m00, float m01, float m02, float m03, float m04, float m05, float m06,
                 float m07, float m08, float m09, float m10, float m11, float m12, float m13,
                 float m14, float m15)
    : m{m00, m01, m02, m03, m04, m05, m06, m07, m08, m09, m10, m11, m12, m13, m14, m15}
{
}

Matrix4& Matrix4::transpose()
{
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[3], m[12]);
    std::swap(m[6], m[9]);
    std::swap(m[7], m[13]);
    std::swap(m[11], m[14]);
    return *this;
}

Matrix4& Matrix4::translate(float x, float y, float z)
{
    for (int j = 0; j < 4; ++j) {
        float* col = m + 4 * j;
        col[0] += x * col[3];
        col[1] += y * col[3];
        col[2] += z * col[3];
    }
    return *this;
}

Matrix4& Matrix4::scale(float s)
{
    return scale(s, s, s);
}

Matrix4& Matrix4::scale(float x, float y, float z)
{
    for (int j = 0; j < 4; ++j) {
        m[4 * j] *= x;
        m[4 * j + 1] *= y;
        m[4 * j + 2] *= z;
    }
    return *this;
}

Matrix4& Matrix4::rotate(float angle, float x, float y, float z)
{
    const float a = angle * DEG2RAD;
    const float c = std::cos(a);
    const float s = std::sin(a);
    const float k = 1.0f - c;
    const float r[9] = {x * x * k + c,     x * y * k - z * s, x * z * k + y * s,
                        x * y * k + z * s, y * y * k + c,     y * z * k - x * s,
                        x * z * k - y * s, y * z * k + x * s, z * z * k + c}; // by rows
    for (int j = 0; j < 4; ++j) {
        float* col = m + 4 * j;
        const float v0 = col[0], v1 = col[1], v2 = col[2];
        col[0] = r[0] * v0 + r[1] * v1 + r[2] * v2;
        col[1] = r[3] * v0 + r[4] * v1 + r[5] * v2;
        col[2] = r[6] * v0 + r[7] * v1 + r[8] * v2;
    }
    return *this;
}

Matrix4& Matrix4::rotateX(float angle)
{
    const float c = std::cos(angle * DEG2RAD);
    const float s = std::sin(angle * DEG2RAD);
    for (int j = 0; j < 4; ++j) {
        const float y = m[4 * j + 1], z = m[4 * j + 2];
        m[4 * j + 1] = c * y - s * z;
        m[4 * j + 2] = s * y + c * z;
    }
    return *this;
}

Matrix4& Matrix4::rotateY(float angle)
{
    const float c = std::cos(angle * DEG2RAD);
    const float s = std::sin(angle * DEG2RAD);
    for (int j = 0; j < 4; ++j) {
        const float x = m[4 * j], z = m[4 * j + 2];
        m[4 * j] = c * x + s * z;
        m[4 * j + 2] = -s * x + c * z;
    }
    return *this;
}

Matrix4& Matrix4::rotateZ(float angle)
{
    const float c = std::cos(angle * DEG2RAD);
    const float s = std::sin(angle * DEG2RAD);
    for (int j = 0; j < 4; ++j) {
        const float x = m[4 * j], y = m[4 * j + 1];
        m[4 * j] = c * x - s * y;
        m[4 * j + 1] = s * x + c * y;
    }
    return *this;
}

Matrix4& Matrix4::setAxes(const Vector3& left, const Vector3& up, const Vector3& forward)
{
    m[0] = left.x;
    m[1] = left.y;
    m[2] = left.z;
    m[4] = up.x;
    m[5] = up.y;
    m[6] = up.z;
    m[8] = forward.x;
    m[9] = forward.y;
    m[10] = forward.z;
    return *this;
}

Matrix4& Matrix4::lookAt(const Vector3& target)
{
    const Vector3 position(m[12], m[13], m[14]);
    Vector3 forward = target - position;
    forward.normalize();

    // Looking straight up or down: the world up vector is parallel, pick one along Z.
    Vector3 up(0, 1, 0);
    if (std::fabs(forward.x) < EPSILON && std::fabs(forward.z) < EPSILON)
        up = forward.y > 0 ? Vector3(0, 0, -1) : Vector3(0, 0, 1);

    Vector3 left = up.cross(forward);
    left.normalize();
    up = forward.cross(left); // unit length already

    return setAxes(left, up, forward);
}

Matrix4& Matrix4::lookAt(const Vector3& target, const Vector3& upVector)
{
    const Vector3 position(m[12], m[13], m[14]);
    Vector3 forward = target - position;
    forward.normalize();
    Vector3 left = upVector.cross(forward);
    left.normalize();
    Vector3 up = forward.cross(left);
    up.normalize();

    return setAxes(left, up, forward);
}

// Angles (x, y, z) with M = Rx(x) * Ry(y) * Rz(z) and y in [-90, 90], so that cos(y) >= 0 and the
// X and Z angles can be read from row 0 and column 2 without a sign correction.
Vector3 Matrix4::getAngle() const
{
    // Rounding can push |m[8]| a little above 1, where asin has no value.
    const float yaw = RAD2DEG * std::asin(std::clamp(m[8], -1.0f, 1.0f));

    float pitch, roll;
    if (m[0] > -EPSILON && m[0] < EPSILON && m[4] > -EPSILON && m[4] < EPSILON) {
        // cos(y) is 0 (gimbal lock): only x + z or x - z is defined, so put it all in x.
        roll = 0;
        pitch = RAD2DEG * std::atan2(m[6], m[5]);
    } else {
        roll = RAD2DEG * std::atan2(-m[4], m[0]);
        pitch = RAD2DEG * std::atan2(-m[9], m[10]);
    }
    return Vector3(pitch, yaw, roll);
}

Matrix4 Matrix4::operator*(const Matrix4& n) const
{
    Matrix4 r;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i)
            r.m[4 * j + i] = m[i] * n.m[4 * j] + m[4 + i] * n.m[4 * j + 1] +
                             m[8 + i] * n.m[4 * j + 2] + m[12 + i] * n.m[4 * j + 3];
    return r;
}
