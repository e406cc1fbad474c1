// The simulator's font damaged, each copy through the immediate-mode windows' font code in a
// process of its own (the font probe) and a few through the shipped plug-in in the simhost
// program: each ends in ImGui's built-in font, with the file and the reason in the log, or in the
// font itself, never in a crash, and draws on the window.
#include "fixtures/DamagedFonts.h"
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace korvid::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kBuiltInFont = "using ImGui's built-in font";

const FontBytes& intactFont() {
    static const FontBytes font = intactSimulatorFont();
    return font;
}

std::string newestLog(const fs::path& folder) {
    fs::path newest;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().ends_with("-log.txt") && entry.path() > newest) {
            newest = entry.path();
        }
    }
    std::ifstream in(newest);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Probe {
    int exitCode = -1;
    nlohmann::json report;
    std::string log;
};

// The font through the windows' font code in a child process.
Probe probe(const FontBytes& font, const std::string& name) {
    const fs::path folder = freshFolder("damaged-font/" + name);
    const fs::path file = folder / "Roboto-Regular.ttf";
    writeFile(file, font);
    const fs::path report = folder / "report.json";
    Probe result;
    result.exitCode = RunSimhostProcess(KORVID_FONT_PROBE, {Utf8Text(file), Utf8Text(folder), Utf8Text(report)});
    std::ifstream in(report);
    if (in) {
        result.report = nlohmann::json::parse(in, nullptr, false);
        result.log = newestLog(folder);
    }
    return result;
}

void expectItsOwnFont(const Probe& probed) {
    ASSERT_EQ(probed.exitCode, 0);
    EXPECT_EQ(probed.report["fontSize"], 18);
    EXPECT_EQ(probed.report["drawnOnTheDisplay"], true);
    EXPECT_THAT(probed.log, Not(HasSubstr(kBuiltInFont)));
}

TEST(SimulatorFont, IsDrawnInItself) {
    expectItsOwnFont(probe(intactFont(), "intact"));
}

class DamagedSimulatorFont : public ::testing::TestWithParam<DamagedFont> {};

TEST_P(DamagedSimulatorFont, EndsInTheBuiltInFontOrItselfAndNeverInACrash) {
    const Probe probed = probe(GetParam().damage(intactFont()), GetParam().name);
    if (GetParam().outcome == FontOutcome::itsOwn) {
        expectItsOwnFont(probed);
        return;
    }
    ASSERT_EQ(probed.exitCode, 0);
    EXPECT_EQ(probed.report["fontSize"], 13);
    EXPECT_EQ(probed.report["drawnOnTheDisplay"], true);
    EXPECT_THAT(probed.log, HasSubstr("Roboto-Regular.ttf refused ("));
    EXPECT_THAT(probed.log, HasSubstr(GetParam().refusal));
    EXPECT_THAT(probed.log, HasSubstr(std::string("), ") + kBuiltInFont));
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedSimulatorFont, ::testing::ValuesIn(damagedFonts()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every length the file can be cut to, at a stride that lands in each table.
TEST(SimulatorFont, CutAnywhereEndsInTheBuiltInFontOrItself) {
    for (std::size_t length = 0; length < intactFont().size(); length += KORVID_FONT_CUT_STRIDE) {
        const Probe probed = probe(truncated(intactFont(), length), "cut-" + std::to_string(length));
        ASSERT_EQ(probed.exitCode, 0) << length;
        EXPECT_EQ(probed.report["drawnOnTheDisplay"], true) << length;
        EXPECT_EQ(probed.report["fontSize"] == 13, probed.log.find(kBuiltInFont) != std::string::npos) << length;
    }
}

// The effects-control window of the shipped plug-in in simhost over a root with that font.
Picture effectsControlWindow(const FontBytes& font, const std::string& name) {
    const fs::path root = freshFolder("damaged-font-simhost/" + name);
    fs::create_directories(root / "Resources/fonts");
    writeFile(root / "Resources/fonts/Roboto-Regular.ttf", font);
    const fs::path shot = root / "window.png";
    std::ofstream(root / "scenario.txt") << "frames 1\nmenu Korvid > Advanced > Effects control\nframes 2\nscreenshot "
                                         << Utf8Text(shot) << "\n";
    const SimhostRun run = SimhostRun::run(
        root, {"--plugin", Utf8Text(SimhostRun::pluginBinary()), "--size", "800x600", Utf8Text(root / "scenario.txt")});
    EXPECT_EQ(run.exitCode, 0) << name;
    return Picture::load(shot);
}

// Damages that crashed the simulator: the window draws as with the intact font, or exactly as with
// none.
TEST(SimulatorFont, TheShippedPluginDrawsADamagedFontsWindowAsWithTheFontOrWithNone) {
    const Picture intact = effectsControlWindow(intactFont(), "intact");
    const Picture none = effectsControlWindow({}, "none");
    ASSERT_FALSE(intact.empty());
    ASSERT_FALSE(none.empty());
    EXPECT_NE(intact.rgb, none.rgb);
    for (const DamagedFont& damaged : damagedFonts()) {
        const std::string name = damaged.name;
        if (name == "GlyphBoxInsideOut" || name == "OutlinePointHundredsOfPixelsOut" || name == "RandomBytes") {
            const Picture window = effectsControlWindow(damaged.damage(intactFont()), name);
            if (damaged.outcome == FontOutcome::builtIn) {
                EXPECT_EQ(window.rgb, none.rgb) << name;
            } else {
                // Where the damaged glyph shows, it may lie a pixel aside.
                EXPECT_LT(window.differingShare(intact), intact.differingShare(none) / 10) << name;
            }
        }
    }
}

} // namespace
} // namespace korvid::test
