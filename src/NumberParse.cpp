// The C library's conversions, held to the whole text: on their own they skip leading spaces,
// stop at the first character they cannot use and read "nan" or "0x1p3".
#include "NumberParse.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Rules out spaces, "nan", "inf" and "0x" before the C library sees the text.
bool usesOnly(const std::string& text, const char* allowed)
{
    return !text.empty() && text.find_first_not_of(allowed) == std::string::npos;
}

template <typename Number, typename Convert>
std::optional<Number> convertWhole(const std::string& text, const char* allowed, Convert convert)
{
    if (!usesOnly(text, allowed)) {
        return std::nullopt;
    }
    char* end = nullptr;
    errno = 0;
    Number value = convert(text.c_str(), &end);
    if (end != text.c_str() + text.size() || errno == ERANGE) {
        return std::nullopt;
    }
    return value;
}

const char* const INTEGER_CHARACTERS = "+-0123456789";
const char* const DECIMAL_CHARACTERS = "+-0123456789.eE";

template <typename Number, typename Convert>
std::optional<Number> parseFinite(const std::string& text, Convert convert)
{
    std::optional<Number> value = convertWhole<Number>(text, DECIMAL_CHARACTERS, convert);
    if (!value || !std::isfinite(*value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<int> parseInteger(const std::string& text, int min, int max)
{
    std::optional<long> value =
        convertWhole<long>(text, INTEGER_CHARACTERS, [](const char* start, char** end) {
            return std::strtol(start, end, 10);
        });
    if (!value || *value < min || *value > max) {
        return std::nullopt;
    }
    return static_cast<int>(*value);
}

std::optional<double> parseFiniteDouble(const std::string& text)
{
    return parseFinite<double>(
        text, [](const char* start, char** end) { return std::strtod(start, end); });
}

std::optional<float> parseFiniteFloat(const std::string& text)
{
    return parseFinite<float>(
        text, [](const char* start, char** end) { return std::strtof(start, end); });
}
