/*
 * Checks the table of twenty quick-preset slots on top of the JSON file handling: its default
 * content, its file form, and what loading does with unusual or broken files. A table that parses
 * is taken as it is, whatever its shape. One that does not parse is set aside under a second name
 * and replaced by empty slots.
 */
#include "plugin/QuickPresetsConfig.h"

#include "JsonFileFixture.h"

namespace {

using korvid::QuickPresetsConfig;
using korvid::test::readFile;
using QuickPresetsConfigTest = korvid::test::JsonFileTest;
using nlohmann::json;

void expectTwentyEmptySlots(const json& table) {
    ASSERT_TRUE(table.is_array());
    // A failed ASSERT leaves this helper but not the calling test.
    ASSERT_EQ(table.size(), 20u);
    for (const auto& slot : table) {
        EXPECT_EQ(slot, json::object({{"name", ""}}));
    }
}

TEST_F(QuickPresetsConfigTest, AFreshTableSavesAsTwentyThreeLineSlotsAndReadsBack) {
    QuickPresetsConfig table;
    table.saveToFile(file("quick_presets.json"));
    std::string slots;
    for (int slot = 0; slot < 20; ++slot) {
        slots += std::string(slot == 0 ? "" : ",\n") + "    {\n        \"name\": \"\"\n    }";
    }
    EXPECT_EQ(readFile(file("quick_presets.json")), "[\n" + slots + "\n]");

    QuickPresetsConfig loaded;
    // Clears the default slots, so the twenty found below must come from the file.
    loaded.json = nullptr;
    EXPECT_TRUE(loaded.loadFromFile(file("quick_presets.json")));
    expectTwentyEmptySlots(loaded.json);
}

TEST_F(QuickPresetsConfigTest, ATableOfAnotherShapeIsKeptAsItIs) {
    write(file("quick_presets.json"), R"([{"name": "Dusk", "extra": 1}, 7])");
    QuickPresetsConfig table;
    EXPECT_TRUE(table.loadFromFile(file("quick_presets.json")));
    table.saveToFile(file("quick_presets.json"));
    EXPECT_EQ(json::parse(readFile(file("quick_presets.json"))), json::parse(R"([{"extra": 1, "name": "Dusk"}, 7])"));
}

TEST_F(QuickPresetsConfigTest, AnUnparsableTableIsMovedAsideAndTheSlotsStartEmpty) {
    const std::string damaged = R"([{"name": "Dusk"}, {"name": )";
    write(file("quick_presets.json"), damaged);
    QuickPresetsConfig table;
    EXPECT_FALSE(table.loadFromFile(file("quick_presets.json")));
    // "Dusk" was readable before the break but is dropped, so the table is never half filled.
    expectTwentyEmptySlots(table.json);
    EXPECT_EQ(readFile(file("quick_presets.json.damaged")), damaged);
    // Saving writes a new table at the old path and must leave the set-aside copy alone.
    table.saveToFile(file("quick_presets.json"));
    EXPECT_EQ(readFile(file("quick_presets.json.damaged")), damaged);
    EXPECT_NE(logText().find("[json:warn] moved unparsable"), std::string::npos);
}

} // namespace
