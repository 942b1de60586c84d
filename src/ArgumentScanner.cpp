/*
 * Splits arguments and fetches option values through one shared index, so an argument consumed as
 * a value is not returned by next().
 */
#include "ArgumentScanner.h"

ArgumentScanner::Argument ArgumentScanner::next()
{
    const std::string& arg = args[next_++];
    const size_t equals = arg.find('=');
    // "--size=" gives an empty inline value, which value() returns without consuming the next
    // argument; "a=b" stays whole.
    if (arg.rfind("--", 0) == 0 && equals != std::string::npos)
        return {arg.substr(0, equals), arg.substr(equals + 1)};
    return {arg, std::nullopt};
}

std::optional<std::string> ArgumentScanner::value(const Argument& option)
{
    if (option.inlineValue)
        return option.inlineValue;
    if (!done())
        return args[next_++];
    fail("option '" + option.name + "' needs a value");
    return std::nullopt;
}

void ArgumentScanner::fail(const std::string& message)
{
    if (error_.empty())
        error_ = message;
}
