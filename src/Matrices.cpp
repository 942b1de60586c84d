// Matrix2 and Matrix3; Matrix4 transforms, orientation, Euler angles, product, determinant and
// inverses.
#include "Matrices.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

Matrix2 product(const Matrix2& a, const Matrix2& b)
{
    return Matrix2(a[0] * b[0] + a[2] * b[1], a[1] * b[0] + a[3] * b[1], //
                   a[0] * b[2] + a[2] * b[3], a[1] * b[2] + a[3] * b[3]);
}

Matrix2 difference(const Matrix2& a, const Matrix2& b)
{
    return Matrix2(a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]);
}

Matrix2 negated(const Matrix2& a)
{
    return Matrix2(-a[0], -a[1], -a[2], -a[3]);
}

} // namespace

///////////////////////////////////////////////////////////////////////////////
// Matrix2
///////////////////////////////////////////////////////////////////////////////
Matrix2::Matrix2() : m{1, 0, 0, 1} {}

Matrix2::Matrix2(float m0, float m1, float m2, float m3) : m{m0, m1, m2, m3} {}

Matrix2& Matrix2::transpose()
{
    std::swap(m[1], m[2]);
    return *this;
}

float Matrix2::getDeterminant() const
{
    return m[0] * m[3] - m[1] * m[2];
}

Matrix2& Matrix2::invert()
{
    const float det = getDeterminant();
    if (std::fabs(det) <= EPSILON)
        return *this = Matrix2();

    const float inv = 1.0f / det;
    const float m0 = m[0];
    m[0] = m[3] * inv;
    m[1] = -m[1] * inv;
    m[2] = -m[2] * inv;
    m[3] = m0 * inv;
    return *this;
}

float Matrix2::getAngle() const
{
    return RAD2DEG * std::atan2(m[1], m[0]);
}

///////////////////////////////////////////////////////////////////////////////
// Matrix3
///////////////////////////////////////////////////////////////////////////////
Matrix3::Matrix3() : m{1, 0, 0, 0, 1, 0, 0, 0, 1} {}

Matrix3::Matrix3(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                 float m8)
    : m{m0, m1, m2, m3, m4, m5, m6, m7, m8}
{
}

Matrix3& Matrix3::transpose()
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
    return *this;
}

float Matrix3::getDeterminant() const
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// The adjugate over the determinant; t[i] is element i of the adjugate.
Matrix3& Matrix3::invert()
{
    const float t[9] = {
        m[4] * m[8] - m[5] * m[7], m[7] * m[2] - m[8] * m[1], m[1] * m[5] - m[2] * m[4],
        m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
        m[3] * m[7] - m[4] * m[6], m[6] * m[1] - m[7] * m[0], m[0] * m[4] - m[1] * m[3]};
    const float det = m[0] * t[0] + m[1] * t[3] + m[2] * t[6];
    if (std::fabs(det) <= EPSILON)
        return *this = Matrix3();

    const float inv = 1.0f / det;
    for (int i = 0; i < 9; ++i)
        m[i] = t[i] * inv;
    return *this;
}

// Angles (x, y, z) with M = Rx(x) * Ry(y) * Rz(z) and y in [-90, 90], so that cos(y) >= 0 and the
// X and Z angles can be read from row 0 and column 2 without a sign correction.
Vector3 Matrix3::getAngle() const
{
    // Rounding can push |m[6]| a little above 1, where asin has no value.
    const float yaw = RAD2DEG * std::asin(std::clamp(m[6], -1.0f, 1.0f));

    float pitch, roll;
    if (m[0] > -EPSILON && m[0] < EPSILON && m[3] > -EPSILON && m[3] < EPSILON) {
        // cos(y) is 0 (gimbal lock): only x + z or x - z is defined, so put it all in x.
        roll = 0;
        pitch = RAD2DEG * std::atan2(m[5], m[4]);
    } else {
        roll = RAD2DEG * std::atan2(-m[3], m[0]);
        pitch = RAD2DEG * std::atan2(-m[7], m[8]);
    }
    return Vector3(pitch, yaw, roll);
}

///////////////////////////////////////////////////////////////////////////////
// Matrix4
///////////////////////////////////////////////////////////////////////////////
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

Vector3 Matrix4::getAngle() const
{
    return getRotationMatrix().getAngle();
}

Matrix3 Matrix4::getRotationMatrix() const
{
    return Matrix3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]);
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

float Matrix4::getCofactor(float m0, float m1, float m2, float m3, float m4, float m5, float m6,
                           float m7, float m8) const
{
    return m0 * (m4 * m8 - m5 * m7) - m1 * (m3 * m8 - m5 * m6) + m2 * (m3 * m7 - m4 * m6);
}

// The nine remaining elements in ascending index order, i.e. the 3x3 block in column-major order.
float Matrix4::getMinor(int row, int column) const
{
    float e[9];
    int n = 0;
    for (int i = 0; i < 16; ++i)
        if (i % 4 != row && i / 4 != column)
            e[n++] = m[i];
    return getCofactor(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8]);
}

// Expansion along the first column.
float Matrix4::getDeterminant() const
{
    return m[0] * getMinor(0, 0) - m[1] * getMinor(1, 0) + m[2] * getMinor(2, 0) -
           m[3] * getMinor(3, 0);
}

// Exact comparisons on purpose: a NaN anywhere in the bottom row takes the general path.
Matrix4& Matrix4::invert()
{
    if (m[3] == 0 && m[7] == 0 && m[11] == 0 && m[15] == 1)
        return invertAffine();
    return invertGeneral();
}

// The inverse of R followed by t is R^T followed by -R^T t.
Matrix4& Matrix4::invertEuclidean()
{
    const float x = -(m[0] * m[12] + m[1] * m[13] + m[2] * m[14]);
    const float y = -(m[4] * m[12] + m[5] * m[13] + m[6] * m[14]);
    const float z = -(m[8] * m[12] + m[9] * m[13] + m[10] * m[14]);
    std::swap(m[1], m[4]);
    std::swap(m[2], m[8]);
    std::swap(m[6], m[9]);
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return *this;
}

// The inverse of A followed by t is A^-1 followed by -A^-1 t.
Matrix4& Matrix4::invertAffine()
{
    Matrix3 r = getRotationMatrix();
    r.invert(); // a singular block becomes the identity, unreported

    const float tx = m[12], ty = m[13], tz = m[14];
    m[0] = r[0];
    m[1] = r[1];
    m[2] = r[2];
    m[4] = r[3];
    m[5] = r[4];
    m[6] = r[5];
    m[8] = r[6];
    m[9] = r[7];
    m[10] = r[8];
    m[12] = -(r[0] * tx + r[3] * ty + r[6] * tz);
    m[13] = -(r[1] * tx + r[4] * ty + r[7] * tz);
    m[14] = -(r[2] * tx + r[5] * ty + r[8] * tz);
    return *this;
}

// Block inverse with the Schur complement S = D - C A^-1 B of the upper-left block A:
// [A B; C D]^-1 = [A^-1 + A^-1 B S^-1 C A^-1, -A^-1 B S^-1; -S^-1 C A^-1, S^-1].
Matrix4& Matrix4::invertProjective()
{
    Matrix2 a(m[0], m[1], m[4], m[5]);
    const Matrix2 b(m[8], m[9], m[12], m[13]);
    const Matrix2 c(m[2], m[3], m[6], m[7]);
    const Matrix2 d(m[10], m[11], m[14], m[15]);

    a.invert(); // a singular A becomes the identity, unreported
    const Matrix2 ab = product(a, b);
    const Matrix2 ca = product(c, a);
    Matrix2 s = difference(d, product(ca, b));
    if (std::fabs(s.getDeterminant()) <= EPSILON)
        return *this = Matrix4();

    const Matrix2& newD = s.invert();
    const Matrix2 newC = negated(product(newD, ca));
    const Matrix2 newB = negated(product(ab, newD));
    const Matrix2 newA = difference(a, product(ab, newC));
    *this = Matrix4(newA[0], newA[1], newC[0], newC[1], newA[2], newA[3], newC[2], newC[3], newB[0],
                    newB[1], newD[0], newD[1], newB[2], newB[3], newD[2], newD[3]);
    return *this;
}

// The adjugate over the determinant: element (r, c) of the inverse is the signed minor of
// element (c, r). All minors are taken from the input before anything is overwritten.
Matrix4& Matrix4::invertGeneral()
{
    const float det = getDeterminant();
    if (std::fabs(det) <= EPSILON)
        return *this = Matrix4();

    const float inv = 1.0f / det;
    float result[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            const float value = getMinor(c, r) * inv;
            result[4 * c + r] = (r + c) % 2 ? -value : value;
        }
    }
    std::copy(result, result + 16, m);
    return *this;
}
