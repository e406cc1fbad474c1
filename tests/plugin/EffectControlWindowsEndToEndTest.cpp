// Each effect's item in the "Advanced" sub-menu of the real plug-in, run by the simhost program:
// it opens the effect's control window, and a drag along one of the window's sliders changes the
// frames that follow.
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvid::test::Picture;
using korvid::test::PixelBox;
using korvid::test::SimhostRun;
using nlohmann::json;

namespace {

// A control window spans boxels 550 to 1000 across and 100 to 600 up; at UI scale 1 a boxel is a
// pixel. Its content starts 8 below and right of its top-left corner, in rows of controls 24 high
// with 4 between them; a slider is 292 wide, so a drag to the window's right edge passes its end.
constexpr PixelBox kControlWindow{550, 100, 1000, 600};
constexpr int kContentLeft = kControlWindow.left + 8;

int rowCentre(int row) {
    return kControlWindow.top - (8 + 28 * row + 12);
}

// A value in a preset document, as the plug-in reads and writes it.
json value(const char* type, json number) {
    return {{"type", type}, {"value", std::move(number)}};
}

struct DragCase {
    std::string effect;
    // The slider's row in the window, counting the section headers.
    int row;
    // Where the slider's value is written: "uniforms" or "vars", and its name.
    std::string section;
    std::string name;
    // The effect's entry of the fixture preset: active, the slider's value away from its maximum,
    // and what else makes a change of it visible.
    json presetEntry;
    // The slider's maximum, where the drag past its right end leaves it.
    double maximum;
};

void PrintTo(const DragCase& row, std::ostream* out) {
    *out << row.effect;
}

json entry(const std::string& section, json values) {
    return {{"active", true}, {section, std::move(values)}};
}

const std::vector<DragCase> kCases = {
    {"Contrast [Curves]", 1, "uniforms", "uContrast", entry("uniforms", {{"uContrast", value("float32", 0.0)}}), 1.0},
    {"Lift, Gamma & Gain", 1, "vars", "Gain", entry("vars", {{"Gain", value("float32", 1.0)}}), 2.0},
    {"Color Temp", 1, "uniforms", "uTemp", entry("uniforms", {{"uTemp", value("float32", 0.0)}}), 1.0},
    {"Saturation", 1, "uniforms", "uAdjustment", entry("uniforms", {{"uAdjustment", value("float32", 1.0)}}), 2.0},
    {"Sepia", 1, "uniforms", "uIntensity", entry("uniforms", {{"uIntensity", value("float32", 0.25)}}), 1.0},
    // The first of the centre's two sliders, its horizontal place.
    {"Vignette", 1, "uniforms", "uCenter",
     entry("uniforms", {{"uCenter", value("vec2", {0.5, 0.5})}, {"uIntensity", value("float32", 1.0)}}), 1.0},
    {"Film Grain", 1, "uniforms", "uIntensity", entry("uniforms", {{"uIntensity", value("float32", 0.0)}}), 1.0},
    {"Sharpen", 1, "uniforms", "uClamp",
     entry("uniforms", {{"uClamp", value("float32", 0.035)}, {"uStrength", value("float32", 2.0)}}), 1.0},
    // Below the "Actions" header and its button, the crosshairs' checkbox and five uniforms; a
    // manual focus at 2 m puts most of the scene behind it.
    {"Depth of Field", 10, "uniforms", "uFarPlaneMaxBlur",
     entry("uniforms", {{"uFarPlaneMaxBlur", value("float32", 0.0)},
                        {"uAutoLensControl", value("boolean", false)},
                        {"uFocusDist", value("float32", 2.0)}}),
     4.0},
};

struct DragRun {
    SimhostRun run;
    // The report once the item was chosen, the picture after the drag and the last-used preset
    // disable wrote.
    json opened;
    Picture picture;
    json last;
};

json readJson(const fs::path& file) {
    std::ifstream in(file);
    return json::parse(in, nullptr, false);
}

// Opens the effect's window through its item and reports, then presses at `fromX`, drags to `toX`
// and lets go (boxels, at height `y`), and takes the picture two frames later.
DragRun openAndDrag(const fs::path& root, const DragCase& row, int fromX, int toX, int y) {
    const auto plugin = root / "Resources/plugins/Korvid";
    fs::create_directories(plugin);
    std::ofstream(plugin / "last.kvd.json") << json({{row.effect, row.presetEntry}}).dump();
    const auto report = root / "opened.json";
    const auto screenshot = root / "frame.png";
    const auto mouse = [y](const char* status, int x) {
        return "mouse " + std::string(status) + " " + std::to_string(x) + " " + std::to_string(y) + "\nframes 1\n";
    };
    std::ofstream(root / "scenario.txt") << "frames 2\nmenu Korvid > Advanced > " << row.effect << "\nframes 2\nreport "
                                         << report.string() << "\n"
                                         << mouse("down", fromX) << mouse("drag", (fromX + toX) / 2)
                                         << mouse("drag", toX) << mouse("up", toX) << "frames 1\nscreenshot "
                                         << screenshot.string() << "\n";
    DragRun result;
    result.run =
        SimhostRun::run(root, {"--plugin", SimhostRun::pluginBinary().string(), (root / "scenario.txt").string()});
    result.opened = readJson(report);
    result.picture = Picture::load(screenshot);
    result.last = readJson(plugin / "last.kvd.json");
    return result;
}

// The slider's value as disable wrote it; of a vector, its first component.
double writtenValue(const DragRun& drag, const DragCase& row) {
    const json written = drag.last[row.effect][row.section][row.name]["value"];
    return written.is_array() ? written[0].get<double>() : written.get<double>();
}

std::string caseName(const std::string& effect) {
    std::string name;
    for (char c : effect) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += c;
        }
    }
    return name;
}

class EffectControlWindowEndToEnd : public ::testing::TestWithParam<DragCase> {};

TEST_P(EffectControlWindowEndToEnd, TheItemOpensTheEffectsWindowAndADragOnItsSliderChangesTheNextFrame) {
    const DragCase& row = GetParam();
    const std::string name = caseName(row.effect);
    const int y = rowCentre(row.row);
    // The same steps once on the simulator's own picture, right of the window.
    const auto still = openAndDrag(korvid::test::freshFolder("effect-window-still-" + name), row, 1100, 1200, y);
    const auto dragged = openAndDrag(korvid::test::freshFolder("effect-window-drag-" + name), row, kContentLeft + 20,
                                     kControlWindow.right - 10, y);
    ASSERT_EQ(still.run.exitCode, 0);
    ASSERT_EQ(dragged.run.exitCode, 0);

    const auto& windows = dragged.opened["windows"];
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [&](const json& window) {
                                return window.value("title", "") == row.effect && window.value("visible", false);
                            }),
              1)
        << windows.dump();
    EXPECT_DOUBLE_EQ(writtenValue(dragged, row), row.maximum);
    EXPECT_NE(writtenValue(still, row), row.maximum);

    ASSERT_FALSE(dragged.picture.rgb.empty());
    ASSERT_EQ(dragged.picture.rgb.size(), still.picture.rgb.size());
    EXPECT_GT(dragged.picture.differingShare(still.picture, kControlWindow), 0.001);
}

INSTANTIATE_TEST_SUITE_P(Effects, EffectControlWindowEndToEnd, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return caseName(info.param.effect); });

} // namespace
