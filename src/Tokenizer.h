// Splits a string into tokens at runs of delimiter characters; the font descriptor loader uses
// it to split the text into lines, lines into fields and fields into key and value.
#pragma once

#include <string>
#include <vector>

// Space, horizontal tab, vertical tab, line feed, carriage return, form feed.
const std::string DEFAULT_DELIMITER = " \t\v\n\r\f";

class Tokenizer
{
public:
    Tokenizer();
    Tokenizer(const std::string& str, const std::string& delimiter);

    void set(const std::string& str, const std::string& delimiter);
    void setString(const std::string& str);
    // Also rewinds, so tokenizing restarts from the beginning with the new set.
    void setDelimiter(const std::string& delimiter);

    // The next token, never empty; the empty string means that no token is left.
    std::string next();
    // Everything from the next non-delimiter character to the end, verbatim.
    std::string rest();
    // All tokens not yet produced, in order.
    std::vector<std::string> split();

    void skipDelimiter();
    bool isDelimiter(char c) const;

private:
    std::string buffer;
    std::string token;
    std::string delimiter;
    std::string::size_type currPos = 0;
};
