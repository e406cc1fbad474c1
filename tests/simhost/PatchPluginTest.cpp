/*
 * Checks that the patch plug-in paints one rectangle of a known colour, first inside this process
 * and then in the separate simhost program. The in-process cases share one host, started at 400 by
 * 300 pixels with a UI scale of 2, so a case that changes the host's state has to put it back.
 * They read pixels from the finished frame or from draw callbacks around the window phase. The
 * program runs are judged by exit code, JSON report and screenshot.
 */
#include "fixtures/patch_plugin/PatchPlugin.h"
#include "XPLM.h"
#include "fixtures/SimhostFixture.h"
#include "simhost/Host.h"
#include <GL/glew.h>

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <array>
#include <fstream>
#include <string>

namespace {

namespace patch = korvid::test::patch;
using Rgb = std::array<std::uint8_t, 3>;

constexpr int kWidth = 400;
constexpr int kHeight = 300;
constexpr int kScale = 2;

// Rows are packed without padding at four bytes a pixel, and alpha is dropped. With width 400, the
// pixel (3, 2) starts at (2 * 400 + 3) * 4 = 3212.
Rgb pixelOf(const std::vector<std::uint8_t>& rgba, int width, int x, int y) {
    const std::size_t index = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[index], rgba[index + 1], rgba[index + 2]};
}

// The patch plug-in loaded from its binary into this process, which exports the simulator's
// functions as the simhost program does.
class PatchPlugin : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("patch-plugin", [](simhost::HostOptions& options) {
            options.width = kWidth;
            options.height = kHeight;
            options.uiScale = kScale;
        });
        // The order matters: the plug-in is loaded, then started, then enabled, and enabling is
        // what opens its window.
        patchId = host().loadPlugin(KORVID_PATCH_PLUGIN);
        ASSERT_TRUE(host().startPlugins());
        ASSERT_TRUE(host().enablePlugins());
    }

    static Rgb framePixel(int x, int y) { return pixelOf(host().readPixels(), kWidth, x, y); }

    static inline int patchId = 0;
};

TEST_F(PatchPlugin, PaintsItsRectangleInTheWindowsColourAndNothingElse) {
    host().runFrame();
    // The patch's bounds are in UI units and the frame is in pixels. Left and bottom are
    // inclusive, right and top exclusive: at scale 2 a right edge of 50 becomes 100, and the last
    // painted column is 99.
    constexpr int left = patch::kLeft * kScale, right = patch::kRight * kScale;
    constexpr int bottom = patch::kBottom * kScale, top = patch::kTop * kScale;
    for (auto [x, y] : {std::pair{left, bottom}, {right - 1, top - 1}, {(left + right) / 2, (bottom + top) / 2}}) {
        EXPECT_EQ(framePixel(x, y), patch::kColor) << x << "," << y;
    }
    // One pixel beyond each of the four sides. The rectangle must stay clear of the frame's
    // border, or these reads would wrap into another row or leave the buffer.
    for (auto [x, y] : {std::pair{left - 1, bottom}, {right, bottom}, {left, bottom - 1}, {left, top}}) {
        EXPECT_NE(framePixel(x, y), patch::kColor) << x << "," << y;
    }
    auto windows = host().report()["windows"];
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]["title"], patch::kTitle);
    EXPECT_EQ(windows[0]["owner"], patchId);
}

// Filled by the draw callback through its refcon. Both colours start black, so a callback that did
// not run leaves black behind.
struct PhaseSample {
    Rgb before{}, after{};
};

int samplePatchCentre(XPLMDrawingPhase, int isBefore, void* refcon) {
    Rgb pixel{};
    // Read into memory, not into the pixel buffer simhost leaves bound for plug-ins.
    GLint packBuffer = 0;
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glReadPixels((patch::kLeft + patch::kRight) / 2 * kScale, (patch::kBottom + patch::kTop) / 2 * kScale, 1, 1, GL_RGB,
                 GL_UNSIGNED_BYTE, pixel.data());
    // Put the binding back, because code that draws after this callback shares the same GL state.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    auto* sample = static_cast<PhaseSample*>(refcon);
    (isBefore ? sample->before : sample->after) = pixel;
    // In the XPLM contract, a callback before a phase that returns 0 suppresses the simulator's
    // own drawing of it, which here would take the windows away.
    return 1;
}

TEST_F(PatchPlugin, AppearsBetweenTheWindowPhasesBeforeAndAfterCallbacks) {
    PhaseSample sample;
    asPlugin([&] {
        // One function serves both registrations; the before flag, 1 or 0, comes back as isBefore
        // and selects the field to fill.
        XPLMRegisterDrawCallback(samplePatchCentre, xplm_Phase_Window, 1, &sample);
        XPLMRegisterDrawCallback(samplePatchCentre, xplm_Phase_Window, 0, &sample);
    });
    host().runFrame();
    // A colour already present before the phase would mean the patch was left over from an earlier
    // frame or drawn too early.
    EXPECT_NE(sample.before, patch::kColor);
    EXPECT_EQ(sample.after, patch::kColor);
    // The host outlives this case and sample is a local, so both callbacks must be gone before it
    // leaves scope. The checks above are EXPECTs so that a failure still reaches this.
    asPlugin([&] {
        XPLMUnregisterDrawCallback(samplePatchCentre, xplm_Phase_Window, 1, &sample);
        XPLMUnregisterDrawCallback(samplePatchCentre, xplm_Phase_Window, 0, &sample);
    });
}

TEST_F(PatchPlugin, StaysEnabledAndPaintsNothingWhenItsWindowIsRefused) {
    // Disabling first makes the next enable ask for a window again, this time under the refusal.
    host().disablePlugins();
    host().setRefuseWindows(true);
    EXPECT_TRUE(host().enablePlugins());
    host().runFrame();
    const Rgb centre =
        framePixel((patch::kLeft + patch::kRight) / 2 * kScale, (patch::kBottom + patch::kTop) / 2 * kScale);
    EXPECT_NE(centre, patch::kColor);
    EXPECT_TRUE(host().windows.describe().empty());

    // The other cases share this host, so the patch's window is restored by a fresh disable and
    // enable.
    host().disablePlugins();
    host().setRefuseWindows(false);
    ASSERT_TRUE(host().enablePlugins());
    EXPECT_EQ(host().windows.describe().size(), 1u);
}

// How an end-to-end test uses it: beside the plug-in under test in the simhost program, told apart
// on the screenshot.
TEST(PatchPluginRun, LoadsInTheSimhostProgramAndShowsOnItsScreenshot) {
    auto root = korvid::test::freshFolder("patch-plugin-run");
    auto shot = root / "frame.png";
    // No UI scale is passed, so the patch's bounds are used as pixel coordinates below without a
    // factor.
    auto run = korvid::test::SimhostRun::run(
        root, {"--plugin", KORVID_PATCH_PLUGIN, "--size", "320x200", "--frames", "1", "--screenshot", shot.string()});
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.report["plugins"][0]["name"], "Patch");
    EXPECT_EQ(run.report["plugins"][0]["enableResult"], 1);

    int width = 0, height = 0, channels = 0;
    // The final 3 asks for RGB whatever the file holds, so the stride is 3 and not the value put
    // in channels.
    stbi_uc* pixels = stbi_load(shot.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    // The file's rows run top-down.
    const int x = (patch::kLeft + patch::kRight) / 2;
    // Flips the bottom-up coordinate: in a picture 200 high, y = 50 is file row 149.
    const int y = height - 1 - (patch::kBottom + patch::kTop) / 2;
    const stbi_uc* pixel = pixels + (static_cast<std::size_t>(y) * width + x) * 3;
    EXPECT_EQ((Rgb{pixel[0], pixel[1], pixel[2]}), patch::kColor);
    stbi_image_free(pixels);
}

// The simulator does not allow a window without a key callback: simhost refuses it, names the
// callback and the plug-in, and the run fails though every step went through.
TEST(PatchPluginRun, AWindowWithANullCallbackIsRefusedAndFailsTheRun) {
    auto root = korvid::test::freshFolder("patch-plugin-null-callback");
    // Three steps, with the message second. The temporary stream closes at the end of the
    // statement, so the file is complete before the program starts.
    std::ofstream(root / "scenario.txt") << "frames 1\nmessage " << patch::kMessageWindowWithoutKey << " 0\nframes 1\n";
    auto run = korvid::test::SimhostRun::run(root, {"--plugin", KORVID_PATCH_PLUGIN, (root / "scenario.txt").string()});
    EXPECT_EQ(run.exitCode, 4);
    ASSERT_EQ(run.report["violations"].size(), 1u) << run.report.dump();
    const auto& violation = run.report["violations"][0];
    // Steps count from 1, so the violation belongs to the message step.
    EXPECT_EQ(violation["step"], 2);
    EXPECT_EQ(violation["plugin"], 1);
    EXPECT_EQ(violation["function"], "XPLMCreateWindowEx");
    const std::string message = violation["message"];
    EXPECT_NE(message.find("handleKeyFunc"), std::string::npos) << message;
    EXPECT_NE(message.find("PatchPlugin.xpl"), std::string::npos) << message;
    // Only the missing callback may be named, not one that the plug-in did supply.
    EXPECT_EQ(message.find("handleCursorFunc"), std::string::npos) << message;
    EXPECT_EQ(run.report["windows"].size(), 0u);
}

} // namespace
