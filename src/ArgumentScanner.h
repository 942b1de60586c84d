// The walk shared by the strict command-line parsers: one pass over the arguments, "--name=value"
// split at its first '=', an option's value from the same or the next argument, and the first
// error kept while the walk reads on, so that --help anywhere still wins over a mistake.
//
// Usage:
//     ArgumentScanner scan(args);
//     while (!scan.done()) {
//         const ArgumentScanner::Argument arg = scan.next();
//         if (arg.name == "--size") {
//             if (const std::optional<std::string> text = scan.value(arg)) ... check *text ...
//         } else {
//             scan.fail("unknown option '" + arg.name + "'");
//         }
//     }
//     ... scan.error() is empty when every argument was valid ...
#pragma once

#include <optional>
#include <string>
#include <vector>

class ArgumentScanner
{
public:
    struct Argument
    {
        std::string name; // the argument, or the part of "--name=value" before the '='
        std::optional<std::string> inlineValue; // the part after the '='
    };

    explicit ArgumentScanner(const std::vector<std::string>& args) : args(args) {}

    bool done() const { return next_ >= args.size(); }
    Argument next();

    // The option's value: its inline value, else the next argument. Nothing, and an error,
    // when the arguments end first.
    std::optional<std::string> value(const Argument& option);

    // Keeps the first message only: later ones are usually consequences of it.
    void fail(const std::string& message);
    const std::string& error() const { return error_; }

private:
    const std::vector<std::string>& args;
    size_t next_ = 0;
    std::string error_;
};
