// Tokenizer: runs of delimiters, the verbatim rest, rewinding and the end marker.
#include <gtest/gtest.h>

#include "Tokenizer.h"

namespace {

// One row of the table run through both next() and split(), which must agree on `tokens`; `name`
// only labels a failure.
struct SplitCase
{
    const char* name;
    std::string text;
    std::string delimiter;
    std::vector<std::string> tokens;
};

// An empty string from next() ends the loop. No token can be empty, because a run of delimiters
// counts as one separator: "a==b" gives "a", "b". The reference leaves the caller's tokenizer
// exhausted, which the table test then checks.
std::vector<std::string> allByNext(Tokenizer& tokenizer)
{
    std::vector<std::string> tokens;
    for (std::string t = tokenizer.next(); !t.empty(); t = tokenizer.next())
        tokens.push_back(t);
    return tokens;
}

} // namespace

TEST(Tokenizer, DefaultDelimiterIsTheSixWhitespaceCharacters)
{
    EXPECT_EQ(DEFAULT_DELIMITER, std::string(" \t\v\n\r\f"));
    Tokenizer tokenizer;
    // "\ff" is a form feed followed by the letter f, so each of the six characters separates one
    // pair of letters.
    tokenizer.setString("a\tb\vc\nd\re\ff g");
    EXPECT_EQ(tokenizer.split(), (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g"}));
}

TEST(Tokenizer, SplitsAtRunsOfDelimiters)
{
    const SplitCase cases[] = {
        {"empty text", "", "\n", {}},
        {"only delimiters", "\n\n\n", "\n", {}},
        {"runs and trailing", "a\n\n\nb\n", "\n", {"a", "b"}},
        {"carriage return is whitespace", "  char  id=32\r", DEFAULT_DELIMITER, {"char", "id=32"}},
        {"empty set gives the whole text", "a b\nc", "", {"a b\nc"}},
        {"key=value", "key=value", "=", {"key", "value"}},
        {"key=", "key=", "=", {"key"}},
        {"=value", "=value", "=", {"value"}},
        {"a==b", "a==b", "=", {"a", "b"}},
        {"a=b=c", "a=b=c", "=", {"a", "b", "c"}},
        {"order and repetition of the set do not matter", "a;b,c", ",;,", {"a", "b", "c"}},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tokenizer byNext(c.text, c.delimiter);
        EXPECT_EQ(allByNext(byNext), c.tokens);
        // once exhausted it stays exhausted
        EXPECT_EQ(byNext.next(), "");
        EXPECT_EQ(byNext.rest(), "");
        // A fresh tokenizer is needed, since split() starts at the cursor and byNext is already at
        // its end.
        Tokenizer bySplit(c.text, c.delimiter);
        EXPECT_EQ(bySplit.split(), c.tokens);
        EXPECT_TRUE(bySplit.split().empty());
    }
}

TEST(Tokenizer, NulIsADelimiterOnlyWhenTheSetHasOne)
{
    // The explicit length keeps the NUL and the b; from the literal alone the string would end at
    // "a".
    const std::string text("a\0b", 3);
    EXPECT_EQ(Tokenizer(text, " ").split(), (std::vector<std::string>{text}));
    // Built by count because a "\0" literal would convert to an empty set, which splits nothing.
    EXPECT_EQ(Tokenizer(text, std::string(1, '\0')).split(), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(Tokenizer().isDelimiter('\0'));
    EXPECT_TRUE(Tokenizer().isDelimiter('\r'));
}

TEST(Tokenizer, RestKeepsInteriorAndTrailingDelimiters)
{
    Tokenizer tokenizer("a  b c  ", " ");
    EXPECT_EQ(tokenizer.next(), "a");
    // The two spaces before b are skipped, the later ones kept. rest() also consumes the text, so
    // the following next() is empty.
    EXPECT_EQ(tokenizer.rest(), "b c  ");
    EXPECT_EQ(tokenizer.next(), "");

    Tokenizer onlyDelimiters("   ", " ");
    EXPECT_EQ(onlyDelimiters.rest(), "");
    EXPECT_EQ(Tokenizer("", " ").rest(), "");
}

TEST(Tokenizer, SplitContinuesFromTheCursor)
{
    Tokenizer tokenizer("one two three", " ");
    EXPECT_EQ(tokenizer.next(), "one");
    EXPECT_EQ(tokenizer.split(), (std::vector<std::string>{"two", "three"}));
}

TEST(Tokenizer, ReplacingTextOrDelimitersRewinds)
{
    Tokenizer tokenizer("a=b c=d", " ");
    EXPECT_EQ(tokenizer.next(), "a=b");
    tokenizer.setDelimiter("=");
    // Back at the start, "a=b c=d" now splits at "=" alone, so the space stays inside "b c".
    EXPECT_EQ(tokenizer.next(), "a");
    EXPECT_EQ(tokenizer.next(), "b c");

    // Drops the unread "d" but keeps "=" as the delimiter.
    tokenizer.setString("x=y");
    EXPECT_EQ(tokenizer.split(), (std::vector<std::string>{"x", "y"}));

    tokenizer.set("p q", " ");
    EXPECT_EQ(tokenizer.split(), (std::vector<std::string>{"p", "q"}));
}

TEST(Tokenizer, SkipDelimiterMovesOnlyOverDelimiters)
{
    Tokenizer tokenizer("  ab", " ");
    tokenizer.skipDelimiter();
    EXPECT_EQ(tokenizer.rest(), "ab");
}
