/*
 * Drives the settings through real files: cases write a text, load it, and compare the flag, the
 * JSON kept beside it and the text saved back. The load's result tells whether the file was
 * parsed, not whether the flag was in it: it is false for an absent or unparsable file. An
 * unparsable file is also moved to a free name, so that the next save cannot overwrite it. The log
 * lines about this are checked as well.
 */
#include "plugin/Config.h"

#include "JsonFileFixture.h"

namespace {

using korvid::Config;
using korvid::test::readFile;
using ConfigTest = korvid::test::JsonFileTest;

constexpr const char* kDefaultText = "{\n    \"usePostWindowCallback\": false\n}";

TEST_F(ConfigTest, DefaultsAreSavedAsThreeLinesIntoANewFolder) {
    Config settings;
    settings.saveToFile(file("Korvid/config.json"));
    EXPECT_EQ(readFile(file("Korvid/config.json")), kDefaultText);
}

TEST_F(ConfigTest, LoadsTheFlagAndWritesOtherMembersBackUnchanged) {
    // The words after the closing brace are no JSON, yet the load succeeds and the save drops
    // them. Saved members come out in sorted order, so "zoom" moves behind the flag.
    write(file("config.json"), R"({"zoom": [1, 2], "usePostWindowCallback": true} and more)");
    Config settings;
    EXPECT_TRUE(settings.loadFromFile(file("config.json")));
    EXPECT_TRUE(settings.usePostWindowCallback);
    settings.saveToFile(file("config.json"));
    EXPECT_EQ(readFile(file("config.json")),
              "{\n    \"usePostWindowCallback\": true,\n    \"zoom\": [\n        1,\n        2\n    ]\n}");
}

TEST_F(ConfigTest, AnUnparsableFileIsMovedAsideBeforeDefaultsReplaceIt) {
    const struct {
        std::string damaged;
        const char* movedAs;
    } cases[] = {{"", "config.json.damaged"}, {"{\"usePostWindowCallback\": tr", "config.json.damaged.1"}};
    // The order of the cases matters: the first leaves "config.json.damaged" behind, so the second
    // has to go to "config.json.damaged.1".
    for (const auto& [damaged, movedAs] : cases) {
        SCOPED_TRACE(damaged);
        write(file("config.json"), damaged);
        Config settings;
        // Starts from the value that is not the default, so that false after the load shows a
        // reset and not an untouched member.
        settings.usePostWindowCallback = true;
        EXPECT_FALSE(settings.loadFromFile(file("config.json")));
        EXPECT_FALSE(settings.usePostWindowCallback);
        // The kept JSON has to go back as well, or the save below would not give the default text.
        EXPECT_EQ(settings.json, Config().json);
        EXPECT_FALSE(std::filesystem::exists(file("config.json")));
        EXPECT_EQ(readFile(file(movedAs)), damaged);
        settings.saveToFile(file("config.json"));
        EXPECT_EQ(readFile(file("config.json")), kDefaultText);
        EXPECT_EQ(readFile(file(movedAs)), damaged);
    }
    const std::string log = logText();
    EXPECT_NE(log.find("[json:error] exception caught while trying to load"), std::string::npos);
    EXPECT_NE(log.find("[json:warn] moved unparsable " + file("config.json").string() + " aside as " +
                       file("config.json.damaged").string()),
              std::string::npos);
    EXPECT_NE(log.find("[config:warn] config file was not successfully loaded, reverting to default "
                       "configs."),
              std::string::npos);
}

// The earlier copy may be the only one left of the user's settings.
TEST_F(ConfigTest, EveryDamagedFileIsKeptUnderTheFirstFreeName) {
    const std::string texts[] = {"{\"first\": ", "[\"second\", ", "third"};
    for (const std::string& text : texts) {
        write(file("config.json"), text);
        EXPECT_FALSE(Config().loadFromFile(file("config.json")));
    }
    EXPECT_EQ(readFile(file("config.json.damaged")), texts[0]);
    EXPECT_EQ(readFile(file("config.json.damaged.1")), texts[1]);
    EXPECT_EQ(readFile(file("config.json.damaged.2")), texts[2]);

    // A copy the user took away frees its name for the next one.
    std::filesystem::remove(file("config.json.damaged"));
    // The names with .1 and .2 are still taken. The search begins again at the name without a
    // number, so it fills the gap and leaves the later copies as they are.
    write(file("config.json"), "fourth");
    EXPECT_FALSE(Config().loadFromFile(file("config.json")));
    EXPECT_EQ(readFile(file("config.json.damaged")), "fourth");
    EXPECT_EQ(readFile(file("config.json.damaged.2")), texts[2]);

    EXPECT_NE(logText().find("[json:warn] moved unparsable " + file("config.json").string() + " aside as " +
                             file("config.json.damaged.2").string()),
              std::string::npos);
}

// Such a file is never rewritten before the next start, so raising would fail every enable.
TEST_F(ConfigTest, AParsedFileWithoutABooleanFlagKeepsTheDefault) {
    // Neither the number 1 nor the text "true" is converted to a boolean. An object keeps its
    // other members, while an array or null at the root has none to keep and is saved as the
    // default object.
    const struct {
        const char* text;
        const char* savedAs;
    } cases[] = {
        {"{}", kDefaultText},
        {R"({"usePostWindowCallback": 1})", kDefaultText},
        {R"({"usePostWindowCallback": "true", "other": 3})",
         "{\n    \"other\": 3,\n    \"usePostWindowCallback\": false\n}"},
        {"[true]", kDefaultText},
        {"null", kDefaultText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write(file("config.json"), c.text);
        Config settings;
        settings.usePostWindowCallback = true;
        // True means that the text was parsed; the missing flag shows only in the log.
        EXPECT_NO_THROW(EXPECT_TRUE(settings.loadFromFile(file("config.json"))));
        EXPECT_FALSE(settings.usePostWindowCallback);
        settings.saveToFile(file("config.json"));
        EXPECT_EQ(readFile(file("config.json")), c.savedAs);
    }
    EXPECT_NE(logText().find("[config:warn] config file " + file("config.json").string() +
                             " has no boolean \"usePostWindowCallback\", keeping the default."),
              std::string::npos);
}

TEST_F(ConfigTest, AnAbsentFileKeepsTheDefaults) {
    Config settings;
    EXPECT_FALSE(settings.loadFromFile(file("config.json")));
    EXPECT_FALSE(settings.usePostWindowCallback);
    EXPECT_EQ(settings.json, Config().json);
    // There was no file to move, so no copy may appear.
    EXPECT_FALSE(std::filesystem::exists(file("config.json.damaged")));
}

} // namespace
