// Matrix4 determinant and inverses: the singular thresholds, the choice of path in invert(), what
// each method does with input it was not made for, and GLM's inverse as an oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <random>

#include "GlmOracle.h"
#include "Matrices.h"

namespace {

using Inverse = Matrix4& (Matrix4::*)();

struct Method
{
    const char* name;
    Inverse invert;
};

const Method INVERT{"invert", &Matrix4::invert};
const Method GENERAL{"invertGeneral", &Matrix4::invertGeneral};
const Method AFFINE{"invertAffine", &Matrix4::invertAffine};
const Method EUCLIDEAN{"invertEuclidean", &Matrix4::invertEuclidean};
const Method PROJECTIVE{"invertProjective", &Matrix4::invertProjective};

Matrix4 inverted(Matrix4 m, const Method& method)
{
    (m.*method.invert)();
    return m;
}

// Determinant exactly d in float arithmetic, both by cofactors and by 2x2 blocks: the upper-left
// block [2 1; 1 1] has determinant 1 and the lower-right one is diag(1, d), with zero blocks
// between them. The bottom row (0, 0, 0, d) keeps invert() off the affine path.
Matrix4 withDeterminant(float d)
{
    return Matrix4(2, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, d);
}

// The viewer's projection: vertical field of view 40 degrees, square window, near 0.1, far 100.
Matrix4 viewerProjection()
{
    return fromGlm(glm::perspective(glm::radians(40.0), 1.0, 0.1, 100.0));
}

Matrix4 translation(float x, float y, float z)
{
    Matrix4 m;
    m.translate(x, y, z);
    return m;
}

} // namespace

TEST(Matrix4Determinant, CofactorExpansion)
{
    const Matrix4 any;
    EXPECT_EQ(any.getCofactor(1, 0, 0, 0, 1, 0, 0, 0, 1), 1);
    // Asymmetric with no zeros: every term of the expansion counts.
    EXPECT_EQ(any.getCofactor(2, -1, 3, 1, 4, -2, 5, 0, 1), -41);

    struct Case
    {
        const char* name;
        Matrix4 m;
        float determinant;
    };
    const Case cases[] = {
        {"identity", Matrix4(), 1},
        {"diagonal", Matrix4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5), 120},
        // Permutations put the one non-zero element of the first column in each row, so each
        // term of the expansion and its sign is used alone.
        {"rows 0 and 1 swapped", Matrix4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), -1},
        {"rows 0 and 2 swapped", Matrix4(0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1), -1},
        {"rows 0 and 3 swapped", Matrix4(0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0), -1},
        {"cycle of three", Matrix4(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1), 1},
        {"repeated column", Matrix4(1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 0, 0, 1, 1), 0},
        {"2x2 blocks", withDeterminant(0.25f), 0.25f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.m.getDeterminant(), c.determinant) << c.name;
}

// invert() compares the bottom row exactly. Each input is chosen so that the affine and the
// general path give different results, which shows the path taken.
TEST(Matrix4Inverse, InvertChoosesThePathByTheExactBottomRow)
{
    // A singular 3x3 block with a translation: the affine path replaces the block by the
    // identity and negates the translation, the general path finds det = 0 and gives the identity.
    Matrix4 zeroBlock(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1);
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        int element; // of the bottom row, set to value
        float value;
        bool affine;
    };
    const Case cases[] = {
        {"bottom row (0, 0, 0, 1)", 15, 1, true},
        {"negative zero counts as zero", 3, -0.0f, true},
        {"m[15] just above 1", 15, std::nextafter(1.0f, 2.0f), false},
        {"m[15] = 2", 15, 2, false},
        {"m[15] = 0", 15, 0, false},
        {"m[3] tiny", 3, 1e-30f, false},
        {"m[7] = 1", 7, 1, false},
        {"NaN in m[3]", 3, nan, false},
        {"NaN in m[7]", 7, nan, false},
        {"NaN in m[11]", 11, nan, false},
        {"NaN in m[15]", 15, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix4 m = zeroBlock;
        m[c.element] = c.value;
        const Matrix4 viaAffine = inverted(m, AFFINE), viaGeneral = inverted(m, GENERAL);
        ASSERT_FALSE(sameElements(viaAffine, viaGeneral)); // else the path would not show
        const Matrix4 result = inverted(m, INVERT);
        EXPECT_TRUE(sameElements(result, c.affine ? viaAffine : viaGeneral));
    }

    // The cases named for the three paths' plain results.
    EXPECT_TRUE(matrixNear(inverted(translation(1, 2, 3), INVERT), translation(-1, -2, -3), 0));
    Matrix4 w;
    w[15] = 2;
    EXPECT_EQ(inverted(w, INVERT)[15], 0.5f);
    const Matrix4 zero(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(matrixNear(inverted(zero, INVERT), Matrix4(), 0));
    // NaN reaches every element through the determinant: nothing pretends to be finite.
    Matrix4 withNan;
    withNan[11] = nan;
    const Matrix4 nanInverse = inverted(withNan, INVERT);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isnan(nanInverse[i])) << "element " << i;
}

TEST(Matrix4Inverse, SingularThresholdsOfTheGeneralAndProjectivePaths)
{
    const float aboveEpsilon = std::nextafter(EPSILON, 1.0f);
    struct Case
    {
        float determinant;
        bool becomesIdentity;
    };
    const Case cases[] = {
        {0, true},        {0.000005f, true},     {EPSILON, true}, // inclusive
        {-EPSILON, true}, {aboveEpsilon, false}, {-aboveEpsilon, false}, {0.001f, false},
    };
    for (const Method& method : {GENERAL, PROJECTIVE, INVERT}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << method.name << ", determinant " << c.determinant);
            const Matrix4 m = withDeterminant(c.determinant);
            const Matrix4 result = inverted(m, method);
            if (c.becomesIdentity) {
                EXPECT_TRUE(matrixNear(result, Matrix4(), 0));
                continue;
            }
            // Exact minors, then one rounding of 1/det and one of each product; elements run
            // from 1 to 1e5, so compare each relative to itself.
            const glm::dmat4 expected = glm::inverse(toGlm(m));
            for (int i = 0; i < 16; ++i)
                EXPECT_NEAR(result[i], expected[i / 4][i % 4],
                            2.5e-7 * std::fabs(expected[i / 4][i % 4]))
                    << "element " << i;
        }
    }
}

TEST(Matrix4Inverse, AffineTakesASingularBlockAsTheIdentityAndGoesOn)
{
    struct Case
    {
        const char* name;
        Matrix4 input, expected;
    };
    const Case cases[] = {
        {"all-zero block", Matrix4(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 1),
         translation(-1, -2, -3)},
        {"block determinant EPSILON", Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, EPSILON, 0, 1, 2, 3, 1),
         translation(-1, -2, -3)},
        // Above the threshold the block is inverted: diag(1, 1, 1e4), translation -(1, 2, 3e4).
        {"block determinant 0.0001", Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0.0001f, 0, 1, 2, 3, 1),
         Matrix4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 / 0.0001f, 0, -1, -2, -3 / 0.0001f, 1)},
        // The bottom row is neither read nor written.
        {"bottom row left alone", Matrix4(2, 0, 0, 5, 0, 4, 0, 6, 0, 0, 8, 7, 2, 4, 8, 9),
         Matrix4(0.5f, 0, 0, 5, 0, 0.25f, 0, 6, 0, 0, 0.125f, 7, -1, -1, -1, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One rounding of 1/det and of each product: relative to the largest element.
        EXPECT_TRUE(matrixNear(inverted(c.input, AFFINE), c.expected,
                               2e-7 * std::max(1.0, largestElement(toGlm(c.expected)))));
    }
}

TEST(Matrix4Inverse, EuclideanAssumesARotationAndATranslation)
{
    Matrix4 m;
    m.rotateZ(90).translate(5, 0, 0);
    const Matrix4 euclidean = inverted(m, EUCLIDEAN);
    // T(5, 0, 0) * Rz(90) is undone by Rz(-90) * T(-5, 0, 0), whose translation is (0, 5, 0).
    EXPECT_NEAR(euclidean[12], 0, 1e-6); // 5 * cos(90 degrees) in float, about -8e-7
    EXPECT_NEAR(euclidean[13], 5, 1e-6);
    EXPECT_EQ(euclidean[15], 1);
    EXPECT_TRUE(matrixNear(euclidean, inverted(m, GENERAL), 1e-6));

    // Anything else is transposed as if it were a rotation: a scale stays a scale.
    Matrix4 scaled;
    scaled.scale(2);
    EXPECT_TRUE(matrixNear(inverted(scaled, EUCLIDEAN), scaled, 0));
}

TEST(Matrix4Inverse, PerspectiveProjectionByTheGeneralAndProjectivePaths)
{
    const Matrix4 projection = viewerProjection();
    ASSERT_EQ(projection[11], -1);
    ASSERT_EQ(projection[15], 0);
    const Matrix4 viaInvert = inverted(projection, INVERT);
    EXPECT_TRUE(sameElements(viaInvert, inverted(projection, GENERAL)));
    // Elements up to 5 (1 / 0.2); both paths are a few roundings from the exact inverse.
    const glm::dmat4 exact = glm::inverse(toGlm(projection));
    EXPECT_TRUE(matrixNear(viaInvert, exact, 5e-6));
    EXPECT_TRUE(matrixNear(inverted(projection, PROJECTIVE), exact, 5e-6));
    EXPECT_TRUE(matrixNear(inverted(projection, PROJECTIVE), viaInvert, 5e-6));
}

TEST(Matrix4Inverse, ProjectiveWithASingularUpperLeftBlockGivesNoInverse)
{
    // [0 I; I 0] is its own inverse, but its upper-left block A is zero: the method takes it as
    // the identity, goes on and yields [0 I; I -I].
    const Matrix4 swapHalves(0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0);
    EXPECT_TRUE(matrixNear(inverted(swapHalves, GENERAL), swapHalves, 0));
    const Matrix4 expected(0, 0, 1, 0, 0, 0, 0, 1, 1, 0, -1, 0, 0, 1, 0, -1);
    EXPECT_TRUE(matrixNear(inverted(swapHalves, PROJECTIVE), expected, 0));
}

// GLM's inverse and determinant in double precision as the oracle, over random well-conditioned
// matrices of each kind the methods are made for.
class Matrix4InverseOracle : public testing::Test
{
protected:
    std::mt19937 rng{20261221};

    float uniform(float low, float high)
    {
        return std::uniform_real_distribution<float>(low, high)(rng);
    }

    glm::dmat4 randomRotation()
    {
        std::normal_distribution<double> gauss;
        const glm::dvec3 axis(gauss(rng), gauss(rng), gauss(rng));
        return glm::rotate(glm::dmat4(1.0), glm::radians(double(uniform(-180, 180))),
                           glm::normalize(axis));
    }

    glm::dmat4 randomTranslation()
    {
        return glm::translate(glm::dmat4(1.0),
                              glm::dvec3(uniform(-10, 10), uniform(-10, 10), uniform(-10, 10)));
    }

    // Elements in [-1, 1] plus 4 to 6 on the diagonal, either sign: strictly diagonally dominant,
    // so it and its 2x2 Schur complement are far from singular (condition number below about 10).
    Matrix4 randomGeneral()
    {
        Matrix4 m;
        for (int i = 0; i < 16; ++i)
            m[i] = uniform(-1, 1);
        for (int i = 0; i < 16; i += 5)
            m[i] += (uniform(0, 1) < 0.5f ? -1 : 1) * uniform(4, 6);
        return m;
    }

    // Rotation, scaling by 0.5 to 2 per axis, rotation, translation: condition number at most 4.
    Matrix4 randomAffine()
    {
        const glm::dvec3 scale(uniform(0.5f, 2), uniform(0.5f, 2), uniform(0.5f, 2));
        return fromGlm(randomTranslation() * randomRotation() * glm::scale(glm::dmat4(1.0), scale) *
                       randomRotation());
    }

    Matrix4 randomEuclidean() { return fromGlm(randomTranslation() * randomRotation()); }

    // Symmetric and off-centre frustums, near 0.1 to 1 and far 10 to 1000.
    Matrix4 randomPerspective()
    {
        const double zNear = uniform(0.1f, 1), zFar = uniform(10, 1000);
        if (uniform(0, 1) < 0.5f)
            return fromGlm(glm::perspective(glm::radians(double(uniform(20, 100))),
                                            double(uniform(0.5f, 2)), zNear, zFar));
        return fromGlm(glm::frustum(-uniform(0.2f, 1) * zNear, uniform(0.2f, 1) * zNear,
                                    -uniform(0.2f, 1) * zNear, uniform(0.2f, 1) * zNear, zNear,
                                    zFar));
    }

    // `tolerance` is relative to the largest element of the exact inverse; the product with the
    // input must be within the same of the identity.
    static testing::AssertionResult invertsLikeGlm(const Matrix4& m, const Method& method,
                                                   double tolerance)
    {
        const Matrix4 inverse = inverted(m, method);
        const glm::dmat4 exact = glm::inverse(toGlm(m));
        const double scale = std::max(1.0, largestElement(exact));
        testing::AssertionResult near = matrixNear(inverse, exact, tolerance * scale);
        if (!near)
            return near << " (" << method.name << ")";
        const double residual = largestElement(toGlm(m) * toGlm(inverse) - glm::dmat4(1.0));
        if (residual > tolerance * scale)
            return testing::AssertionFailure()
                   << method.name << ": M * inverse is " << residual << " from the identity";
        return testing::AssertionSuccess();
    }

    static testing::AssertionResult determinantLikeGlm(const Matrix4& m, double tolerance)
    {
        const double exact = glm::determinant(toGlm(m));
        const double error = std::fabs(m.getDeterminant() - exact);
        if (error <= tolerance * std::max(1.0, std::fabs(exact)))
            return testing::AssertionSuccess();
        return testing::AssertionFailure()
               << "determinant " << m.getDeterminant() << ", expected " << exact;
    }

    static constexpr int SAMPLES = 300;
    // Relative to the largest element. With condition numbers below 10 the float results come
    // within about 3e-7 of GLM's double ones (a few roundings at 6e-8 each); 2e-6 leaves room
    // for other compilers, while a wrong sign, element or block is off by a sizeable fraction.
    static constexpr double TOLERANCE = 2e-6;
};

TEST_F(Matrix4InverseOracle, General)
{
    for (int i = 0; i < SAMPLES; ++i) {
        SCOPED_TRACE(i);
        const Matrix4 m = randomGeneral();
        ASSERT_TRUE(determinantLikeGlm(m, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, GENERAL, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, PROJECTIVE, TOLERANCE));
        ASSERT_TRUE(sameElements(inverted(m, INVERT), inverted(m, GENERAL)));
    }
}

TEST_F(Matrix4InverseOracle, Affine)
{
    for (int i = 0; i < SAMPLES; ++i) {
        SCOPED_TRACE(i);
        const Matrix4 m = randomAffine();
        ASSERT_TRUE(determinantLikeGlm(m, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, AFFINE, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, GENERAL, TOLERANCE));
        ASSERT_TRUE(sameElements(inverted(m, INVERT), inverted(m, AFFINE)));
    }
}

TEST_F(Matrix4InverseOracle, Euclidean)
{
    for (int i = 0; i < SAMPLES; ++i) {
        SCOPED_TRACE(i);
        const Matrix4 m = randomEuclidean();
        ASSERT_TRUE(determinantLikeGlm(m, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, EUCLIDEAN, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, AFFINE, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, GENERAL, TOLERANCE));
        ASSERT_TRUE(sameElements(inverted(m, INVERT), inverted(m, AFFINE)));
    }
}

TEST_F(Matrix4InverseOracle, Perspective)
{
    for (int i = 0; i < SAMPLES; ++i) {
        SCOPED_TRACE(i);
        const Matrix4 m = randomPerspective();
        ASSERT_TRUE(determinantLikeGlm(m, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, GENERAL, TOLERANCE));
        ASSERT_TRUE(invertsLikeGlm(m, PROJECTIVE, TOLERANCE));
        ASSERT_TRUE(sameElements(inverted(m, INVERT), inverted(m, GENERAL)));
    }
}
