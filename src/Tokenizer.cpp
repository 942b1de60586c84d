// Splits a string into tokens at runs of delimiter characters.
#include "Tokenizer.h"

Tokenizer::Tokenizer() : delimiter(DEFAULT_DELIMITER) {}

Tokenizer::Tokenizer(const std::string& str, const std::string& delimiter)
    : buffer(str), delimiter(delimiter)
{
}

void Tokenizer::set(const std::string& str, const std::string& delimiter)
{
    buffer = str;
    this->delimiter = delimiter;
    // The position belongs to the old string: left past the end of a shorter one, it would make
    // substr in rest() throw.
    currPos = 0;
}

void Tokenizer::setString(const std::string& str)
{
    buffer = str;
    currPos = 0;
}

void Tokenizer::setDelimiter(const std::string& delimiter)
{
    this->delimiter = delimiter;
    currPos = 0;
}

std::string Tokenizer::next()
{
    if (buffer.empty())
        return "";

    token.clear();
    // Skipping the whole run means that "a,,b" with "," gives "a" and "b", with no empty token
    // between.
    skipDelimiter();
    while (currPos < buffer.size() && !isDelimiter(buffer[currPos]))
        token += buffer[currPos++];
    return token;
}

std::string Tokenizer::rest()
{
    if (buffer.empty())
        return "";

    skipDelimiter();
    token = buffer.substr(currPos);
    // Marks the text as used up, so that a following next() returns the empty string.
    currPos = buffer.size();
    return token;
}

std::vector<std::string> Tokenizer::split()
{
    std::vector<std::string> tokens;
    // Starts at the current position, so tokens already taken by next() are left out and a second
    // split gives an empty list.
    for (std::string t = next(); !t.empty(); t = next())
        tokens.push_back(t);
    return tokens;
}

void Tokenizer::skipDelimiter()
{
    while (currPos < buffer.size() && isDelimiter(buffer[currPos]))
        ++currPos;
}

// std::string::find takes the set's length into account, so NUL only matches if the set has one.
bool Tokenizer::isDelimiter(char c) const
{
    return delimiter.find(c) != std::string::npos;
}
