/*
 * Checks how shader uniform values are turned into typed JSON entries and back. ValueSetter visits
 * a UniformValue and stores an object with "type" and "value" under a name; setUniVal() reads such
 * an object and lets its type decide which alternative the variable holds afterwards. Reading has
 * three outcomes that the tests keep apart: the value is replaced, the entry is ignored, or a type
 * error is raised with the old value kept. The last test takes both directions through a file on
 * disk.
 */
#include "plugin/Preset.h"

#include "JsonFileFixture.h"

#include <glm/gtc/matrix_access.hpp>

#include <cmath>
#include <limits>

namespace {

using korvid::Preset;
using korvid::test::readFile;
using nlohmann::json;
using PresetFileTest = korvid::test::JsonFileTest;

// Gives null when the setter stored nothing, so a value left out differs from any stored object.
json encode(const UniformValue& value) {
    json target = json::object();
    std::visit(Preset::ValueSetter{"v", &target}, value);
    return target.contains("v") ? target["v"] : json();
}

// Works on its own copy of the start value, which lets a test see both the new alternative and an
// unchanged one.
UniformValue decode(UniformValue start, const json& encoded) {
    Preset::setUniVal(start, encoded);
    return start;
}

json encoded(const char* type, json value) {
    // A braced list whose elements are pairs starting with a string becomes a JSON object, while a
    // list of plain numbers passed as the value becomes an array.
    return {{"type", type}, {"value", std::move(value)}};
}

TEST(PresetDefault, ListsEveryEffectActiveButTheDepthOfField) {
    const Preset preset;
    // The whole text is compared, so adding, renaming or switching an effect in the default
    // document needs a change here too.
    EXPECT_EQ(JsonObject::serialise(preset.json), "{\n"
                                                  "    \"Color Temp\": {\n        \"active\": true\n    },\n"
                                                  "    \"Contrast [Curves]\": {\n        \"active\": true\n    },\n"
                                                  "    \"Depth of Field\": {\n        \"active\": false\n    },\n"
                                                  "    \"Film Grain\": {\n        \"active\": true\n    },\n"
                                                  "    \"Lift, Gamma & Gain\": {\n        \"active\": true\n    },\n"
                                                  "    \"Saturation\": {\n        \"active\": true\n    },\n"
                                                  "    \"Sepia\": {\n        \"active\": true\n    },\n"
                                                  "    \"Sharpen\": {\n        \"active\": true\n    },\n"
                                                  "    \"Vignette\": {\n        \"active\": true\n    }\n"
                                                  "}");
}

TEST(PresetEncoding, EveryAlternativeIsStoredWithItsTypeName) {
    glm::mat2 mat2(0.0f);
    // Indexing a glm matrix gives a column, so the stored order is column by column: 1, 2, then 3,
    // 4.
    mat2[0] = {1, 2};
    mat2[1] = {3, 4};
    glm::mat3 mat3(0.0f);
    // The middle column stays zero and must still be written, as the nine numbers are read by
    // position.
    mat3[0] = {1, 2, 3};
    mat3[2] = {7, 8, 9};
    const struct {
        UniformValue value;
        json expected;
    } cases[] = {
        {true, encoded("boolean", true)},
        {std::int32_t{-7}, encoded("int32", -7)},
        {0.1f, encoded("float32", 0.10000000149011612)},
        {0.1, encoded("float32", 0.10000000149011612)},
        {std::uint32_t{4294967295u}, encoded("uint32", 4294967295u)},
        {glm::vec2(0.5f, 1), encoded("vec2", {0.5, 1.0})},
        {glm::vec3(1, 2, 3), encoded("vec3", {1.0, 2.0, 3.0})},
        {glm::vec4(1, 2, 3, 4), encoded("vec4", {1.0, 2.0, 3.0, 4.0})},
        {mat2, encoded("mat2", {1.0, 2.0, 3.0, 4.0})},
        {mat3, encoded("mat3", {1.0, 2.0, 3.0, 0.0, 0.0, 0.0, 7.0, 8.0, 9.0})},
    };
    for (const auto& c : cases) {
        // Names the failing case by the index of its alternative in the variant.
        SCOPED_TRACE(c.value.index());
        EXPECT_EQ(encode(c.value), c.expected);
    }
}

TEST(PresetEncoding, AFloatRoundTripsExactlyThroughTheFileText) {
    json uniforms = json::object();
    Preset::ValueSetter{"uStrength", &uniforms}(0.1f);
    const std::string text = JsonObject::serialise(uniforms);
    EXPECT_NE(text.find("0.10000000149011612"), std::string::npos);
    // The start value is an integer, so getting a float back shows that the type came from the
    // text. The 17 digits are enough to narrow to the same 0.1f.
    const UniformValue read = decode(std::int32_t{0}, json::parse(text)["uStrength"]);
    EXPECT_EQ(std::get<float>(read), 0.1f);
}

// null would be written, and reading null back raises, so the plug-in would fail on its own file.
TEST(PresetEncoding, ANonFiniteValueIsLeftOutInsteadOfWrittenAsNull) {
    const float inf = std::numeric_limits<float>::infinity();
    // 1e300 is finite as a double but too large for a float, which is what gets stored. One bad
    // component is enough to leave out a whole vector or matrix.
    const UniformValue nonFinite[] = {std::numeric_limits<float>::quiet_NaN(), -inf, 1e300, glm::vec3(0, inf, 0),
                                      glm::mat2(std::nanf(""))};
    for (const auto& value : nonFinite) {
        SCOPED_TRACE(value.index());
        // "v" already holds 1.0. It has to be removed and not merely skipped, or the old number
        // would pass for the current one; "w" must stay.
        json uniforms = json::object({{"v", encoded("float32", 1.0)}, {"w", encoded("int32", 2)}});
        std::visit(Preset::ValueSetter{"v", &uniforms}, value);
        EXPECT_EQ(uniforms, json::object({{"w", encoded("int32", 2)}}));
    }
    // A null document has no members, and the library's erase by key raises on null, so the setter
    // must cope with a target that was never filled.
    json fresh;
    EXPECT_NO_THROW(Preset::ValueSetter({"v", &fresh})(std::nanf("")));
}

TEST(PresetReading, TheDocumentDecidesTheAlternativeAndIntegersAreClamped) {
    glm::mat2 mat2;
    mat2[0] = {1, 2};
    mat2[1] = {3, 4};
    const struct {
        UniformValue start;
        json encoded;
        UniformValue expected;
    } cases[] = {
        {1.0f, encoded("int32", 2.75), std::int32_t{2}},
        {1.0f, encoded("int32", -2.75), std::int32_t{-2}},
        {1.0f, encoded("int32", true), std::int32_t{1}},
        {std::int32_t{0}, encoded("int32", 1e20), std::numeric_limits<std::int32_t>::max()},
        {std::int32_t{0}, encoded("int32", -1e20), std::numeric_limits<std::int32_t>::min()},
        {std::int32_t{0}, encoded("int32", 4294967295u), std::numeric_limits<std::int32_t>::max()},
        {std::int32_t{0}, encoded("uint32", -1), std::uint32_t{0}},
        {std::int32_t{0}, encoded("uint32", 1e12), std::numeric_limits<std::uint32_t>::max()},
        {std::int32_t{0}, encoded("uint32", 42), std::uint32_t{42}},
        {std::int32_t{5}, encoded("float32", 3), 3.0f},
        {0.5, encoded("float32", 0.25), 0.25f},
        {false, encoded("float32", false), 0.0f},
        {0.0f, encoded("boolean", true), true},
        {0.0f, encoded("vec3", {1, 2, 3, 4, 5}), glm::vec3(1, 2, 3)},
        {0.0f, encoded("vec2", {true, 0.5}), glm::vec2(1, 0.5f)},
        {0.0f, encoded("mat2", {1, 2, 3, 4}), mat2},
        {0.0f, encoded("mat3", {1, 2, 3, 4, 5, 6, 7, 8, 9}),
         glm::mat3(glm::vec3(1, 2, 3), glm::vec3(4, 5, 6), glm::vec3(7, 8, 9))},
        {0.0f, encoded("vec4", {1, 2, 3, 4}), glm::vec4(1, 2, 3, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoded.dump());
        // Variants are equal only if they hold the same alternative, so this checks the type as
        // well as the number.
        EXPECT_EQ(decode(c.start, c.encoded), c.expected);
    }
}

TEST(PresetReading, ValuesThatNameNothingReadableChangeNothing) {
    // Type names are case-sensitive, and an array that is too short, 2 of 3 or 8 of 9 numbers, is
    // ignored like an unknown type. Surplus numbers, in contrast, are accepted.
    const json cases[] = {
        encoded("Float32", 2.0),
        encoded("texture", 2u),
        encoded("any", 2),
        encoded("mat4", json::array({1, 2})),
        encoded("vec3", {1.0, 2.0}),
        encoded("mat3", {1, 2, 3, 4, 5, 6, 7, 8}),
        json::object({{"type", "float32"}}),
        json::object({{"value", 2.0}}),
        json::array({"float32", 2.0}),
        json(2.0),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dump());
        EXPECT_EQ(decode(0.75f, c), UniformValue(0.75f));
    }
}

TEST(PresetReading, MalformedValuesRaiseTheTypeErrorAndKeepTheValue) {
    // Here the type is known but the value has the wrong kind. A boolean reads as a number, but
    // the number 1 does not read as a boolean.
    const json cases[] = {
        json::object({{"type", 3}, {"value", 2.0}}),
        encoded("boolean", 1),
        encoded("int32", "3"),
        encoded("float32", nullptr),
        encoded("uint32", json::array({1})),
        encoded("vec2", 1.0),
        encoded("vec2", {"a", 1}),
        encoded("mat2", {1, 2, nullptr, 4}),
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dump());
        UniformValue value = 0.75f;
        EXPECT_THROW(Preset::setUniVal(value, c), json::type_error);
        // In the mat2 case two good numbers come before the null, so the result must be complete
        // before it is assigned.
        EXPECT_EQ(value, UniformValue(0.75f));
    }
}

TEST_F(PresetFileTest, ADocumentWithANonFiniteValueReadsBackFromItsOwnFile) {
    Preset preset;
    auto& uniforms = preset.json["Depth of Field"]["uniforms"];
    uniforms = json::object();
    std::visit(Preset::ValueSetter{"uAutoLensControl", &uniforms}, UniformValue(true));
    // Must not reach the file: it would be written as null, which setUniVal() refuses with a type
    // error.
    std::visit(Preset::ValueSetter{"uFocus", &uniforms}, UniformValue(std::nanf("")));
    preset.saveToFile(file("Mine.kvd.json"));
    EXPECT_EQ(readFile(file("Mine.kvd.json")).find("null"), std::string::npos);

    Preset loaded;
    ASSERT_TRUE(loaded.loadFromFile(file("Mine.kvd.json")));
    // Equal because the value was dropped from the document in memory at encoding, not just from
    // the file.
    EXPECT_EQ(loaded.json, preset.json);
    for (const auto& [name, value] : loaded.json["Depth of Field"]["uniforms"].items()) {
        UniformValue read = false;
        EXPECT_NO_THROW(Preset::setUniVal(read, value)) << name;
    }
    EXPECT_EQ(folderEntries(), std::set<std::string>{"Mine.kvd.json"});
    EXPECT_NE(logText().find("[json:warn] uFocus is not finite and is left out of the preset"), std::string::npos);
}

} // namespace
