/*
 * Table-driven check of decodeUtf8: sequences of one to four bytes come out as code points, while
 * bytes that form no valid one are dropped and the text after them still decodes.
 */
#include "gfx/api/CodePoints.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(CodePointsTest, DecodesUtf8AndSkipsWhatIsNotAValidCodePoint) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::uint32_t> codePoints;
    };
    const Case cases[] = {
        {"ASCII", "Ab", {'A', 'b'}},
        {"two to four bytes", "\xC3\xA9\xE2\x86\x92\xF0\x9F\x98\x80", {0xE9, 0x2192, 0x1F600}},
        {"stray continuation byte",
         "A\x80"
         "B",
         {'A', 'B'}},
        {"invalid lead byte",
         "A\xFF"
         "B",
         {'A', 'B'}},
        {"truncated sequence at the end", "A\xE2\x86", {'A'}},
        {"overlong encoding",
         "A\xC0\xAF"
         "B",
         {'A', 'B'}},
        {"surrogate",
         "A\xED\xA0\x80"
         "B",
         {'A', 'B'}},
        {"above U+10FFFF",
         "A\xF4\x90\x80\x80"
         "B",
         {'A', 'B'}},
        {"empty", "", {}},
    };
    // Starts with a leftover value, so the first case passes only if decodeUtf8 replaces the
    // vector's contents instead of appending. The vector is then reused from case to case.
    std::vector<std::uint32_t> decoded{42};
    for (const Case& c : cases) {
        gfx::api::decodeUtf8(c.text, decoded);
        EXPECT_EQ(decoded, c.codePoints) << c.what;
    }
}

} // namespace
