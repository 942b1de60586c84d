// Matrix4 storage, transforms, orientation, Euler angles and product, checked on hand-made cases
// and against GLM over random transform chains; Matrix2 and Matrix3.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <random>

#include "GlmOracle.h"
#include "Matrices.h"

namespace {

const glm::dvec3 X_AXIS(1, 0, 0), Y_AXIS(0, 1, 0), Z_AXIS(0, 0, 1);

// Difference of two angles in degrees, folded into [-180, 180]: 180 and -180 are the same angle.
double angleDifference(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

// Rx(x) * Ry(y) * Rz(z) from GLM, in true radians.
glm::dmat4 eulerXYZ(const Vector3& angles)
{
    const glm::dmat4 identity(1.0);
    return glm::rotate(identity, glm::radians(double(angles.x)), X_AXIS) *
           glm::rotate(identity, glm::radians(double(angles.y)), Y_AXIS) *
           glm::rotate(identity, glm::radians(double(angles.z)), Z_AXIS);
}

// Rx(a) * Ry(b) * Rz(c) built with our own transforms (each multiplies from the left).
Matrix4 rotationXYZ(float a, float b, float c)
{
    Matrix4 m;
    m.rotateZ(c).rotateY(b).rotateX(a);
    return m;
}

// Orthonormal columns and determinant 1, within a few float roundings.
testing::AssertionResult isRotation(const glm::dmat3& r)
{
    const glm::dmat3 gram = glm::transpose(r) * r;
    for (int c = 0; c < 3; ++c)
        for (int k = 0; k < 3; ++k)
            if (std::fabs(gram[c][k] - (c == k ? 1 : 0)) > 1e-6)
                return testing::AssertionFailure()
                       << "columns " << c << " and " << k << " have dot product " << gram[c][k];
    if (std::fabs(glm::determinant(r) - 1) > 1e-6)
        return testing::AssertionFailure() << "determinant " << glm::determinant(r);
    return testing::AssertionSuccess();
}

} // namespace

TEST(Matrix4Constants, AngleConversionUsesThePiOfSixDecimals)
{
    EXPECT_EQ(EPSILON, 0.00001f);
    EXPECT_EQ(DEG2RAD, 3.141593f / 180.0f);
    EXPECT_EQ(RAD2DEG, 180.0f / 3.141593f);
    // Not the nearest floats to pi/180 and 180/pi: DEG2RAD is one unit in the last place above.
    const float nearestDeg2Rad = static_cast<float>(M_PI / 180.0);
    const float nearestRad2Deg = static_cast<float>(180.0 / M_PI);
    EXPECT_EQ(DEG2RAD, std::nextafter(nearestDeg2Rad, 1.0f));
    EXPECT_NE(RAD2DEG, nearestRad2Deg);
    EXPECT_EQ(DEG2RAD, 0.017453294f);
    EXPECT_EQ(RAD2DEG, 57.295772f);
}

TEST(Matrix4, DefaultIsIdentityAndElementsAreColumnMajor)
{
    const Matrix4 identity;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(identity[i], i % 5 == 0 ? 1.0f : 0.0f) << "element " << i;

    // Distinct elements 0..15 so that any mix-up of positions shows.
    Matrix4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const float* array = m.get();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(array[i], i);
    m[13] = 42;
    EXPECT_EQ(m.get()[13], 42); // writes go to the array handed to OpenGL

    Matrix4 t = Matrix4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    t.transpose();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(t[4 * c + r], 4 * r + c) << "row " << r << " column " << c;
    t.transpose();
    EXPECT_TRUE(matrixNear(t, Matrix4(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), 0));
}

TEST(Matrix4, TranslateAndScaleActOnTheTranslationAsCoordinates)
{
    Matrix4 t;
    t.translate(1, 2, 3);
    EXPECT_TRUE(matrixNear(t, Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1), 0));

    // Left multiplication: scaling after translating scales the translation too.
    t.scale(2);
    EXPECT_TRUE(matrixNear(t, Matrix4(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1), 0));

    Matrix4 s;
    s.translate(Vector3(1, 1, 1)).scale(2, 3, 4);
    EXPECT_TRUE(matrixNear(s, Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 2, 3, 4, 1), 0));

    // On a non-affine matrix translate adds multiples of the bottom row, which stays as it is.
    Matrix4 p(1, 0, 0, 2, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    p.translate(1, 0, 0);
    EXPECT_EQ(p[0], 3);
    EXPECT_EQ(p[3], 2);
}

TEST(Matrix4, RotateAboutAnAxis)
{
    // Counter-clockwise about +Z seen from its tip: +X goes to +Y.
    Matrix4 r;
    r.rotate(90, 0, 0, 1);
    const glm::dvec4 v = toGlm(r) * glm::dvec4(1, 0, 0, 1);
    // cos(90 degrees) in float is about -1.6e-7, not 0: DEG2RAD is a little above pi/180.
    EXPECT_NEAR(v.x, 0, 2e-7);
    EXPECT_NEAR(v.y, 1, 1e-7);
    EXPECT_EQ(v.w, 1);
    EXPECT_NEAR(r[1], 1, 1e-7);
    EXPECT_NEAR(r[4], -1, 1e-7);

    // The axis is used as given: (0, 0, 2) is not normalised and gives no rotation.
    Matrix4 notRotation;
    notRotation.rotate(90, Vector3(0, 0, 2));
    EXPECT_NEAR(notRotation[10], 4, 1e-6);

    // Rotating after translating turns the translation.
    Matrix4 tr;
    tr.translate(1, 0, 0).rotateZ(90);
    EXPECT_NEAR(tr[12], 0, 2e-7);
    EXPECT_NEAR(tr[13], 1, 1e-7);
}

TEST(Matrix4, CoordinateRotationsMatchTheGeneralRotate)
{
    struct Case
    {
        const char* name;
        Matrix4& (Matrix4::*rotateAxis)(float);
        Vector3 axis;
    };
    const Case cases[] = {{"rotateX", &Matrix4::rotateX, {1, 0, 0}},
                          {"rotateY", &Matrix4::rotateY, {0, 1, 0}},
                          {"rotateZ", &Matrix4::rotateZ, {0, 0, 1}}};
    // A start that is not the identity, so that every column is transformed.
    Matrix4 start;
    start.rotate(33, 0.6f, 0.0f, 0.8f).translate(1, -2, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (float angle : {-135.0f, 30.0f, 90.0f, 250.0f}) {
            Matrix4 coordinate = start, general = start;
            (coordinate.*c.rotateAxis)(angle);
            general.rotate(angle, c.axis);
            // Same c and s, different association of the sums: a few roundings apart.
            EXPECT_TRUE(matrixNear(coordinate, general, 1e-6)) << "angle " << angle;
        }
    }
}

TEST(Matrix4, ProductHasThisMatrixOnTheLeft)
{
    Matrix4 a, b;
    a.rotateX(30).translate(1, 2, 3);
    b.scale(2, 1, 1).rotateZ(45);
    const Matrix4 before = a;
    const Matrix4 ab = a * b, ba = b * a;
    EXPECT_TRUE(matrixNear(ab, toGlm(a) * toGlm(b), 1e-6));
    EXPECT_TRUE(matrixNear(ba, toGlm(b) * toGlm(a), 1e-6));
    EXPECT_FALSE(matrixNear(ab, ba, 1e-3)); // the order matters for these two
    EXPECT_TRUE(matrixNear(a, before, 0));  // operands are unchanged
    EXPECT_TRUE(matrixNear(Matrix4() * a, a, 0));
    EXPECT_TRUE(matrixNear(a * Matrix4(), a, 0));

    // The viewer's view matrix: rotateY, rotateX, translate on the identity is T * Rx * Ry.
    Matrix4 view;
    view.rotateY(20).rotateX(-15).translate(0, 0, -5);
    Matrix4 t, rx, ry;
    t.translate(0, 0, -5);
    rx.rotateX(-15);
    ry.rotateY(20);
    EXPECT_TRUE(matrixNear(view, t * rx * ry, 1e-6));
}

// Random chains of every transform, each applied to ours and, as a left multiplication, to GLM's
// (GLM multiplies on the right and takes radians).
TEST(Matrix4Oracle, RandomTransformChainsMatchGlm)
{
    std::mt19937 rng(20261221);
    std::uniform_real_distribution<float> offset(-5, 5), angle(-360, 360), factor(0.5f, 2);
    std::uniform_int_distribution<int> kind(0, 8), length(1, 8);
    std::normal_distribution<double> gauss;
    const glm::dmat4 identity(1.0);

    for (int chain = 0; chain < 500; ++chain) {
        Matrix4 ours;
        glm::dmat4 theirs(1.0);
        const int n = length(rng);
        for (int step = 0; step < n; ++step) {
            const float x = offset(rng), y = offset(rng), z = offset(rng), a = angle(rng);
            const double radians = glm::radians(double(a));
            // Our rotate takes the axis as given, so hand it a unit one.
            const glm::dvec3 axis = glm::normalize(glm::dvec3(gauss(rng), gauss(rng), gauss(rng)));
            const Vector3 unitAxis(float(axis.x), float(axis.y), float(axis.z));
            const float s = factor(rng), sy = factor(rng), sz = factor(rng);
            glm::dmat4 op;
            switch (kind(rng)) {
            case 0:
                ours.translate(x, y, z);
                op = glm::translate(identity, glm::dvec3(x, y, z));
                break;
            case 1:
                ours.translate(Vector3(x, y, z));
                op = glm::translate(identity, glm::dvec3(x, y, z));
                break;
            case 2:
                ours.rotate(a, unitAxis.x, unitAxis.y, unitAxis.z);
                op = glm::rotate(identity, radians, axis);
                break;
            case 3:
                ours.rotate(a, unitAxis);
                op = glm::rotate(identity, radians, axis);
                break;
            case 4:
                ours.rotateX(a);
                op = glm::rotate(identity, radians, X_AXIS);
                break;
            case 5:
                ours.rotateY(a);
                op = glm::rotate(identity, radians, Y_AXIS);
                break;
            case 6:
                ours.rotateZ(a);
                op = glm::rotate(identity, radians, Z_AXIS);
                break;
            case 7:
                ours.scale(s);
                op = glm::scale(identity, glm::dvec3(s));
                break;
            default:
                ours.scale(s, sy, sz);
                op = glm::scale(identity, glm::dvec3(s, sy, sz));
                break;
            }
            theirs = op * theirs;
        }
        // Each step rounds every element a few times at about 6e-8 of the matrix's size, and
        // DEG2RAD is 1e-7 off the true ratio; eight steps stay well below 1e-5 of the largest
        // element, while a wrong sign, element or order is off by a sizeable part of it.
        const double tolerance = 1e-5 * std::max(1.0, largestElement(theirs));
        ASSERT_TRUE(matrixNear(ours, theirs, tolerance)) << "chain " << chain;
    }
}

TEST(Matrix4Oracle, RandomProductsMatchGlm)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> element(-4, 4);
    for (int i = 0; i < 300; ++i) {
        Matrix4 a, b;
        for (int k = 0; k < 16; ++k) {
            a[k] = element(rng);
            b[k] = element(rng);
        }
        const glm::dmat4 expected = toGlm(a) * toGlm(b);
        // Four products of at most 16 summed in float: seven roundings of at most half a unit
        // in the last place of 64 (3.8e-6 each), under 3e-5 in all.
        ASSERT_TRUE(matrixNear(a * b, expected, 3e-5)) << "product " << i;
    }
}

TEST(Matrix4, LookAtTurnsLocalZTowardTheTargetAndKeepsThePosition)
{
    struct Case
    {
        const char* name;
        Vector3 position, target;
        Vector3 expectedUp; // the resulting second column
    };
    const Case cases[] = {
        // Straight above or below: the world up is parallel, an up along Z is taken instead.
        {"above", {0, 0, 0}, {0, 5, 0}, {0, 0, -1}},
        {"below", {1, 2, 3}, {1, -4, 3}, {0, 0, 1}},
        // Level: up stays the world up.
        {"level", {0, 0, 0}, {3, 0, -4}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m;
        m.translate(c.position).lookAt(c.target);
        EXPECT_NEAR(m[4], c.expectedUp.x, 1e-7);
        EXPECT_NEAR(m[5], c.expectedUp.y, 1e-7);
        EXPECT_NEAR(m[6], c.expectedUp.z, 1e-7);
        Vector3 forward = c.target - c.position;
        forward.normalize();
        EXPECT_NEAR(m[8], forward.x, 1e-7);
        EXPECT_NEAR(m[9], forward.y, 1e-7);
        EXPECT_NEAR(m[10], forward.z, 1e-7);
        EXPECT_EQ(m[12], c.position.x);
        EXPECT_EQ(m[13], c.position.y);
        EXPECT_EQ(m[14], c.position.z);
        EXPECT_TRUE(isRotation(glm::dmat3(toGlm(m))));
    }
}

TEST(Matrix4, LookAtWithAnUpVector)
{
    Matrix4 m;
    m.translate(1, 1, 1);
    m[3] = 0.5f;                // the bottom row is not touched
    m.lookAt(4, 5, 1, 0, 0, 3); // up along +Z, not of unit length
    EXPECT_TRUE(isRotation(glm::dmat3(toGlm(m))));
    EXPECT_NEAR(m[8], 0.6, 1e-7); // forward (3, 4, 0) / 5
    EXPECT_NEAR(m[9], 0.8, 1e-7);
    EXPECT_NEAR(m[6], 1, 1e-7); // the new up is the given one, already perpendicular to forward
    EXPECT_EQ(m[3], 0.5f);
    EXPECT_EQ(m[12], 1);
}

TEST(Matrix4, LookAtDegenerateInputGivesNonFiniteElements)
{
    Matrix4 atItself;
    atItself.translate(1, 2, 3).lookAt(Vector3(1, 2, 3));
    EXPECT_TRUE(std::isnan(atItself[8]));

    Matrix4 upAlongForward;
    upAlongForward.lookAt(Vector3(0, 0, 5), Vector3(0, 0, 1));
    EXPECT_FALSE(std::isfinite(upAlongForward[0]));
}

TEST(Matrix4Angles, KnownRotations)
{
    struct Case
    {
        Vector3 built;    // Rx(x) * Ry(y) * Rz(z)
        Vector3 expected; // compared modulo 360
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{0, 30, 0}, {0, 30, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-120, -45, 170}, {-120, -45, 170}},
        // Beyond 90 about Y the same rotation is read as half turns about X and Z with
        // 180 - y about Y: Ry(150) = Rx(180) * Ry(30) * Rz(180).
        {{0, 150, 0}, {180, 30, 180}},
        // Rx(100) * Ry(20) has m[10] < 0; the angles are still (100, 20, 0).
        {{100, 20, 0}, {100, 20, 0}},
        // A Z angle of 90 makes m[0] zero, but this is no gimbal lock.
        {{10, 20, 90}, {10, 20, 90}},
        {{10, -20, -90}, {10, -20, -90}},
        // Gimbal lock: at Y = 90 only x + z is defined, at Y = -90 only x - z; z reads 0.
        {{20, 90, 40}, {60, 90, 0}},
        {{20, -90, 40}, {-20, -90, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "built from (" << c.built.x << ", " << c.built.y << ", "
                                        << c.built.z << ")");
        const Matrix4 m = rotationXYZ(c.built.x, c.built.y, c.built.z);
        const Vector3 angles = m.getAngle();
        // The float trigonometry of building and reading back costs well under 1e-3 degrees.
        EXPECT_NEAR(angleDifference(angles.x, c.expected.x), 0, 1e-3);
        EXPECT_NEAR(angleDifference(angles.y, c.expected.y), 0, 1e-3);
        EXPECT_NEAR(angleDifference(angles.z, c.expected.z), 0, 1e-3);
        EXPECT_TRUE(matrixNear(m, eulerXYZ(angles), 1e-5));
    }
}

TEST(Matrix4Angles, RandomRotationsAreRebuiltFromTheirAngles)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> angle(-180, 180);
    std::normal_distribution<double> gauss;
    for (int i = 0; i < 400; ++i) {
        // Any rotation: a random axis and angle, then one more turn about a coordinate axis.
        const glm::dvec3 axis = glm::normalize(glm::dvec3(gauss(rng), gauss(rng), gauss(rng)));
        Matrix4 m;
        m.rotate(angle(rng), float(axis.x), float(axis.y), float(axis.z)).rotateY(angle(rng));
        const Vector3 angles = m.getAngle();
        ASSERT_GE(angles.y, -90.0f);
        ASSERT_LE(angles.y, 90.0f);
        // Random rotations stay far from gimbal lock, where float angles lose accuracy; what
        // remains is a few float roundings of unit-sized elements.
        ASSERT_TRUE(matrixNear(m, eulerXYZ(angles), 2e-6)) << "rotation " << i;
    }
    // At gimbal lock, from both sides of Y.
    for (int i = 0; i < 100; ++i) {
        const Matrix4 m = rotationXYZ(angle(rng), i % 2 ? 90.0f : -90.0f, angle(rng));
        ASSERT_TRUE(matrixNear(m, eulerXYZ(m.getAngle()), 2e-6)) << "gimbal lock " << i;
    }
}

TEST(Matrix2, TransposeDeterminantAndInverse)
{
    // Asymmetric, so that swapping m[1] and m[2] shows.
    Matrix2 m(1, 2, 3, 4);
    EXPECT_EQ(m.getDeterminant(), -2);
    m.transpose();
    EXPECT_EQ(m[1], 3);
    EXPECT_EQ(m[2], 2);

    struct Case
    {
        const char* name;
        Matrix2 input, expected;
    };
    const float aboveEpsilon = std::nextafter(EPSILON, 1.0f);
    const Case cases[] = {
        {"diagonal", {2, 0, 0, 4}, {0.5f, 0, 0, 0.25f}},
        {"asymmetric", {1, 2, 3, 4}, {-2, 1, 1.5f, -0.5f}},
        {"determinant 0", {1, 2, 2, 4}, {1, 0, 0, 1}},
        // The threshold is inclusive, on both signs.
        {"determinant EPSILON", {1, 0, 0, EPSILON}, {1, 0, 0, 1}},
        {"determinant -EPSILON", {1, 0, 0, -EPSILON}, {1, 0, 0, 1}},
        {"determinant just above EPSILON", {1, 0, 0, aboveEpsilon}, {1, 0, 0, 1 / aboveEpsilon}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix2 inverse = c.input;
        EXPECT_EQ(&inverse.invert(), &inverse);
        for (int i = 0; i < 4; ++i) // one rounding of 1/det and one of each product
            EXPECT_NEAR(inverse[i], c.expected[i], 2e-7 * std::fabs(c.expected[i]));
    }
}

TEST(Matrix2, AngleOfARotation)
{
    for (float degrees : {0.0f, 30.0f, 150.0f, -120.0f, -30.0f}) {
        const double a = glm::radians(double(degrees));
        const Matrix2 r(float(std::cos(a)), float(std::sin(a)), float(-std::sin(a)),
                        float(std::cos(a)));
        // Float trigonometry and RAD2DEG: a few units in the last place of the angle.
        EXPECT_NEAR(r.getAngle(), degrees, 2e-5) << degrees;
    }
    EXPECT_NEAR(std::fabs(Matrix2(-1, 0, 0, -1).getAngle()), 180, 2e-5);
}

TEST(Matrix3, TransposeAndDeterminant)
{
    // Distinct elements: any wrong pair in the transpose shows.
    const Matrix3 original(0, 1, 2, 3, 4, 5, 6, 7, 8);
    Matrix3 t = original;
    t.transpose();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(t[3 * c + r], 3 * r + c);
    t.transpose();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(t[i], original[i]);

    struct Case
    {
        Matrix3 m;
        float determinant;
    };
    const Case cases[] = {
        {{2, 0, 0, 0, 4, 0, 0, 0, 8}, 64},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8}, 0},
        // Asymmetric with no zeros: every term of the expansion counts.
        {{2, -1, 3, 1, 4, -2, 5, 0, 1}, 2 * 4 + 1 * 11 + 3 * (-20)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m.getDeterminant(), c.determinant);
}

TEST(Matrix3, Inverse)
{
    struct Case
    {
        const char* name;
        Matrix3 input;
        bool becomesIdentity;
    };
    const Case cases[] = {
        {"diagonal", {2, 0, 0, 0, 4, 0, 0, 0, 8}, false},
        {"asymmetric", {2, -1, 3, 1, 4, -2, 5, 0, 1}, false},
        {"rank 2", {0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
        {"determinant EPSILON", {1, 0, 0, 0, 1, 0, 0, 0, EPSILON}, true},
        {"determinant -EPSILON", {1, 0, 0, 0, -1, 0, 0, 0, EPSILON}, true},
        {"determinant 0.0001", {1, 0, 0, 0, 1, 0, 0, 0, 0.0001f}, false},
        {"determinant just above EPSILON",
         {1, 0, 0, 0, 1, 0, 0, 0, std::nextafter(EPSILON, 1.0f)},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 inverse = c.input;
        EXPECT_EQ(&inverse.invert(), &inverse);
        glm::dmat3 expected(1.0);
        if (!c.becomesIdentity)
            expected = glm::inverse(glm::dmat3(glm::make_mat3(c.input.get())));
        for (int i = 0; i < 9; ++i) // one rounding of 1/det, of each product and of each term
            EXPECT_NEAR(inverse[i], expected[i / 3][i % 3],
                        5e-7 * std::fabs(expected[i / 3][i % 3]))
                << "element " << i;
    }
}

TEST(Matrix3, RotationMatrixIsTheUpperLeftBlockWithTheSameAngles)
{
    const Matrix4 m(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const Matrix3 r = m.getRotationMatrix();
    const float expected[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(r[i], expected[i]);

    // The same angles to the bit, for ordinary rotations and at gimbal lock.
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> angle(-180, 180);
    for (int i = 0; i < 300; ++i) {
        const float y = i % 3 == 0 ? (i % 2 ? 90.0f : -90.0f) : angle(rng);
        Matrix4 rotation = rotationXYZ(angle(rng), y, angle(rng));
        rotation.translate(1, 2, 3); // not part of the angles
        const Vector3 a = rotation.getAngle(), b = rotation.getRotationMatrix().getAngle();
        ASSERT_EQ(a.x, b.x);
        ASSERT_EQ(a.y, b.y);
        ASSERT_EQ(a.z, b.z);
    }
}

TEST(Matrix3, AngleOfAnElementRoundedJustPastOne)
{
    // Ry(90) whose sin(y) element came out one unit in the last place above 1.
    const Matrix3 r(0, 0, -1, 0, 1, 0, std::nextafter(1.0f, 2.0f), 0, 0);
    const Vector3 angles = r.getAngle();
    EXPECT_NEAR(angles.y, 90, 1e-4);
    EXPECT_EQ(angles.x, 0);
    EXPECT_EQ(angles.z, 0);
}
