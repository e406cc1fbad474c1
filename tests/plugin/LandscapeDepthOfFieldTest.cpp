// The built-in "Cinematic" look on simhost's landscape, through the real plug-in in the simhost
// program, as `./korvid demo` shows it: the depth of field focuses on the marker board at the
// screen's centre, so the board keeps its edges while the mountains far behind it lose theirs.
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using korvid::test::Picture;
using korvid::test::PixelBox;
using korvid::test::SimhostRun;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 400;

// A box given in normalised device coordinates, in pixels.
PixelBox screenBox(float left, float bottom, float right, float top) {
    const auto x = [](float ndc) { return static_cast<int>((ndc + 1) / 2 * kWidth); };
    const auto y = [](float ndc) { return static_cast<int>((ndc + 1) / 2 * kHeight); };
    return {x(left), y(bottom), x(right), y(top)};
}

// Inside the board's checkerboard, and the mountains, hills and tree line left of it.
const PixelBox kSubject = screenBox(-0.18f, -0.22f, 0.18f, 0.22f);
const PixelBox kDistance = screenBox(-0.52f, 0.0f, -0.27f, 0.36f);

float luma(const korvid::test::Rgb& rgb) {
    return 0.2126f * rgb[0] + 0.7152f * rgb[1] + 0.0722f * rgb[2];
}

// Local contrast: the mean square of the luma steps to the right and upward neighbours. Blur
// spreads an edge over more pixels in smaller steps, which lowers it though the whole step stays.
double localContrast(const Picture& picture, const PixelBox& box) {
    double sum = 0.0;
    int count = 0;
    for (int y = box.bottom; y + 1 < box.top; ++y) {
        for (int x = box.left; x + 1 < box.right; ++x) {
            const float here = luma(picture.at(x, y));
            const float right = luma(picture.at(x + 1, y)) - here;
            const float up = luma(picture.at(x, y + 1)) - here;
            sum += right * right + up * up;
            ++count;
        }
    }
    return count == 0 ? 0.0 : sum / count;
}

class LandscapeDepthOfField : public ::testing::Test {
protected:
    // The frame is kept in the build folder's "screenshots" as NAME.png, for a person to look at.
    static Picture screenshot(const fs::path& root, const std::string& name, std::vector<std::string> arguments) {
        const fs::path shot = root / "frame.png";
        arguments.insert(arguments.end(), {"--size", "640x400", "--scene", "landscape"});
        const SimhostRun run = SimhostRun::run(root, arguments);
        EXPECT_EQ(run.exitCode, 0) << root;
        const fs::path kept = fs::path(KORVID_BUILD_DIR) / "screenshots" / (name + ".png");
        fs::create_directories(kept.parent_path());
        std::error_code missing;
        fs::copy_file(shot, kept, fs::copy_options::overwrite_existing, missing);
        return Picture::load(shot);
    }

    // The scene alone, as the simulator draws it.
    static Picture withoutPlugin() {
        const fs::path root = korvid::test::freshFolder("landscape-without-plugin");
        return screenshot(root, "landscape-without-plugin",
                          {"--frames", "1", "--screenshot", korvid::test::Utf8Text(root / "frame.png")});
    }

    // Cinematic through a quick-preset slot, then 20 frames for the focus to settle.
    static Picture cinematic() {
        const fs::path root = korvid::test::freshFolder("landscape-cinematic");
        fs::create_directories(root / "Output/preferences/Korvid");
        std::ofstream(root / "Output/preferences/Korvid/quick_presets.json")
            << nlohmann::json::array({{{"name", "Cinematic"}}}).dump();
        std::ofstream(root / "scenario.txt") << "frames 1\ncommand Korvid/quick_preset/01\nframes 20\nscreenshot "
                                             << korvid::test::Utf8Text(root / "frame.png") << "\n";
        return screenshot(root, "landscape-cinematic",
                          {"--plugin", korvid::test::Utf8Text(SimhostRun::pluginBinary()),
                           korvid::test::Utf8Text(root / "scenario.txt")});
    }
};

TEST_F(LandscapeDepthOfField, CinematicKeepsTheSubjectSharpAndBlursTheDistance) {
    const Picture before = withoutPlugin();
    const Picture after = cinematic();
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    const double subjectBefore = localContrast(before, kSubject);
    const double distanceBefore = localContrast(before, kDistance);
    ASSERT_GT(subjectBefore, 0.0);
    ASSERT_GT(distanceBefore, 0.0);
    const double subjectKept = localContrast(after, kSubject) / subjectBefore;
    const double distanceKept = localContrast(after, kDistance) / distanceBefore;
    RecordProperty("subjectKept", std::to_string(subjectKept));
    RecordProperty("distanceKept", std::to_string(distanceKept));
    EXPECT_GT(subjectKept, 0.7) << "the board at the centre lost its edges";
    EXPECT_LT(distanceKept, subjectKept / 2)
        << "the distance kept its edges: subject " << subjectKept << ", distance " << distanceKept;
}

} // namespace
