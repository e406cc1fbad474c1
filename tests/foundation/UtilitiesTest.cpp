/*
 * Runs the string comparison, file stem and time stamp helpers of util against tables and fixed
 * times. The first two cases need no setup. The time stamp cases share a fixture that switches the
 * whole process to UTC and puts the earlier zone back, because the expected text holds only in a
 * known zone.
 */
#include "foundation/Utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

namespace {

struct EqualsCase {
    std::string a;
    std::string b;
    bool equal;
};

TEST(UtilitiesTest, ComparesWithoutRegardToAsciiCase) {
    const EqualsCase cases[] = {
        {"Cessna", "CESSNA", true},
        {"Cessna", "Cessna ", false},
        {"", "", true},
        {"b738", "B738", true},
        {"B738", "B739", false},
        {"a", "", false},
        {"[@`{", "{`@[", false},
        // Bytes beyond ASCII are compared as they are, whatever the locale folds them to.
        {"\xC4", "\xE4", false},
        {"\xC3\x84", "\xC3\xA4", false},
        {"\xC3\x84", "\xC3\x84", true},
    };
    for (const EqualsCase& c : cases) {
        EXPECT_EQ(util::iequals(c.a, c.b), c.equal) << "'" << c.a << "' vs '" << c.b << "'";
    }
}

TEST(UtilitiesTest, RootFileStemDropsEveryExtension) {
    // A dot at the start belongs to the stem, so ".profile.json" gives ".profile", while "a..b"
    // ends at the first dot after its start.
    const std::pair<const char*, const char*> cases[] = {
        {"Cessna_172.acf.kvd.json", "Cessna_172"},
        {"/presets/aircrafts/b738.acf.kvd.json", "b738"},
        {".profile.json", ".profile"},
        {".hidden", ".hidden"},
        {"a..b", "a"},
        {"plain", "plain"},
        {"folder/", ""},
        {"..", ".."},
        {".", "."},
    };
    for (const auto& [path, stem] : cases) {
        EXPECT_EQ(util::GetRootFileStem(path), stem) << path;
    }
}

class TimeStampTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        hadZone = zone != nullptr;
        // Copied before setenv, which may invalidate the pointer that getenv returned.
        savedZone = hadZone ? zone : "";
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (hadZone) {
            setenv("TZ", savedZone.c_str(), 1);
        } else {
            // A variable that was absent is removed again, since an empty TZ is not the same as
            // none.
            unsetenv("TZ");
        }
        tzset();
    }

    bool hadZone = false;
    std::string savedZone;
};

TEST_F(TimeStampTest, WritesTheStampOfTheGivenTime) {
    char stamp[32];
    // 3723 seconds are 1 hour, 2 minutes and 3 seconds after midnight on the leap day.
    std::size_t length = util::WriteLocalTimeStamp(951782400 + 3723, stamp);
    EXPECT_EQ(std::string(stamp, length), "2000.02.29-01.02.03");
    EXPECT_EQ(stamp[length], '\0');
}

TEST_F(TimeStampTest, WritesNothingIntoTooSmallABuffer) {
    // The stamp has 19 characters, so this buffer lacks just the byte for the closing NUL.
    char stamp[19];
    EXPECT_EQ(util::WriteLocalTimeStamp(951782400, stamp), 0u);
}

TEST_F(TimeStampTest, CurrentStampHasTheFileNameForm) {
    std::string stamp = util::GetLocalTimeStamp();
    EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}\.\d{2}\.\d{2}-\d{2}\.\d{2}\.\d{2})"))) << stamp;
}

} // namespace
