/*
 * Checks that excerpt keeps at most maxBytes bytes of UTF-8, never splits a character, and adds
 * the dots only when it has cut something.
 */
#include "updater/program/text_excerpt.h"

#include <gtest/gtest.h>

namespace updater {
namespace {

// Letters of two, three and four bytes, cut at every byte inside them.
TEST(TextExcerptTest, CutsBetweenCharactersAndKeepsTheEllipsisWhole) {
    struct Case {
        const char* name;
        std::string text;
        std::size_t maxBytes;
        std::string expected;
    };
    // The dots do not count towards the limit: "abcdef" at 4 gives seven bytes. In the third row
    // byte 3 is the first half of a letter, so the cut moves back to 2.
    const std::vector<Case> cases = {
        {"short enough", "abc", 3, "abc"},
        {"ASCII", "abcdef", 4, "abcd..."},
        {"inside a two-byte letter", "ab\u044Dx", 3, "ab..."},
        {"after a two-byte letter", "ab\u044Dx", 4, "ab\u044D..."},
        {"inside a three-byte letter, first cut", "a\u20ACx", 2, "a..."},
        {"inside a three-byte letter, second cut", "a\u20ACx", 3, "a..."},
        {"inside a four-byte letter", "a\U0001F47Bx", 4, "a..."},
        {"nothing whole fits", "\u20AC\u20AC", 2, "..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(excerpt(c.text, c.maxBytes), c.expected);
    }
}

} // namespace
} // namespace updater
