// The processed frame of every built-in preset, of a depth of field that smooths its blur and of
// the overlay moved and scaled over a look, through the real plug-in in the simhost program,
// compared bit for bit with reference pictures of the same scenario. The frame skips work whose result no pixel reads;
// these pictures are what the frame looked like when it still did all of it.
//
// To write the references from a build (after a built-in preset's values change, say), run
//   KORVID_WRITE_FRAME_REFERENCES=tests/plugin/frame_references build/tests/plugin/plugin_frame_pixels_test
// from the source folder; each case then writes its picture there instead of comparing.
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvid::test::Picture;
using korvid::test::SimhostRun;
using nlohmann::json;

namespace {

const fs::path kReferences = fs::path(KORVID_SOURCE_DIR) / "tests/plugin/frame_references";

// The depth of field of the built-in "Cinematic" look with its blur smoothed, as a user's preset.
json smoothedDepthOfField() {
    const auto uniform = [](double value) { return json{{"type", "float32"}, {"value", value}}; };
    return {{"Depth of Field",
             {{"active", true},
              {"uniforms",
               {{"uFarPlaneMaxBlur", uniform(2.5)},
                {"uNearPlaneMaxBlur", uniform(1.5)},
                {"uPostBlurSmoothing", uniform(1.0)}}}}},
            {"Contrast [Curves]", {{"active", true}, {"uniforms", {{"uContrast", uniform(0.3)}}}}}};
}

struct Look {
    const char* preset;
    const char* picture;
    const char* size = "320x200";
    const char* steps = ""; // after the look has settled
};

// The overlay shown, dragged by its main bar and scaled up with the right button: its title and
// texts drawn scaled and filtered from the glyph atlas.
constexpr const char* kOverlayMovedAndScaled = "command Korvid/overlay\nframes 1\n"
                                               "mouse move 482 447\nmouse down 482 447\nmouse drag 522 417\n"
                                               "mouse up 522 417\nframes 1\n"
                                               "rmouse down 522 417\nrmouse drag 560 400\nframes 1\n"
                                               "rmouse drag 620 380\nframes 1\nrmouse drag 580 390\nframes 1\n"
                                               "rmouse drag 600 380\nrmouse up 600 380\nframes 2\n";

class FramePixels : public ::testing::TestWithParam<Look> {
protected:
    // The look applied through a quick-preset slot after the first frame, then 20 frames for the
    // depth of field's focus to settle; the film grain follows the frame count, fixed here.
    // `hostOptions` go to simhost before the scenario.
    Picture frameOf(const std::string& preset, const std::vector<std::string>& hostOptions = {}) const {
        const fs::path root = korvid::test::freshFolder(std::string("frame-") + GetParam().picture +
                                                        (hostOptions.empty() ? "" : "-host-options"));
        const fs::path prefs = root / "Output/preferences/Korvid";
        fs::create_directories(prefs / "presets");
        std::ofstream(prefs / "presets/Smoothed Depth of Field.kvd.json") << smoothedDepthOfField().dump(4);
        std::ofstream(prefs / "quick_presets.json") << json::array({{{"name", preset}}}).dump();
        const fs::path shot = root / "frame.png";
        std::ofstream(root / "scenario.txt")
            << "frames 1\ncommand Korvid/quick_preset/01\nframes 20\n"
            << GetParam().steps << "screenshot " << korvid::test::Utf8Text(shot) << "\n";
        std::vector<std::string> arguments = {"--plugin", korvid::test::Utf8Text(SimhostRun::pluginBinary()), "--size",
                                              GetParam().size};
        arguments.insert(arguments.end(), hostOptions.begin(), hostOptions.end());
        arguments.push_back(korvid::test::Utf8Text(root / "scenario.txt"));
        const SimhostRun run = SimhostRun::run(root, arguments);
        EXPECT_EQ(run.exitCode, 0);
        const char* target = std::getenv("KORVID_WRITE_FRAME_REFERENCES");
        if (target != nullptr && hostOptions.empty()) {
            fs::create_directories(target);
            fs::copy_file(shot, fs::path(target) / GetParam().picture, fs::copy_options::overwrite_existing);
        }
        return Picture::load(shot);
    }
};

void expectTheReference(const Picture& frame, const std::string& picture) {
    const Picture reference = Picture::load(kReferences / picture);
    ASSERT_FALSE(frame.empty());
    ASSERT_FALSE(reference.empty()) << (kReferences / picture);
    ASSERT_EQ(frame.width, reference.width);
    ASSERT_EQ(frame.height, reference.height);
    EXPECT_EQ(frame.differingOutside(reference, {}), 0u)
        << "largest channel difference " << frame.largestChannelDifference(reference);
}

// simhost leaves pixel buffers of its own bound (among other non-default states) before every
// call into the plug-in, so the references are drawn with them bound.
TEST_P(FramePixels, IsTheReferencePictureBitForBit) {
    expectTheReference(frameOf(GetParam().preset), GetParam().picture);
}

class FramePixelsOnAPlainHost : public FramePixels {};

// With GL at its defaults on entry, no pixel buffer bound, the frame is the same.
TEST_P(FramePixelsOnAPlainHost, IsTheSamePictureAsWithPixelBuffersBound) {
    expectTheReference(frameOf(GetParam().preset, {"--no-gl-state-checks"}), GetParam().picture);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBuiltInLook, FramePixels,
    ::testing::Values(Look{"Default", "default.png"}, Look{"Cinematic", "cinematic.png"},
                      Look{"Golden Hour", "golden-hour.png"}, Look{"Vintage", "vintage.png"},
                      Look{"Crisp", "crisp.png"}, Look{"Smoothed Depth of Field", "smoothed-depth-of-field.png"},
                      Look{"Golden Hour", "overlay-moved-and-scaled.png", "800x500", kOverlayMovedAndScaled}),
    [](const auto& info) {
        std::string name = std::string(info.param.preset) + (*info.param.steps ? "WithOverlay" : "");
        std::erase(name, ' ');
        return name;
    });

INSTANTIATE_TEST_SUITE_P(
    UploadsAndReadBacks, FramePixelsOnAPlainHost,
    ::testing::Values(Look{"Smoothed Depth of Field", "smoothed-depth-of-field.png"},
                      Look{"Golden Hour", "overlay-moved-and-scaled.png", "800x500", kOverlayMovedAndScaled}),
    [](const auto& info) { return *info.param.steps ? std::string("Overlay") : std::string("DepthOfField"); });

} // namespace
