// The overlay's depth-of-field pick in the real plug-in, run by the simhost program: the modal
// pick window, where it focuses, the same at two pixels per boxel, a disable in the middle of a
// pick, and the main bar without depth of field.
#include "OverlayRunFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

namespace korvid::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Small, since the depth of field's passes are slow on a software renderer; the overlay still fits.
constexpr int kWidth = 640;
constexpr int kHeight = 400;
const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);
constexpr OverlayLayout kLayout{kHeight};
// Frames for the automatic focus to settle on a new point.
constexpr int kFocusFrames = 30;

// simhost's scene: the band from a quarter to half the height lies 2 m away, the band above it,
// up to three quarters, 50 m away; both hold bars with hard edges.
struct Patch {
    const char* name;
    Pixel pick;
    int sharpRow;
    int blurredRow;
};
void PrintTo(const Patch& patch, std::ostream* out) {
    *out << patch.name;
}
const Patch kNear{"Near", {kWidth / 2, kHeight * 3 / 8}, kHeight * 3 / 8, kHeight * 5 / 8};
const Patch kFar{"Far", {kWidth / 2, kHeight * 5 / 8}, kHeight * 5 / 8, kHeight * 3 / 8};

// The last-used preset activates nothing, so the depth of field is the only effect once its
// toggle is on.
OverlayRoot rootWithoutEffects(const std::string& name) {
    OverlayRoot root = OverlayRoot::fresh(name);
    root.setLastUsed(json::object());
    return root;
}

// The overlay shown with its depth-of-field panel open, and the target button clicked.
SimhostScenario pickStarted(int uiScale, Pixel desktop = {0, 0}) {
    SimhostScenario scenario(uiScale, desktop);
    scenario.frames(1).command("Korvid/overlay").frames(1).click(kLayout.toggle(OverlayLayout::depthOfField)).frames(1);
    scenario.click(kLayout.focusTarget()).frames(1);
    return scenario;
}

// The squared steps from pixel to pixel along a row: a blur spreads each edge of its bars over
// many small steps, which square to far less.
long edgeEnergy(const Picture& picture, int row) {
    long energy = 0;
    for (int x = 0; x + 1 < picture.width; ++x) {
        const Rgb left = picture.at(x, row);
        const Rgb right = picture.at(x + 1, row);
        for (std::size_t channel = 0; channel < 3; ++channel) {
            const int step = int(left[channel]) - int(right[channel]);
            energy += step * step;
        }
    }
    return energy;
}

const json* windowOnLayer(const json& report, int layer) {
    for (const auto& window : report["windows"]) {
        if (window["layer"] == layer) {
            return &window;
        }
    }
    return nullptr;
}

constexpr int kModalLayer = 2;

// One pick on a patch at a UI scale, the overlay then hidden and the focus left to settle.
struct PickRun {
    SimhostRun run;
    json duringPick;
    json afterRelease;
    Picture focused;
    json focusSample;
};

// `desktop`: the global desktop's lower left corner, in boxels.
PickRun runPick(const Patch& patch, int uiScale, Pixel desktop = {0, 0}) {
    const std::string origin = std::to_string(desktop.x) + "," + std::to_string(desktop.y);
    const OverlayRoot root =
        rootWithoutEffects(std::string("pick-") + patch.name + "-" + std::to_string(uiScale) + "-at-" + origin);
    SimhostScenario scenario = pickStarted(uiScale, desktop);
    scenario.report(root.shot("during.json")).screenshot(root.shot("pick.png"));
    scenario.press(patch.pick).release(patch.pick).report(root.shot("after.json"));
    scenario.command("Korvid/overlay").frames(kFocusFrames).screenshot(root.shot("focused.png"));
    PickRun result;
    result.run =
        root.run(scenario, {"--size", kSize, "--ui-scale", std::to_string(uiScale), "--desktop-origin", origin});
    result.duringPick = root.read(root.shot("during.json"));
    result.afterRelease = root.read(root.shot("after.json"));
    result.focused = Picture::load(root.shot("focused.png"));
    const json last = root.read(root.sim() / "Resources/plugins/Korvid/last.kvd.json");
    result.focusSample = last["Depth of Field"]["uniforms"]["uFocusSampleCoord"]["value"];
    if (uiScale == 1 && std::string(patch.name) == kNear.name) {
        keepScreenshot(root.shot("pick.png"), "depth-of-field-pick.png");
    }
    return result;
}

// Each pick is one run, which the cases that look at it share: one on the depth of field's
// passes is slow on a software renderer.
const PickRun& pickOn(const Patch& patch, int uiScale) {
    static std::map<std::pair<std::string, int>, PickRun> runs;
    const std::pair<std::string, int> key{patch.name, uiScale};
    auto found = runs.find(key);
    if (found == runs.end()) {
        found = runs.emplace(key, runPick(patch, uiScale)).first;
    }
    return found->second;
}

// What a run's button events met, leaving out where they were in boxels.
std::vector<json> hits(const json& report) {
    std::vector<json> met;
    for (const auto& event : report["mouseEvents"]) {
        met.push_back(
            {event["step"], event["status"], event["takenBy"], event["window"], event["title"], event["owner"]});
    }
    return met;
}

class DepthOfFieldPick : public testing::TestWithParam<Patch> {};

TEST_P(DepthOfFieldPick, AReleaseOnAPatchFocusesThereAndClosesThePickWindow) {
    const Patch& patch = GetParam();
    const PickRun& pick = pickOn(patch, 1);
    ASSERT_EQ(pick.run.exitCode, 0);

    // The target opened a modal window over the whole desktop, and the release closed it.
    const json* pickWindow = windowOnLayer(pick.duringPick, kModalLayer);
    ASSERT_NE(pickWindow, nullptr) << pick.duringPick["windows"].dump();
    EXPECT_EQ((*pickWindow)["geometry"], json::array({0, kHeight, kWidth, 0}));
    EXPECT_TRUE((*pickWindow)["visible"].get<bool>());
    EXPECT_EQ(windowOnLayer(pick.afterRelease, kModalLayer), nullptr);
    const json& events = pick.afterRelease["mouseEvents"];
    ASSERT_GE(events.size(), 2u);
    for (const json& event : {events[events.size() - 2], events.back()}) {
        EXPECT_EQ(event["window"], (*pickWindow)["id"]) << event.dump();
    }

    // Focused on the patch: its band keeps its edges, the other band loses them.
    const Picture scene = rootWithoutEffects(std::string("scene-") + patch.name).sceneWithoutPlugin({"--size", kSize});
    ASSERT_FALSE(pick.focused.rgb.empty());
    const double sharp = double(edgeEnergy(pick.focused, patch.sharpRow)) / double(edgeEnergy(scene, patch.sharpRow));
    const double blurred =
        double(edgeEnergy(pick.focused, patch.blurredRow)) / double(edgeEnergy(scene, patch.blurredRow));
    EXPECT_GT(sharp, 0.9);
    EXPECT_LT(blurred, 0.5);

    // The focus sample is the picked pixel, in the frame's 0..1 coordinates.
    ASSERT_TRUE(pick.focusSample.is_array()) << pick.focusSample.dump();
    EXPECT_NEAR(pick.focusSample[0].get<double>(), double(patch.pick.x) / kWidth, 1e-6);
    EXPECT_NEAR(pick.focusSample[1].get<double>(), double(patch.pick.y) / kHeight, 1e-6);
}

// At two pixels per boxel the overlay keeps its pixels, so the same places, in half the boxels,
// meet the same windows and focus the same.
TEST_P(DepthOfFieldPick, AtUiScaleTwoTheSameClicksGiveTheSameHitsValueAndFrame) {
    const Patch& patch = GetParam();
    const PickRun& single = pickOn(patch, 1);
    const PickRun& doubled = pickOn(patch, 2);
    ASSERT_EQ(single.run.exitCode, 0);
    ASSERT_EQ(doubled.run.exitCode, 0);

    EXPECT_EQ(hits(doubled.run.report), hits(single.run.report));
    EXPECT_EQ(doubled.focusSample, single.focusSample);
    ASSERT_FALSE(single.focused.rgb.empty());
    EXPECT_EQ(doubled.focused.rgb, single.focused.rgb);
}

INSTANTIATE_TEST_SUITE_P(Patches, DepthOfFieldPick, testing::Values(kNear, kFar),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop whose lower left corner lies left of and below (0, 0): the pick window covers that
// desktop, and the same places, moved with it, meet the same windows and focus the same.
TEST(DepthOfFieldPickEndToEnd, OnADesktopWithANegativeOriginThePickCoversItAndFocusesTheSame) {
    constexpr Pixel desktop{-1920, -240};
    const Patch& patch = kNear;
    const PickRun& reference = pickOn(patch, 1);
    const PickRun moved = runPick(patch, 1, desktop);
    ASSERT_EQ(moved.run.exitCode, 0);

    const json* pickWindow = windowOnLayer(moved.duringPick, kModalLayer);
    ASSERT_NE(pickWindow, nullptr) << moved.duringPick["windows"].dump();
    EXPECT_EQ((*pickWindow)["geometry"], json::array({desktop.x, desktop.y + kHeight, desktop.x + kWidth, desktop.y}));
    EXPECT_EQ(windowOnLayer(moved.afterRelease, kModalLayer), nullptr);
    EXPECT_EQ(hits(moved.run.report), hits(reference.run.report));
    EXPECT_EQ(moved.focusSample, reference.focusSample);
    ASSERT_FALSE(moved.focused.rgb.empty());
    EXPECT_EQ(moved.focused.rgb, reference.focused.rgb);
}

TEST(DepthOfFieldPickEndToEnd, DisablingDuringAPickLeavesNoWindow) {
    const OverlayRoot root = rootWithoutEffects("disable-during-pick");
    SimhostScenario scenario = pickStarted(1);
    scenario.report(root.shot("during.json")).line("disable").report(root.shot("disabled.json"));
    // Nothing may be left to take a click, nor to call back into a plug-in that is gone.
    scenario.click(kNear.pick);
    const auto run = root.run(scenario, {"--size", kSize});
    ASSERT_EQ(run.exitCode, 0);

    ASSERT_NE(windowOnLayer(root.read(root.shot("during.json")), kModalLayer), nullptr);
    EXPECT_EQ(root.read(root.shot("disabled.json"))["windows"], json::array());
    const json& events = run.report["mouseEvents"];
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back()["takenBy"], "simulator");
    EXPECT_EQ(run.report["windows"], json::array());
}

// ---------------------------------------------------------------------------------------------
// Without depth of field

struct VersionCase {
    const char* name;
    int version;
    int toggles;
    int rowsWithEveryToggleOn;
};

void PrintTo(const VersionCase& versionCase, std::ostream* out) {
    *out << versionCase.name;
}

class MainBarByVersion : public testing::TestWithParam<VersionCase> {};

// Columns of the main bar's toggle row in which an icon shows, counted as groups.
int togglesShown(const Picture& frame, const OverlayLayout& layout) {
    const Pixel first = layout.toggle(0);
    int groups = 0;
    bool inGroup = false;
    for (int x = first.x - 20; x < layout.toggle(5).x; ++x) {
        bool lit = false;
        for (int y = first.y - 13; y <= first.y + 13 && !lit; ++y) {
            const Rgb pixel = frame.at(x, y);
            lit = *std::max_element(pixel.begin(), pixel.end()) > 120;
        }
        groups += lit && !inGroup ? 1 : 0;
        inGroup = lit;
    }
    return groups;
}

// Runs of the bars' fill down a column through every row of the overlay: through the title bars
// right of their texts, and between the main bar's first two toggles.
int rowsShown(const Picture& frame) {
    const Rgb fill{33, 33, 33};
    int rows = 0;
    int run = 0;
    for (int y = frame.height - 1; y >= 0; --y) {
        run = frame.at(214, y) == fill ? run + 1 : 0;
        rows += run == 30 ? 1 : 0;
    }
    return rows;
}

TEST_P(MainBarByVersion, HasAToggleAndAPanelForDepthOfFieldOnlyBelowVersion12000) {
    const VersionCase& versionCase = GetParam();
    constexpr int height = 900;
    const OverlayLayout layout{height};
    const OverlayRoot root = rootWithoutEffects(std::string("version-") + versionCase.name);
    SimhostScenario scenario;
    scenario.frames(1).command("Korvid/overlay").frames(1).screenshot(root.shot("bar.png"));
    // Every place a toggle can be, whether one is there or not.
    for (int index = 0; index < 5; ++index) {
        scenario.click(layout.toggle(index));
    }
    scenario.moveTo({900, 100}).frames(1).screenshot(root.shot("panels.png"));
    const auto run = root.run(
        scenario, {"--size", "1280x" + std::to_string(height), "--xp-version", std::to_string(versionCase.version)});
    ASSERT_EQ(run.exitCode, 0);

    const Picture bar = Picture::load(root.shot("bar.png"));
    const Picture panels = Picture::load(root.shot("panels.png"));
    ASSERT_FALSE(bar.rgb.empty());
    ASSERT_FALSE(panels.rgb.empty());
    EXPECT_EQ(togglesShown(bar, layout), versionCase.toggles);
    EXPECT_EQ(rowsShown(panels), versionCase.rowsWithEveryToggleOn);
}

// The main bar, the preset bar, the field of view, six colour and four effect sliders; with depth
// of field its bar and its two blur sliders too.
INSTANTIATE_TEST_SUITE_P(Versions, MainBarByVersion,
                         testing::Values(VersionCase{"WithDepthOfField", 11550, 5, 16},
                                         VersionCase{"WithoutDepthOfField", 12000, 4, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvid::test
