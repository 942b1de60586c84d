// Test helpers: conversions between our matrices and GLM's double-precision ones, which serve as
// an independent oracle, and element-wise comparison with a stated tolerance.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "Matrices.h"

// Both store columns one after another, so element (row r, column c) is m[4c + r] and g[c][r].
inline glm::dmat4 toGlm(const Matrix4& m)
{
    glm::dmat4 g;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            g[c][r] = m[4 * c + r];
    return g;
}

inline Matrix4 fromGlm(const glm::dmat4& g)
{
    Matrix4 m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m[4 * c + r] = static_cast<float>(g[c][r]);
    return m;
}

inline double largestElement(const glm::dmat4& g)
{
    double largest = 0;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            largest = std::max(largest, std::fabs(g[c][r]));
    return largest;
}

// Every element within `tolerance` of the expected one; names the worst element otherwise.
inline testing::AssertionResult matrixNear(const Matrix4& actual, const glm::dmat4& expected,
                                           double tolerance)
{
    int worst = 0;
    double worstError = -1;
    for (int i = 0; i < 16; ++i) {
        const double error = std::fabs(actual[i] - expected[i / 4][i % 4]);
        if (error > worstError || std::isnan(error)) { // once NaN, stays the worst
            worst = i;
            worstError = error;
        }
    }
    if (worstError <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "element " << worst << " is " << actual[worst] << ", expected "
           << expected[worst / 4][worst % 4] << " (error " << worstError << ", tolerance "
           << tolerance << ")";
}

inline testing::AssertionResult matrixNear(const Matrix4& actual, const Matrix4& expected,
                                           double tolerance)
{
    return matrixNear(actual, toGlm(expected), tolerance);
}

// Element by element the same float, where NaN matches NaN: the result of the same computation.
inline bool sameElements(const Matrix4& a, const Matrix4& b)
{
    for (int i = 0; i < 16; ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}
