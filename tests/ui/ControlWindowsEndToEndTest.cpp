// The control windows of the real plug-in, opened from its "Advanced" menu under the simhost
// program: where they open, what their clicks do to the frame, the files they read, and their
// pictures under the build folder's "screenshots".
#include "ImContentFixture.h"
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"
#include "gfx/Texture.h"
#include "gfx/fx/Effect.h"
#include "kwui/FloatingWindow.h"
#include "simhost/PngWriter.h"
#include "ui/ControlWindowContent.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvid::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Where every control window opens, 450 x 500 boxels (one pixel each at the default UI scale).
constexpr int kLeft = 50, kTop = 600, kRight = 500, kBottom = 100;
constexpr int kFrameWidth = 1280, kFrameHeight = 800;

constexpr const char* kEffectsMenu = "Korvid > Advanced > Effects control";
constexpr const char* kQuickPresetsMenu = "Korvid > Advanced > Quick Presets";
constexpr const char* kOverlayMenu = "Korvid > Advanced > Screenshot Overlay";

using Rgba = std::array<std::uint8_t, 4>;

bool insideWindow(int x, int yFromBottom) {
    return x >= kLeft && x < kRight && yFromBottom >= kBottom && yFromBottom < kTop;
}

// How many pixels outside the control windows' place fail `same(a, b, yFromBottom)`; the windows
// themselves show hover and state, not the frame.
template <typename Same> int differingOutsideWindow(const Picture& a, const Picture& b, Same same) {
    if (a.rgb.empty() || a.width != b.width || a.height != b.height) {
        return -1;
    }
    int differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (!insideWindow(x, y) && !same(a.at(x, y), b.at(x, y), y)) {
                ++differing;
            }
        }
    }
    return differing;
}

int differingOutsideWindow(const Picture& a, const Picture& b) {
    return differingOutsideWindow(a, b, [](const Rgb& left, const Rgb& right, int) { return left == right; });
}

// A picture of the frame's size in one colour over its top half and another below, written as
// an RGBA8 PNG.
void writeHalvesPng(const fs::path& file, Rgba top, Rgba bottom) {
    std::vector<std::uint8_t> pixels;
    pixels.reserve(std::size_t(kFrameWidth) * kFrameHeight * 4);
    for (int y = 0; y < kFrameHeight; ++y) {
        const Rgba& colour = y >= kFrameHeight / 2 ? top : bottom;
        for (int x = 0; x < kFrameWidth; ++x) {
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
    }
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(simhost::WriteBottomUpPng(file, kFrameWidth, kFrameHeight, pixels));
}

constexpr Rgba kHalfRed = {255, 0, 0, 128};
constexpr Rgba kClear = {0, 0, 0, 0};

// A preset with three colour effects whose order shows in the frame, each strong enough that
// any two orders differ.
json threeColourEffects() {
    const auto uniform = [](double value) { return json{{"type", "float32"}, {"value", value}}; };
    return {{"Color Temp", {{"active", true}, {"uniforms", {{"uTemp", uniform(1.0)}}}}},
            {"Saturation", {{"active", true}, {"uniforms", {{"uAdjustment", uniform(2.0)}}}}},
            {"Sepia", {{"active", true}, {"uniforms", {{"uIntensity", uniform(0.8)}}}}}};
}

json onlySepia() {
    return {{"Sepia", {{"active", true}, {"uniforms", {{"uIntensity", {{"type", "float32"}, {"value", 1.0}}}}}}}};
}

// One simulator root for runs of the simhost program with the tests' build of the plug-in, which
// starts from the three colour effects (no effect that changes with time), so frames of one run
// and of different runs compare pixel for pixel.
struct WindowsRun {
    fs::path folder;

    explicit WindowsRun(fs::path simulatorRoot) : folder(std::move(simulatorRoot)) {
        write(plugin() / "last.kvd.json", threeColourEffects().dump());
    }

    fs::path prefs() const { return folder / "Output/preferences/Korvid"; }
    fs::path plugin() const { return folder / "Resources/plugins/Korvid"; }
    fs::path overlays() const { return prefs() / "overlays"; }
    fs::path shot(const std::string& name) const { return folder / (name + ".png"); }
    Picture picture(const std::string& name) const { return Picture::load(shot(name)); }

    void write(const fs::path& file, const std::string& text) const {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    SimhostRun run(const std::string& scenario, bool withPlugin = true, std::vector<std::string> options = {}) const {
        write(folder / "scenario.txt", scenario);
        std::vector<std::string> arguments = std::move(options);
        arguments.push_back((folder / "scenario.txt").string());
        if (withPlugin) {
            arguments.insert(arguments.begin(), {"--plugin", SimhostRun::pluginBinary().string()});
        }
        return SimhostRun::run(folder, arguments);
    }
};

// Scenario lines, at boxels from the lower left corner of a desktop whose own corner is `desktop`.
using Desktop = std::array<int, 2>;
std::string tapStep(std::array<int, 2> at, Desktop desktop = {0, 0}) {
    std::ostringstream step;
    const int x = desktop[0] + at[0], y = desktop[1] + at[1];
    step << "mouse down " << x << ' ' << y << "\nframes 1\nmouse up " << x << ' ' << y << "\nframes 1\n";
    return step.str();
}
std::string tapStep(const FoundItem& item) {
    return tapStep(item.centre());
}
// A checkbox is pressed on its box, at the left of its row.
std::string tapBoxStep(const FoundItem& item, Desktop desktop = {0, 0}) {
    return tapStep(std::array<int, 2>{item.left + 6, (item.top + item.bottom) / 2}, desktop);
}
// Two frames let a change made while the window draws reach the frame.
std::string shot(const WindowsRun& run, const std::string& name) {
    return "frames 2\nscreenshot " + run.shot(name).string() + "\n";
}
std::string screenshotFor(const std::string& name) {
    return "screenshot " + (fs::path(KORVID_BUILD_DIR) / "screenshots" / (name + ".png")).string() + "\n";
}

int logCount(const SimhostRun& run, const std::string& part) {
    const auto lines = run.logLines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                          [&](const auto& line) { return line.find(part) != std::string::npos; }));
}

// An effect with a name and nothing to draw: all the effects window looks at.
class NamedEffect : public gfx::fx::Effect {
public:
    explicit NamedEffect(std::string name) : Effect(std::move(name), gfx::fx::colorEffectOutputParams) {}
};

// The plug-in's windows are in another process: where their items lie is learnt here, from the
// same content builder in a window of the same size, and moved to where the plug-in's windows
// open.
class ControlWindowsEndToEnd : public ImContentTest {
protected:
    std::vector<FoundItem> placedItems(const std::function<void()>& content) {
        window->content = content;
        auto items = scanItems();
        int left = 0, top = 0, right = 0, bottom = 0;
        XPLMGetWindowGeometry(window->getXWindow(), &left, &top, &right, &bottom);
        for (FoundItem& item : items) {
            item.left += kLeft - left;
            item.right += kLeft - left;
            item.top += kTop - top;
            item.bottom += kTop - top;
        }
        return items;
    }

    static WindowsRun freshRun(const std::string& name) {
        return WindowsRun(freshFolder("control-windows-e2e/" + name));
    }

    // The scene as the simulator draws it with no plug-in, once per test process.
    static const Picture& unprocessedScene() {
        static const Picture scene = [] {
            const WindowsRun run = freshRun("no-plugin");
            const auto result = run.run("frames 3\n" + shot(run, "scene"), false);
            EXPECT_EQ(result.exitCode, 0);
            return run.picture("scene");
        }();
        return scene;
    }
};

// ---------------------------------------------------------------------------------------------
// Opening and closing

struct WindowCase {
    const char* name;
    const char* menu;
    const char* title;

    friend void PrintTo(const WindowCase& window, std::ostream* out) { *out << window.menu; }
};

class ControlWindowFromMenu : public ControlWindowsEndToEnd, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ControlWindowFromMenu, OpensAtItsPlaceAndSizeAndIsShownAgainAfterClosing) {
    const WindowCase& window = GetParam();
    const WindowsRun run = freshRun(std::string("menu-") + window.name);
    const auto result = run.run(std::string("frames 2\n") + shot(run, "before") + "menu " + window.menu + "\n" +
                                shot(run, "open") + screenshotFor(std::string("control_window_") + window.name) +
                                "close " + window.title + "\n" + shot(run, "closed") + "menu " + window.menu + "\n" +
                                shot(run, "again") + "report " + (run.folder / "open.json").string() + "\n");
    ASSERT_EQ(result.exitCode, 0);

    // One window of that title, made once and shown again, 450 x 500 with its lower left at (50, 100).
    std::ifstream reportFile(run.folder / "open.json");
    const json report = json::parse(reportFile, nullptr, false);
    std::vector<json> titled;
    for (const auto& made : report["windows"]) {
        if (made["title"] == window.title) {
            titled.push_back(made);
        }
    }
    ASSERT_EQ(titled.size(), 1u);
    EXPECT_EQ(titled[0]["geometry"], json({kLeft, kTop, kRight, kBottom}));
    EXPECT_EQ(titled[0]["visible"], true);
    EXPECT_EQ(titled[0]["decoration"], 1);

    // Its light background in the corner's padding while shown; the frame as before when closed.
    const Rgb background{232, 232, 232};
    const Picture before = run.picture("before");
    ASSERT_NE(before.at(kLeft + 4, kBottom + 4), background);
    EXPECT_EQ(run.picture("open").at(kLeft + 4, kBottom + 4), background);
    EXPECT_TRUE(run.picture("closed").rgb == before.rgb);
    EXPECT_EQ(run.picture("again").at(kLeft + 4, kBottom + 4), background);
}

INSTANTIATE_TEST_SUITE_P(Advanced, ControlWindowFromMenu,
                         ::testing::Values(WindowCase{"effects", kEffectsMenu, "Korvid Effects Control"},
                                           WindowCase{"quick_presets", kQuickPresetsMenu,
                                                      "Korvid Quick Preset Control"},
                                           WindowCase{"screenshot_overlay", kOverlayMenu, "Screnshot Overlay"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// A scaled or moved desktop

struct DesktopCase {
    const char* name;
    float uiScale;
    Desktop origin;
};

class ControlWindowsOnADesktop : public ControlWindowsEndToEnd, public ::testing::WithParamInterface<DesktopCase> {};

// At a UI scale the desktop has fewer boxels than the frame has pixels (at 2 on 1280 x 800 it is
// 640 x 400, less than the windows' 100 + 500 from its bottom): every window opens on it, title
// bar included, sized down where it must be, and draws where it lies.
TEST_P(ControlWindowsOnADesktop, EveryWindowOpensOnItTitleBarIncluded) {
    const DesktopCase& desktop = GetParam();
    const WindowsRun run = freshRun(std::string("desktop-") + desktop.name);
    std::ostringstream scale;
    scale << desktop.uiScale;
    const auto result =
        run.run("frames 2\nmenu Korvid > Advanced > Depth of Field\nmenu " + std::string(kQuickPresetsMenu) +
                    "\nmenu " + kOverlayMenu + "\nmenu " + kEffectsMenu + "\n" + shot(run, "open") + "report " +
                    (run.folder / "open.json").string() + "\n",
                true,
                {"--ui-scale", scale.str(), "--desktop-origin",
                 std::to_string(desktop.origin[0]) + "," + std::to_string(desktop.origin[1])});
    ASSERT_EQ(result.exitCode, 0);

    std::ifstream reportFile(run.folder / "open.json");
    const json report = json::parse(reportFile, nullptr, false);
    const int left = desktop.origin[0], bottom = desktop.origin[1];
    const int right = left + static_cast<int>(kFrameWidth / desktop.uiScale);
    const int top = bottom + static_cast<int>(kFrameHeight / desktop.uiScale);
    const Picture open = run.picture("open");
    int windows = 0;
    for (const auto& made : report["windows"]) {
        // The overlay's input window covers the desktop, undecorated, by its own rule.
        if (made["decoration"] == xplm_WindowDecorationNone) {
            continue;
        }
        ++windows;
        const auto [windowLeft, windowTop, windowRight, windowBottom] = made["geometry"].get<std::array<int, 4>>();
        EXPECT_GE(windowLeft, left) << made.dump();
        EXPECT_LE(windowRight, right) << made.dump();
        EXPECT_GE(windowBottom, bottom) << made.dump();
        EXPECT_LE(windowTop, top - kwui::FloatingWindow::kTitleBarHeight) << made.dump();
        EXPECT_EQ(windowRight - windowLeft, std::min(450, right - left)) << made.dump();
        EXPECT_EQ(windowTop - windowBottom, std::min(500, top - kwui::FloatingWindow::kTitleBarHeight - bottom))
            << made.dump();
        const auto pixel = [&](int boxel, int corner) {
            return static_cast<int>(static_cast<float>(boxel - corner) * desktop.uiScale);
        };
        EXPECT_EQ(open.at(pixel(windowLeft + 4, left), pixel(windowTop - 4, bottom)), (Rgb{232, 232, 232}))
            << made.dump();
    }
    EXPECT_EQ(windows, 4);
}

INSTANTIATE_TEST_SUITE_P(ScalesAndOrigins, ControlWindowsOnADesktop,
                         ::testing::Values(DesktopCase{"Scale1", 1.0f, {0, 0}}, DesktopCase{"Scale1_5", 1.5f, {0, 0}},
                                           DesktopCase{"Scale2", 2.0f, {0, 0}},
                                           DesktopCase{"Scale2NegativeOrigin", 2.0f, {-1920, -200}},
                                           DesktopCase{"Scale1_5NegativeOrigin", 1.5f, {-2560, -360}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Effects control

class EffectsControlEndToEnd : public ControlWindowsEndToEnd {
protected:
    // The plug-in's effects in creation order; the preset makes three of them active.
    static constexpr std::array<const char*, 9> kAvailable = {
        "Contrast [Curves]", "Lift, Gamma & Gain", "Color Temp", "Saturation",    "Sepia",
        "Vignette",          "Film Grain",         "Sharpen",    "Depth of Field"};
    static constexpr std::size_t kColorTemp = 2, kSaturation = 3, kSepia = 4;
    static constexpr std::size_t kActiveCount = 3;

    void SetUp() override {
        ControlWindowsEndToEnd::SetUp();
        for (const char* name : kAvailable) {
            available.push_back(std::make_shared<NamedEffect>(name));
        }
        active.assign(available.begin(), available.begin() + kActiveCount);
        // Rows top to bottom: a header, a checkbox per effect, a header, an item per active effect.
        items = placedItems([this] { ui::buildEffectsControl(available, active); });
        ASSERT_EQ(items.size(), 2 + kAvailable.size() + kActiveCount);
    }

    std::string tapCheckbox(std::size_t effect, Desktop desktop = {0, 0}) const {
        return tapBoxStep(items.at(1 + effect), desktop);
    }
    std::array<int, 2> activeItem(std::size_t place) const { return items.at(2 + kAvailable.size() + place).centre(); }
    std::string uncheckAll(Desktop desktop = {0, 0}) const {
        return tapCheckbox(kColorTemp, desktop) + tapCheckbox(kSaturation, desktop) + tapCheckbox(kSepia, desktop);
    }

    ui::EffectList available;
    ui::EffectList active;
    std::vector<FoundItem> items;
};

TEST_F(EffectsControlEndToEnd, UncheckingEveryEffectLeavesTheFrameUnprocessedAndRecheckingAppends) {
    const WindowsRun run = freshRun("effects-checkboxes");
    const auto result =
        run.run(std::string("menu ") + kEffectsMenu + "\n" + shot(run, "preset") + uncheckAll() + shot(run, "none") +
                tapCheckbox(kSepia) + tapCheckbox(kColorTemp) + tapCheckbox(kSaturation) + shot(run, "sepia-first") +
                uncheckAll() + tapCheckbox(kColorTemp) + tapCheckbox(kSaturation) + tapCheckbox(kSepia) +
                shot(run, "list-order"));
    ASSERT_EQ(result.exitCode, 0);

    const Picture preset = run.picture("preset");
    ASSERT_GT(differingOutsideWindow(preset, unprocessedScene()), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("none"), unprocessedScene()), 0);
    // Checked again one by one, the effects render in the order they were checked: the preset's
    // order (ascending names) again, and Sepia first when it was checked first.
    EXPECT_EQ(differingOutsideWindow(run.picture("list-order"), preset), 0);
    EXPECT_GT(differingOutsideWindow(run.picture("sepia-first"), preset), 0);
}

// A desktop whose lower left corner lies left of and below (0, 0), as with a second monitor there:
// every control window opens inside it at its place from that corner, shows on the frame there,
// and takes its clicks.
TEST_F(EffectsControlEndToEnd, OnADesktopWithANegativeOriginTheWindowsOpenInsideItAndTakeClicks) {
    constexpr Desktop desktop = {-2560, -360};
    const WindowsRun run = freshRun("effects-negative-origin");
    // The effects window last, so it lies on top of the others at the same place.
    const auto result = run.run(
        "frames 2\nmenu Korvid > Advanced > Depth of Field\nmenu " + std::string(kQuickPresetsMenu) + "\nmenu " +
            kOverlayMenu + "\nmenu " + kEffectsMenu + "\n" + shot(run, "open") + "report " +
            (run.folder / "open.json").string() + "\nclose Depth of Field\n" + uncheckAll(desktop) + shot(run, "none"),
        true, {"--desktop-origin", std::to_string(desktop[0]) + "," + std::to_string(desktop[1])});
    ASSERT_EQ(result.exitCode, 0);

    std::ifstream reportFile(run.folder / "open.json");
    const json report = json::parse(reportFile, nullptr, false);
    const int desktopRight = desktop[0] + kFrameWidth, desktopTop = desktop[1] + kFrameHeight;
    std::map<std::string, json> placed;
    for (const auto& made : report["windows"]) {
        const auto geometry = made["geometry"].get<std::array<int, 4>>();
        EXPECT_TRUE(geometry[0] >= desktop[0] && geometry[2] <= desktopRight && geometry[3] >= desktop[1] &&
                    geometry[1] <= desktopTop)
            << made.dump();
        placed[made["title"]] = made["geometry"];
    }
    const auto at = [&](int left, int top, int right, int bottom) {
        return json({desktop[0] + left, desktop[1] + top, desktop[0] + right, desktop[1] + bottom});
    };
    EXPECT_EQ(placed["Korvid Effects Control"], at(kLeft, kTop, kRight, kBottom));
    EXPECT_EQ(placed["Korvid Quick Preset Control"], at(kLeft, kTop, kRight, kBottom));
    EXPECT_EQ(placed["Screnshot Overlay"], at(kLeft, kTop, kRight, kBottom));
    EXPECT_EQ(placed["Depth of Field"], at(550, 600, 1000, 100));

    const Rgb background{232, 232, 232};
    EXPECT_EQ(run.picture("open").at(kLeft + 4, kBottom + 4), background);
    EXPECT_EQ(run.picture("open").at(550 + 4, 100 + 4), background);
    EXPECT_EQ(differingOutsideWindow(run.picture("none"), unprocessedScene()), 0);
}

TEST_F(EffectsControlEndToEnd, ADraggedItemMovesOnePlacePerFrameTowardsTheMouse) {
    const WindowsRun run = freshRun("effects-drag");
    const auto last = activeItem(2);
    const auto first = activeItem(0);
    std::ostringstream drag;
    drag << "mouse down " << last[0] << ' ' << last[1] << "\nframes 1\nmouse drag " << first[0] << ' ' << first[1]
         << "\n";
    // Each frame draws the order the window left in the frame before.
    const auto frame = [&](const std::string& name) {
        return "frames 1\nscreenshot " + run.shot(name).string() + "\n";
    };
    const auto result =
        run.run(std::string("menu ") + kEffectsMenu + "\n" + shot(run, "preset") + drag.str() + frame("drag-1") +
                frame("drag-2") + frame("drag-3") + frame("drag-4") + "frames 2\n" + shot(run, "held") + "mouse up " +
                std::to_string(first[0]) + " " + std::to_string(first[1]) + "\n" + shot(run, "released") +
                uncheckAll() + tapCheckbox(kColorTemp) + tapCheckbox(kSepia) + tapCheckbox(kSaturation) +
                shot(run, "sepia-second") + uncheckAll() + tapCheckbox(kSepia) + tapCheckbox(kColorTemp) +
                tapCheckbox(kSaturation) + shot(run, "sepia-first"));
    ASSERT_EQ(result.exitCode, 0);

    const Picture preset = run.picture("preset");
    const Picture sepiaSecond = run.picture("sepia-second");
    const Picture sepiaFirst = run.picture("sepia-first");
    ASSERT_GT(differingOutsideWindow(sepiaSecond, preset), 0);
    ASSERT_GT(differingOutsideWindow(sepiaFirst, sepiaSecond), 0);
    // Sepia, held at the bottom with the mouse over the top item: up one place, then another,
    // then it stays under the mouse.
    EXPECT_EQ(differingOutsideWindow(run.picture("drag-1"), preset), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("drag-2"), sepiaSecond), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("drag-3"), sepiaFirst), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("drag-4"), sepiaFirst), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("held"), sepiaFirst), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("released"), sepiaFirst), 0);
}

// ---------------------------------------------------------------------------------------------
// Quick-preset configuration

class QuickPresetEndToEnd : public ControlWindowsEndToEnd {
protected:
    // "Last", "Default", the four built-in presets, then the user's "Only sepia".
    static constexpr std::size_t kPresetCount = 7;
    static constexpr std::size_t kOnlySepia = 6;

    void SetUp() override {
        ControlWindowsEndToEnd::SetUp();
        ASSERT_EQ(std::distance(fs::directory_iterator(fs::path(KORVID_LOOPBACK_PLUGIN_DIR) / "presets"),
                                fs::directory_iterator()),
                  4);
        for (std::size_t i = 0; i < kPresetCount; ++i) {
            names.push_back("Preset " + std::to_string(i));
        }
        const auto content = [this] { ui::buildQuickPresetConfig(table, names); };
        // Rows: a "Set" button per slot; while slot 1 is being set, a cell per preset name first.
        const auto rows = placedItems(content);
        setSlotOne = rows.at(0);
        tapAt(scanItems().at(0).centre());
        const auto setting = placedItems(content);
        onlySepiaCell = setting.at(kOnlySepia);
        // Out of setting mode again, for the window's state lives as long as the process.
        tapAt(scanItems().at(kOnlySepia).centre());
    }

    void prepare(const WindowsRun& run) const {
        run.write(run.prefs() / "presets/Only sepia.kvd.json", onlySepia().dump());
    }

    json table;
    std::vector<std::string> names;
    FoundItem setSlotOne;
    FoundItem onlySepiaCell;
};

TEST_F(QuickPresetEndToEnd, ASlotAssignedInTheWindowAppliesThroughItsCommand) {
    const WindowsRun reference = freshRun("quick-preset-reference");
    prepare(reference);
    reference.write(reference.plugin() / "last.kvd.json", onlySepia().dump());
    ASSERT_EQ(reference.run(shot(reference, "only-sepia")).exitCode, 0);

    const WindowsRun run = freshRun("quick-preset-assign");
    prepare(run);
    const auto result = run.run(std::string("menu ") + kQuickPresetsMenu + "\n" + shot(run, "before") +
                                tapStep(setSlotOne) + tapStep(onlySepiaCell) + shot(run, "assigned") +
                                screenshotFor("control_window_quick_presets_assigned") +
                                "command Korvid/quick_preset/01\n" + shot(run, "applied"));
    ASSERT_EQ(result.exitCode, 0);

    const Picture onlySepiaFrame = reference.picture("only-sepia");
    ASSERT_GT(differingOutsideWindow(run.picture("before"), onlySepiaFrame), 0);
    // Assigning applies nothing yet; the command does.
    EXPECT_EQ(differingOutsideWindow(run.picture("assigned"), run.picture("before")), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("applied"), onlySepiaFrame), 0);
    std::ifstream written(run.prefs() / "quick_presets.json");
    const json slots = json::parse(written, nullptr, false);
    ASSERT_TRUE(slots.is_array());
    EXPECT_EQ(slots[0], json({{"name", "Only sepia"}}));
}

struct DamagedTableCase {
    const char* name;
    const char* table;
    json slotOneAfterAssigning;

    friend void PrintTo(const DamagedTableCase& damaged, std::ostream* out) { *out << damaged.table; }
};

class QuickPresetDamagedTable : public QuickPresetEndToEnd, public ::testing::WithParamInterface<DamagedTableCase> {};

TEST_P(QuickPresetDamagedTable, IsLoggedOnceNotEveryFrameAndAssigningMendsTheSlot) {
    const WindowsRun run = freshRun(std::string("quick-preset-damaged-") + GetParam().name);
    prepare(run);
    run.write(run.prefs() / "quick_presets.json", GetParam().table);
    const auto result = run.run(std::string("menu ") + kQuickPresetsMenu + "\nframes 30\n" + tapStep(setSlotOne) +
                                tapStep(onlySepiaCell) + "frames 5\n");
    ASSERT_EQ(result.exitCode, 0);

    EXPECT_EQ(logCount(result, "[QuickPresetConfigWindow:warn]"), 1);
    // Nothing raised out of the window's content.
    EXPECT_EQ(logCount(result, "Exception in"), 0);
    std::ifstream written(run.prefs() / "quick_presets.json");
    const json slots = json::parse(written, nullptr, false);
    // Every slot was shown, so the table holds all twenty.
    ASSERT_TRUE(slots.is_array());
    EXPECT_EQ(slots.size(), 20u);
    EXPECT_EQ(slots[0], GetParam().slotOneAfterAssigning);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, QuickPresetDamagedTable,
    ::testing::Values(DamagedTableCase{"object_table", R"({"name": "Only sepia"})", {{"name", "Only sepia"}}},
                      DamagedTableCase{"number_slot", R"([5, {"name": ""}])", {{"name", "Only sepia"}}},
                      DamagedTableCase{
                          "number_name", R"([{"name": 3, "keep": true}])", {{"name", "Only sepia"}, {"keep", true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// Screenshot overlay

class ScreenshotOverlayEndToEnd : public ControlWindowsEndToEnd {
protected:
    void SetUp() override {
        ControlWindowsEndToEnd::SetUp();
        const fs::path folder = freshFolder("overlay-layout");
        writeHalvesPng(folder / "one.png", kHalfRed, kClear);
        std::shared_ptr<gfx::Texture> chosen;
        // Without a picture the cells come first; with one, "Clear" comes above them.
        firstCell = placedItems([&] { ui::buildScreenshotOverlayControls(folder, chosen); }).at(0);
        asPlugin([&] {
            chosen = std::make_shared<gfx::Texture>((folder / "one.png").c_str(), 0, true, gfx::Texture::clampToEdge);
        });
        clearButton = placedItems([&] { ui::buildScreenshotOverlayControls(folder, chosen); }).at(0);
        asPlugin([&] { chosen.reset(); });
    }

    FoundItem firstCell;
    FoundItem clearButton;
};

// The frame under a picture of red at alpha 128, blended as the overlay is drawn.
bool halfRedOver(const Rgb& shown, const Rgb& under) {
    const auto blended = [](int picture, int frame) { return (picture * 128 + frame * 127) / 255.0; };
    const std::array<int, 3> red = {255, 0, 0};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        if (std::abs(shown[channel] - blended(red[channel], under[channel])) > 1.0) {
            return false;
        }
    }
    return true;
}

TEST_F(ScreenshotOverlayEndToEnd, AHalfRedPictureLaysRedOverItsHalfAndClearTakesItAway) {
    const WindowsRun run = freshRun("overlay-half-red");
    writeHalvesPng(run.overlays() / "half red.png", kHalfRed, kClear);
    const auto result = run.run(std::string("menu ") + kOverlayMenu + "\n" + shot(run, "before") + tapStep(firstCell) +
                                shot(run, "overlaid") + screenshotFor("control_window_screenshot_overlay_active") +
                                tapStep(clearButton) + shot(run, "cleared"));
    ASSERT_EQ(result.exitCode, 0);

    const Picture before = run.picture("before");
    const Picture overlaid = run.picture("overlaid");
    // Red over the top half, the bottom half untouched.
    EXPECT_EQ(differingOutsideWindow(overlaid, before,
                                     [](const Rgb& shown, const Rgb& under, int y) {
                                         return y >= kFrameHeight / 2 ? halfRedOver(shown, under) : shown == under;
                                     }),
              0);
    EXPECT_GT(differingOutsideWindow(overlaid, before), 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("cleared"), before), 0);
}

TEST_F(ScreenshotOverlayEndToEnd, ATruncatedPictureIsNotTakenAndSaidOnce) {
    const WindowsRun run = freshRun("overlay-truncated");
    writeHalvesPng(run.folder / "whole.png", kHalfRed, kClear);
    std::ifstream whole(run.folder / "whole.png", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    run.write(run.overlays() / "cut.png", bytes.substr(0, bytes.size() / 2));
    const auto result = run.run(std::string("menu ") + kOverlayMenu + "\n" + shot(run, "before") + tapStep(firstCell) +
                                "frames 10\n" + shot(run, "after"));
    ASSERT_EQ(result.exitCode, 0);

    EXPECT_EQ(differingOutsideWindow(run.picture("after"), run.picture("before")), 0);
    // No "Overlay is active" and "Clear" above the list: the window looks as before, but for the
    // hovered cell.
    EXPECT_EQ(logCount(result, "[KorvidOverlay:"), 1);
    EXPECT_EQ(logCount(result, "cut.png is not a picture that can be read"), 1);
}

// Which entries of the overlays folder the window lists: each case is the folder's only entry,
// a picture, and it is listed when pressing the first cell lays it over the frame.
struct ListingCase {
    const char* name;
    const char* entry;
    bool folder;
    // The simulator root below a folder of this name, so the full path holds ".png" too.
    const char* parent;
    bool listed;

    friend void PrintTo(const ListingCase& listing, std::ostream* out) { *out << listing.entry; }
};

class ScreenshotOverlayListing : public ScreenshotOverlayEndToEnd, public ::testing::WithParamInterface<ListingCase> {};

TEST_P(ScreenshotOverlayListing, ListsRegularFilesWhoseNameHoldsLowerCaseDotPng) {
    const ListingCase& entry = GetParam();
    const WindowsRun run(freshFolder(std::string("control-windows-e2e/listing-") + entry.name) / entry.parent / "sim");
    const fs::path picture = entry.folder ? run.overlays() / entry.entry / "inner.png" : run.overlays() / entry.entry;
    writeHalvesPng(picture, kHalfRed, kHalfRed);
    const auto result = run.run(std::string("menu ") + kOverlayMenu + "\n" + shot(run, "before") + tapStep(firstCell) +
                                shot(run, "after"));
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(differingOutsideWindow(run.picture("after"), run.picture("before")) > 0, entry.listed);
}

INSTANTIATE_TEST_SUITE_P(Entries, ScreenshotOverlayListing,
                         ::testing::Values(ListingCase{"lower_case", "a.png", false, "", true},
                                           ListingCase{"upper_case", "b.PNG", false, "", false},
                                           ListingCase{"backup_copy", "c.png.bak", false, "", true},
                                           ListingCase{"folder", "d.png", true, "", false},
                                           ListingCase{"under_a_png_parent", "e.jpg", false, "x.png", false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvid::test
