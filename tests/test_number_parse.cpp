// Strict number parsing: only a text that is one whole number in range is taken.
#include "NumberParse.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>

namespace {

TEST(NumberParse, IntegerTakesOnlyAWholeNumberInRange)
{
    struct Case
    {
        const char* text;
        // An empty optional, written {} in the table, means the text must be refused.
        std::optional<int> expected;
    };
    // The rows 100 and 101 sit on either side of the upper bound passed in the loop. "1.0" and
    // "1e2" are refused although their values are whole, and the twenty-digit text overflows even
    // 64 bits.
    const Case cases[] = {
        {"12", 12},
        {"-7", -7},
        {"+3", 3},
        {"0", 0},
        {"100", 100},
        {"101", {}},
        {"-101", {}},
        {"8x", {}},
        {"12abc", {}},
        {"", {}},
        {" 5", {}},
        {"5 ", {}},
        {"1.0", {}},
        {"0x10", {}},
        {"--1", {}},
        {"1e2", {}},
        {"99999999999999999999", {}},
        {"-", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseInteger(c.text, -100, 100), c.expected) << c.text;
    }
    // With a 32-bit int these two are the largest value that fits and the first that does not.
    EXPECT_EQ(parseInteger("2147483647", INT_MIN, INT_MAX), INT_MAX);
    EXPECT_EQ(parseInteger("2147483648", INT_MIN, INT_MAX), std::nullopt);
}

TEST(NumberParse, DecimalTakesOnlyAFiniteWholeNumber)
{
    struct Case
    {
        const char* text;
        std::optional<double> expected;
    };
    // "1e999" overflows a double, while "1e-400" lies below its smallest subnormal and must be
    // refused, not rounded to zero.
    const Case cases[] = {
        {"90", 90.0},  {"-12.5", -12.5}, {"+1", 1.0},    {".25", 0.25},    {"1e3", 1000.0},
        {"nan", {}},   {"inf", {}},      {"-inf", {}},   {"infinity", {}}, {"NAN", {}},
        {"east", {}},  {"", {}},         {" 1", {}},     {"1 ", {}},       {"1e", {}},
        {"0x1p3", {}}, {"1e999", {}},    {"1e-400", {}}, {"12abc", {}},    {".", {}},
        {"1..2", {}},
    };
    for (const Case& c : cases) {
        // Exact comparison works because each expected value, such as -12.5 or 0.25, has an exact
        // binary form.
        EXPECT_EQ(parseFiniteDouble(c.text), c.expected) << c.text;
    }
}

// A value a double holds but a float does not is refused, not turned into infinity.
TEST(NumberParse, FloatRefusesValuesBeyondItsRange)
{
    EXPECT_EQ(parseFiniteFloat("2.5"), 2.5f);
    EXPECT_EQ(parseFiniteFloat("1e39"), std::nullopt);
    EXPECT_EQ(parseFiniteFloat("nan"), std::nullopt);
    // The same text parses as a double, so the float refusal above comes from range, not syntax.
    EXPECT_TRUE(parseFiniteDouble("1e39").has_value());
}

} // namespace
