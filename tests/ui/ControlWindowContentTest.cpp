#include "ui/ControlWindowContent.h"
#include "ImContentFixture.h"
#include "gfx/Texture.h"
#include "gfx/fx/Effect.h"
#include "plugin/QuickPresetsConfig.h"
#include "simhost/PngWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>

namespace korvid::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// An effect with a name and nothing to draw: all the effects window looks at.
class NamedEffect : public gfx::fx::Effect {
public:
    explicit NamedEffect(std::string name) : Effect(std::move(name), gfx::fx::colorEffectOutputParams) {}
};

class EffectsControlTest : public ImContentTest {
protected:
    void SetUp() override {
        ImContentTest::SetUp();
        for (const char* name : {"Contrast [Curves]", "Saturation", "Sepia", "Vignette"}) {
            available.push_back(std::make_shared<NamedEffect>(name));
        }
        active = available;
        window->content = [this] { ui::buildEffectsControl(available, active); };
    }

    std::vector<std::string> activeNames() const {
        std::vector<std::string> names;
        for (const auto& effect : active) {
            names.push_back(effect->getName());
        }
        return names;
    }

    // The window's rows top to bottom: the header of the available effects, one checkbox per
    // effect, the header of the active ones, one item per active effect.
    std::vector<FoundItem> rows() { return scanItems(); }
    FoundItem checkbox(const std::vector<FoundItem>& items, std::size_t effect) { return items.at(1 + effect); }
    FoundItem activeItem(const std::vector<FoundItem>& items, std::size_t place) {
        return items.at(2 + available.size() + place);
    }

    ui::EffectList available;
    ui::EffectList active;
};

TEST_F(EffectsControlTest, EveryRowIsItsOwnItemThoughACheckboxAndAnActiveItemShareTheirName) {
    const auto items = rows();
    ASSERT_EQ(items.size(), 2 + 2 * available.size());
    std::set<ImGuiID> ids;
    for (const FoundItem& item : items) {
        ids.insert(item.id);
    }
    EXPECT_EQ(ids.size(), items.size());
    EXPECT_THAT(window->shownText, HasSubstr("Available Effects"));
    EXPECT_THAT(window->shownText, HasSubstr("Active Effects - Drag to Reorder - Bottom is Last"));
}

TEST_F(EffectsControlTest, UncheckingEveryEffectEmptiesTheListAndRecheckingAppends) {
    auto items = rows();
    for (std::size_t i = 0; i < available.size(); ++i) {
        tap(checkbox(items, i).centre());
    }
    EXPECT_TRUE(active.empty());

    tap(checkbox(items, 2).centre());
    tap(checkbox(items, 0).centre());
    EXPECT_THAT(activeNames(), ElementsAre("Sepia", "Contrast [Curves]"));
    // Unchecking keeps the order of the rest.
    tap(checkbox(items, 3).centre());
    tap(checkbox(items, 2).centre());
    EXPECT_THAT(activeNames(), ElementsAre("Contrast [Curves]", "Vignette"));
}

TEST_F(EffectsControlTest, AHeldItemMovesOnePlacePerFrameTowardsTheMouseUntilItIsUnderIt) {
    const auto items = rows();
    const auto last = activeItem(items, 3).centre();
    const auto first = activeItem(items, 0).centre();
    host().mouse(xplm_MouseDown, last[0], last[1]);
    host().runFrame();
    host().mouse(xplm_MouseDrag, first[0], first[1]);
    host().runFrame();
    EXPECT_THAT(activeNames(), ElementsAre("Contrast [Curves]", "Saturation", "Vignette", "Sepia"));
    host().runFrame();
    EXPECT_THAT(activeNames(), ElementsAre("Contrast [Curves]", "Vignette", "Saturation", "Sepia"));
    // The mouse has stopped; the item still goes on towards it, and stays once under it.
    host().runFrame();
    EXPECT_THAT(activeNames(), ElementsAre("Vignette", "Contrast [Curves]", "Saturation", "Sepia"));
    host().runFrames(3);
    EXPECT_THAT(activeNames(), ElementsAre("Vignette", "Contrast [Curves]", "Saturation", "Sepia"));
    host().mouse(xplm_MouseUp, first[0], first[1]);
    host().runFrame();

    // The first dragged upward and the last dragged downward have nowhere to go.
    const auto header = items.at(1 + available.size()).centre();
    const auto below = std::array<int, 2>{last[0], activeItem(items, 3).bottom - 40};
    struct Case {
        std::array<int, 2> from, to;
    } cases[] = {{first, header}, {last, below}};
    for (const Case& c : cases) {
        host().mouse(xplm_MouseDown, c.from[0], c.from[1]);
        host().runFrame();
        host().mouse(xplm_MouseDrag, c.to[0], c.to[1]);
        host().runFrames(3);
        host().mouse(xplm_MouseUp, c.to[0], c.to[1]);
        host().runFrame();
        EXPECT_THAT(activeNames(), ElementsAre("Vignette", "Contrast [Curves]", "Saturation", "Sepia"));
    }
}

class QuickPresetConfigTest : public ImContentTest {
protected:
    void SetUp() override {
        ImContentTest::SetUp();
        window->content = [this] { ui::buildQuickPresetConfig(table, presetNames); };
        // The slots being set are the plug-in's, shared by every test: each test leaves none.
        host().runFrame();
        ASSERT_THAT(window->shownText, Not(HasSubstr("Setting")));
    }

    // The slot's row as shown, "Preset #n: name".
    std::string shownSlot(int slot) const {
        const std::regex row("Preset #" + std::to_string(slot) + ": +([^\\n\\[]*?) *(\\[|\\n|$)");
        std::smatch match;
        return std::regex_search(window->shownText, match, row) ? match[1].str() : "<missing>";
    }

    int loggedWarnings() { return countOf(logText(), "[QuickPresetConfigWindow:warn]"); }

    nlohmann::json table;
    std::vector<std::string> presetNames{"Alpha", "Beta", "Gamma"};
};

TEST_F(QuickPresetConfigTest, ShortAndDamagedTablesShowEmptySlotsAndLogOnce) {
    struct Case {
        const char* what;
        nlohmann::json table;
        std::vector<std::string> shown; // slots 1 to 4
        bool damaged;
        bool grows; // to twenty slots as the rows are drawn
    };
    const Case cases[] = {
        {"null", nullptr, {"Empty", "Empty", "Empty", "Empty"}, false, true},
        {"short",
         nlohmann::json::parse(R"([{"name": "Alpha"}, {"name": ""}, null])"),
         {"Alpha", "Empty", "Empty", "Empty"},
         false,
         true},
        {"damaged slots",
         nlohmann::json::parse(R"([5, {"name": 7}, "Beta", {"other": "Gamma"}])"),
         {"Empty", "Empty", "Empty", "Empty"},
         true,
         true},
        {"an object", nlohmann::json::parse(R"({"name": "Alpha"})"), {"Empty", "Empty", "Empty", "Empty"}, true, false},
        {"a text", "Alpha", {"Empty", "Empty", "Empty", "Empty"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table = c.table;
        logText();
        host().runFrames(4);
        for (int slot = 1; slot <= 4; ++slot) {
            EXPECT_EQ(shownSlot(slot), c.shown[slot - 1]) << "slot " << slot;
        }
        EXPECT_EQ(shownSlot(20), "Empty");
        EXPECT_EQ(loggedWarnings(), c.damaged ? 1 : 0);
        if (c.grows) {
            EXPECT_EQ(table.size(), 20u);
        } else {
            EXPECT_EQ(table, c.table);
        }
        // A sound table afterwards, so the next damage is news again.
        table = nullptr;
        host().runFrame();
    }
}

TEST_F(QuickPresetConfigTest, AssigningASlotOfAWrongShapedTableMakesTwentyEmptySlotsWithThatOne) {
    table = nlohmann::json::parse(R"({"broken": true})");
    auto items = scanItems();
    ASSERT_GE(items.size(), 10u); // one "Set" button per slot in view
    tap(items[4].centre());
    host().runFrame();
    EXPECT_THAT(window->shownText, HasSubstr("Setting Preset #5: "));
    // A second slot in setting mode at the same time has choices of its own.
    items = scanItems();
    tap(items[4 + 3 + 1].centre());
    items = scanItems();
    // Slots 1 to 4's "Set", slot 5's three choices, slot 6's "Set", slot 7's three choices.
    ASSERT_GE(items.size(), 4u + 3u + 1u + 3u);
    const FoundItem beta = items[4 + 1];
    tap(beta.centre());
    ASSERT_TRUE(table.is_array());
    ASSERT_EQ(table.size(), 20u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i], nlohmann::json({{"name", i == 4 ? "Beta" : ""}})) << i;
    }
    host().runFrame();
    EXPECT_EQ(shownSlot(5), "Beta");
    EXPECT_THAT(window->shownText, HasSubstr("Setting Preset #7: "));
    // Slot 7 back to its row, for the next test.
    items = scanItems();
    tap(items[4 + 1 + 1].centre());
    host().runFrame();
    EXPECT_EQ(shownSlot(7), "Alpha");
}

TEST_F(QuickPresetConfigTest, AssigningAShortTablesSlotKeepsTheOthersAndMakesItAnObject) {
    table = nlohmann::json::parse(R"([{"name": "Gamma"}, 3])");
    auto items = scanItems();
    tap(items[1].centre());
    items = scanItems();
    tap(items[1 + 0].centre());
    EXPECT_EQ(table[0], nlohmann::json({{"name", "Gamma"}}));
    EXPECT_EQ(table[1], nlohmann::json({{"name", "Alpha"}}));
    host().runFrame();
    EXPECT_EQ(shownSlot(2), "Alpha");
}

TEST_F(QuickPresetConfigTest, NamesAreShownAsTheyAreNeverAsFormats) {
    presetNames = {"100%s done", "a##b"};
    table = nlohmann::json::parse(R"([{"name": "100%s done"}, {"name": "a##b"}])");
    host().runFrame();
    EXPECT_EQ(shownSlot(1), "100%s done");
    EXPECT_EQ(shownSlot(2), "a##b");
}

class ScreenshotOverlayTest : public ImContentTest {
protected:
    void SetUp() override {
        ImContentTest::SetUp();
        // A parent whose name holds ".png" catches a filter that looks at the whole path.
        folder = host().root() / "x.png" / "overlays";
        std::filesystem::remove_all(folder.parent_path());
        window->content = [this] { ui::buildScreenshotOverlayControls(folder, texture); };
    }
    void TearDown() override {
        texture.reset();
        ImContentTest::TearDown();
    }

    // A 4 x 2 picture, red on its left half, blue on its right.
    void writePicture(const std::filesystem::path& file) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool red = x < 2;
                rgba.insert(rgba.end(), {std::uint8_t(red ? 255 : 0), 0, std::uint8_t(red ? 0 : 255), 255});
            }
        }
        ASSERT_TRUE(simhost::WriteBottomUpPng(file, 4, 2, rgba));
    }

    std::vector<std::string> listed() {
        std::vector<std::string> names;
        const auto text = window->shownText;
        const auto start = text.find("Select a file to use as overlay:");
        std::istringstream lines(text.substr(start == std::string::npos ? 0 : start));
        std::string line;
        std::getline(lines, line);
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            for (std::string word; std::getline(words, word, ' ');) {
                if (!word.empty() && word != "|") {
                    names.push_back(word);
                }
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path folder;
    std::shared_ptr<gfx::Texture> texture;
};

TEST_F(ScreenshotOverlayTest, ListsTheFilesWhoseNameHoldsPngAndMakesAMissingFolder) {
    host().runFrame();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    writePicture(folder / "a.png");
    writePicture(folder / "b.PNG");
    writePicture(folder / "c.png.bak");
    std::filesystem::create_directory(folder / "d.png");
    writePicture(folder / "e.jpg");
    host().runFrame();
    EXPECT_THAT(listed(), ElementsAre("a.png", "c.png.bak"));
    EXPECT_THAT(window->shownText, Not(HasSubstr("Overlay is active")));
    // A file added later is listed in the next frame.
    writePicture(folder / "f.png");
    host().runFrame();
    EXPECT_THAT(listed(), ElementsAre("a.png", "c.png.bak", "f.png"));
}

TEST_F(ScreenshotOverlayTest, ChoosingAPictureLaysItOverClearTakesItAwayAndABrokenOneIsNotTaken) {
    writePicture(folder.parent_path() / "whole.png");
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(folder.parent_path() / "whole.png", folder / "a.png");
    {
        std::ifstream in(folder / "a.png", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(folder / "t.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    auto items = scanItems();
    ASSERT_EQ(items.size(), 2u); // a.png, t.png in the order the folder gives them
    // Cells of one row, left to right, as the folder gave them.
    const bool aFirst = window->shownText.find("a.png") < window->shownText.find("t.png");
    const FoundItem picture = items[aFirst ? 0 : 1];
    const FoundItem broken = items[aFirst ? 1 : 0];

    tap(broken.centre());
    EXPECT_EQ(texture, nullptr);
    EXPECT_EQ(countOf(logText(), "[KorvidOverlay:warn]"), 1);

    tap(picture.centre());
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(texture->loaded);
    EXPECT_EQ(texture->width, 4);
    EXPECT_EQ(texture->height, 2);
    host().runFrame();
    EXPECT_THAT(window->shownText, HasSubstr("Overlay is active"));

    // The broken picture leaves the chosen one in place.
    const auto chosen = texture;
    items = scanItems();
    ASSERT_EQ(items.size(), 3u); // "Clear" and the two files
    tap(items[aFirst ? 2 : 1].centre());
    EXPECT_EQ(texture, chosen);

    tap(items[0].centre());
    EXPECT_EQ(texture, nullptr);
    host().runFrame();
    EXPECT_THAT(window->shownText, Not(HasSubstr("Overlay is active")));
}

} // namespace
} // namespace korvid::test
