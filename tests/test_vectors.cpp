// Vector2/3/4: layout, difference, cross product and normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

#include "Vectors.h"

// Callers read vectors as arrays of floats (x, y, z, w in that order, nothing else).
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16);
static_assert(std::is_standard_layout_v<Vector3> && std::is_trivially_copyable_v<Vector3>);

TEST(Vectors, ComponentsAreContiguousInOrder)
{
    // Distinct values so that a swapped field shows.
    const Vector4 v(1, 2, 3, 4);
    const float* f = &v.x;
    EXPECT_EQ(f[0], 1);
    EXPECT_EQ(f[1], 2);
    EXPECT_EQ(f[2], 3);
    EXPECT_EQ(f[3], 4);
    const Vector2 s(5, 6);
    EXPECT_EQ((&s.x)[1], 6);
}

TEST(Vectors, DifferenceIsComponentWise)
{
    const Vector3 d = Vector3(5, 7, 9) - Vector3(1, 2, 4);
    EXPECT_EQ(d.x, 4);
    EXPECT_EQ(d.y, 5);
    EXPECT_EQ(d.z, 5);
}

TEST(Vectors, CrossProduct)
{
    struct Case
    {
        Vector3 a, b, expected;
    };
    const Case cases[] = {
        // The three axis pairs: right-handed, and each component formula used once.
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        // Reversed order flips the sign.
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        // No zero components, so a term taken from the wrong component shows.
        {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        // Parallel and antiparallel vectors give the zero vector.
        {{1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
        {{1, 2, 3}, {-1, -2, -3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 r = c.a.cross(c.b);
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << ", " << c.a.y << ", " << c.a.z << ") x ("
                                        << c.b.x << ", " << c.b.y << ", " << c.b.z << ")");
        EXPECT_EQ(r.x, c.expected.x);
        EXPECT_EQ(r.y, c.expected.y);
        EXPECT_EQ(r.z, c.expected.z);
    }
}

TEST(Vectors, NormalizeScalesInPlaceToUnitLength)
{
    Vector3 v(3, 0, 4);
    Vector3& result = v.normalize();
    EXPECT_EQ(&result, &v); // chained calls act on the vector itself
    // 1/sqrt(25) = 0.2 is not exact in binary; allow one rounding of the product.
    EXPECT_NEAR(v.x, 0.6f, 1e-7f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_NEAR(v.z, 0.8f, 1e-7f);

    Vector3 w(-1e-3f, 2e-3f, 2e-3f); // short vectors are normalised too: there is no threshold
    w.normalize();
    EXPECT_NEAR(std::sqrt(w.x * w.x + w.y * w.y + w.z * w.z), 1.0f, 1e-6f);
    EXPECT_NEAR(w.x, -1.0f / 3, 1e-6f);
}

TEST(Vectors, NormalizingTheZeroVectorGivesNonFiniteComponents)
{
    Vector3 zero(0, 0, 0);
    zero.normalize();
    EXPECT_FALSE(std::isfinite(zero.x));
    EXPECT_FALSE(std::isfinite(zero.y));
    EXPECT_FALSE(std::isfinite(zero.z));
}
