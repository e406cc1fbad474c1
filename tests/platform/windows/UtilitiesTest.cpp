/*
 * Checks the text, path and time helpers against fixed expectations: UTF-8 to a path and back, a
 * time stamp written into the caller's buffer, and UTF-16 to UTF-8 under a byte limit. The path
 * cases mix accented Latin, Greek and CJK letters, and one also asks the file system which name it
 * stored. The UTF-16 cases share one test body that runs over a table.
 */
#include "foundation/Utilities.h"
#include "platform/windows/Utf16Text.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

const std::string kAccentedCjk = "Korvid plug-in é ü Ωμέγα 日本語 ✈";

TEST(PathFromUtf8, ReadsTheTextAsUtf8NotTheAnsiCodePage) {
    std::filesystem::path path = util::PathFromUtf8(kAccentedCjk);
    EXPECT_EQ(path.wstring(), L"Korvid plug-in \u00e9 \u00fc \u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c\u8a9e \u2708");
    EXPECT_EQ(util::Utf8FromPath(path), kAccentedCjk);
}

TEST(PathFromUtf8, NamesTheFileTheSystemShows) {
    TempFolder folder;
    std::filesystem::path file = folder.path / util::PathFromUtf8("préset 日本.kvd.json");
    std::ofstream(file) << "{}";
    bool found = false;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path)) {
        found = found || util::Utf8FromPath(entry.path().filename()) == "préset 日本.kvd.json";
    }
    EXPECT_TRUE(found);
}

TEST(PathFromUtf8, RefusesTextThatIsNotUtf8) {
    // 0xE9 opens a three-byte sequence in UTF-8 and nothing follows it, so the text is cut short,
    // not merely unusual.
    EXPECT_THROW(util::PathFromUtf8("caf\xe9"), std::filesystem::filesystem_error);
}

TEST(WriteLocalTimeStamp, GivesTheLocalTimeInTheFileNameForm) {
    char stamp[32];
    // 3723 seconds are 1 h 2 min 3 s past a whole number of days, hence ".02.03". The hour depends
    // on the time zone, so the test leaves it out; minutes hold for zones whole hours from UTC.
    std::size_t length = util::WriteLocalTimeStamp(951782400 + 3723, stamp);
    ASSERT_EQ(length, 19u);
    std::string text(stamp, length);
    EXPECT_EQ(text[4], '.');
    EXPECT_EQ(text[10], '-');
    EXPECT_EQ(text.substr(13), ".02.03");
    // Ten characters cannot hold the 19, and the result is 0, not a stamp cut short.
    EXPECT_EQ(util::WriteLocalTimeStamp(951782400, std::span<char>(stamp, 10)), 0u);
}

struct Utf16Case {
    const char* name;
    std::u16string text;
    std::size_t maxBytes;
    std::string expected;
};

void PrintTo(const Utf16Case& testCase, std::ostream* out) {
    *out << testCase.name;
}

class Utf8FromUtf16Test : public testing::TestWithParam<Utf16Case> {};

TEST_P(Utf8FromUtf16Test, Converts) {
    EXPECT_EQ(util::Utf8FromUtf16(GetParam().text, GetParam().maxBytes), GetParam().expected);
}

// "aé日" takes 1 + 2 + 3 = 6 bytes: a limit of 4 drops the whole last character and leaves 3 bytes,
// while 6 keeps it.
INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8FromUtf16Test,
    testing::Values(
        Utf16Case{"AccentsGreekCjkEmoji", u"é Ω 日本 \U0001F600", std::string::npos, "é Ω 日本 \U0001F600"},
        Utf16Case{"EndsAtTheFirstNul", std::u16string(u"ab\0cd", 5), std::string::npos, "ab"},
        Utf16Case{"LoneHighSurrogate", std::u16string(u"a") + char16_t(0xD800) + u"b", std::string::npos,
                  "a\uFFFD"
                  "b"},
        Utf16Case{"LoneLowSurrogate", std::u16string(u"a") + char16_t(0xDC00), std::string::npos, "a\uFFFD"},
        Utf16Case{"HighSurrogateAtTheEnd", std::u16string(u"x") + char16_t(0xDBFF), std::string::npos, "x\uFFFD"},
        Utf16Case{"CapKeepsWholeCharacters", u"aé日", 4, "aé"}, Utf16Case{"CapExactlyFilled", u"aé日", 6, "aé日"}),
    [](const testing::TestParamInfo<Utf16Case>& info) { return std::string(info.param.name); });

} // namespace
