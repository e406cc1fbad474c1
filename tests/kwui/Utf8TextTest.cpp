/*
 * Pins down how pasted UTF-8 text is cleaned and how code points are counted and removed from the
 * end. A table of pasted and expected strings drives one parameterized check, while plain tests
 * cover the cap on multi-byte text and repeated removal from one string.
 */
#include "kwui/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SanitizeCase {
    const char* name;
    std::string pasted;
    std::string expected;
};

class PastedText : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(PastedText, IsValidPrintableAndBounded) {
    EXPECT_EQ(kwui::SanitizePastedText(GetParam().pasted), GetParam().expected);
}

// A hex escape takes in every hex digit that follows it, so the literals are split where a b or d
// comes next; joined, "\x85" and "b" would read as one escape. The two bytes left of a cut-off
// sequence give one U+FFFD, not one each.
INSTANTIATE_TEST_SUITE_P(
    Cases, PastedText,
    ::testing::Values(SanitizeCase{"plain", "Dusk over Innsbruck", "Dusk over Innsbruck"},
                      SanitizeCase{"multiByteKept", "Grüße ✈", "Grüße ✈"},
                      SanitizeCase{"controlsDropped",
                                   "a\tb\r\nc\x7F"
                                   "d\x1B",
                                   "abcd"},
                      SanitizeCase{"c1ControlsDropped",
                                   "a\xC2\x85"
                                   "b",
                                   "ab"},
                      SanitizeCase{"badBytesReplaced",
                                   "a\xFF"
                                   "b",
                                   "a\xEF\xBF\xBD"
                                   "b"},
                      SanitizeCase{"truncatedSequenceReplaced", "ab\xE2\x9C", "ab\xEF\xBF\xBD"},
                      SanitizeCase{"empty", "", ""},
                      SanitizeCase{"cappedAt256CodePoints", std::string(300, 'x'), std::string(256, 'x')},
                      // Dropped controls do not count toward the cap.
                      SanitizeCase{"capCountsKeptCodePoints", std::string(10, '\n') + std::string(256, 'y') + "z",
                                   std::string(256, 'y')}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PastedText, CapCountsCodePointsNotBytes) {
    std::string pasted;
    for (int i = 0; i < 300; ++i) {
        pasted += "✈";
    }
    const std::string sanitized = kwui::SanitizePastedText(pasted);
    EXPECT_EQ(kwui::CountCodePoints(sanitized), 256u);
    // The cap falls between characters: 256 signs of three bytes are 768 bytes, whereas a cap of
    // 256 bytes would end inside the 86th sign.
    EXPECT_EQ(sanitized.size(), 256u * 3);
}

TEST(Utf8Text, RemoveLastCodePointTakesAllItsBytes) {
    std::string text = "aé";
    kwui::RemoveLastCodePoint(text);
    EXPECT_EQ(text, "a");
    text = "✈";
    kwui::RemoveLastCodePoint(text);
    EXPECT_EQ(text, "");
    // Removing from an already empty string must change nothing.
    kwui::RemoveLastCodePoint(text);
    EXPECT_EQ(text, "");
    // A stray continuation byte alone still goes.
    text = "a\x80";
    kwui::RemoveLastCodePoint(text);
    // The a before the stray byte goes in the same call, so nothing is left.
    EXPECT_EQ(text, "");
}

} // namespace
