// Strict parsing of numbers given as text (command lines, options): the whole text must be one
// number, so that a typo such as "8x" or "east" is refused instead of read as 8 or 0.
#pragma once

#include <optional>
#include <string>

// A decimal integer from `min` to `max`, with an optional sign and nothing else: no spaces,
// no trailing characters.
std::optional<int> parseInteger(const std::string& text, int min, int max);

// A finite decimal number ("12", "-0.5", "1e3", ".25"); refuses "nan", "inf", hexadecimal
// numbers, spaces, trailing characters and values beyond the type's range.
std::optional<double> parseFiniteDouble(const std::string& text);
std::optional<float> parseFiniteFloat(const std::string& text);
