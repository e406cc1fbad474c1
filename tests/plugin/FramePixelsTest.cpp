// The processed frame of every built-in preset, of a depth of field that smooths its blur and of
// the overlay moved and scaled over a look, through the real plug-in in the simhost program,
// compared bit for bit with reference pictures of the same scenario. The frame skips work whose
// result no pixel reads; these pictures are what the frame looked like when it still did all of
// it. And each built-in preset's frame at the sizes users run, drawn in one simulator frame both
// with its runs of pixel-by-pixel effects fused and effect by effect, compared with each other.
//
// To write the references from a build (after a built-in preset's values change, say), run
//   KORVID_WRITE_FRAME_REFERENCES=tests/plugin/frame_references build/tests/plugin/plugin_frame_pixels_test
// from the source folder; each case then writes its picture there instead of comparing.
#include "fixtures/Picture.h"
#include "fixtures/SimhostRun.h"
#include "fixtures/WaitUntil.h"
#include "gfx/FBO.h"
#include "gfx/Renderer.h"
#include "gfx/chain/EffectChain.h"
#include "ui/Fonts.h"
#include "ui/LiveControllerFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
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

// A renderer of the test's own beside the controller: it draws the controller's active effects on a
// copy of the frame, in place as the controller does, in one frame with their runs of
// pixel-by-pixel effects fused, in the next effect by effect, and so on. Each way has its own
// frame (the depth of field's focus moves on with each draw), and the time the film grain follows
// is pinned.
class BothWays {
public:
    explicit BothWays(korvid::Korvid& controller)
        : controller(controller), renderer(nullptr, korvid::ui::Fonts::normal()) {
        // The depth copy is taken only for a subscriber of the 3D phase.
        depthHook = std::make_shared<gfx::FrameHookFunction>([](const gfx::RenderParams&) {});
        renderer.registerPhasePostModern3DCallback(depthHook);
        windowHook =
            std::make_shared<gfx::FrameHookFunction>([this](const gfx::RenderParams& params) { draw(params); });
        renderer.registerPhasePreWindowCallback(windowHook);
    }

    std::vector<std::uint8_t> fused;
    std::vector<std::uint8_t> byEffect;

private:
    void draw(const gfx::RenderParams& params) {
        params.frameVariables->runningTime = 12.5f;
        if (fusedNext) {
            fused = drawn(params, [&] { chain.draw(params, controller.getActiveEffects()); });
        } else {
            byEffect =
                drawn(params, [&] { gfx::chain::EffectChain::drawEffectByEffect(params, controller.getActiveEffects()); });
        }
        fusedNext = !fusedNext;
    }

    std::vector<std::uint8_t> drawn(const gfx::RenderParams& params, const std::function<void()>& drawEffects) {
        const int width = params.frameVariables->windowWidth;
        const int height = params.frameVariables->windowHeight;
        gfx::RenderObjects& objects = *params.renderObjects;
        FBO::SyncFboDimension(buffer, gfx::fx::colorEffectOutputParams, width, height);
        glBlitNamedFramebuffer(objects.colorCopy->getId(), buffer->getId(), 0, 0, width, height, 0, 0, width, height,
                               GL_COLOR_BUFFER_BIT, GL_NEAREST);
        buffer->regenerateMipmaps();
        const auto colorCopy = objects.colorCopy;
        const GLint readFramebuffer = objects.readFramebuffer;
        const GLint drawFramebuffer = objects.drawFramebuffer;
        objects.colorCopy = buffer;
        objects.readFramebuffer = objects.drawFramebuffer = static_cast<GLint>(buffer->getId());
        drawEffects();
        objects.colorCopy = colorCopy;
        objects.readFramebuffer = readFramebuffer;
        objects.drawFramebuffer = drawFramebuffer;
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
        glGetTextureImage(buffer->getColorTextureId(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                          static_cast<GLsizei>(pixels.size()), pixels.data());
        return pixels;
    }

    korvid::Korvid& controller;
    gfx::chain::EffectChain chain;
    gfx::Renderer renderer;
    std::shared_ptr<FBO> buffer;
    bool fusedNext = true;
    gfx::FrameHook depthHook;
    gfx::FrameHook windowHook;
};

struct Size {
    int width;
    int height;
};

class FusedFramePixels : public korvid::test::LiveControllerTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, Size>> {
protected:
    static void SetUpTestSuite() { startLiveHost("frame-pixels-both-ways", 1.0f, 320, 200); }

    void TearDown() override {
        asPlugin([this] { bothWays.reset(); });
        LiveControllerTest::TearDown();
    }

    void selectPreset(const std::string& name) {
        const auto& names = controller->getPresetNames();
        const auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name;
        asPlugin([&] { controller->onPresetSelect(static_cast<std::uint64_t>(found - names.begin())); });
    }

    // Until a fused frame is the one before: the depth of field's focus has settled. The first
    // frames may also come before the first depth copy.
    bool settle() {
        std::vector<std::uint8_t> lastFused;
        return korvid::test::waitUntil(
            [&] {
                lastFused = bothWays->fused;
                host().runFrames(2);
                return !lastFused.empty() && bothWays->fused == lastFused;
            },
            std::chrono::minutes(10), std::chrono::milliseconds(0));
    }

    static constexpr Size smallest{320, 200};
    std::unique_ptr<BothWays> bothWays;
};

TEST_P(FusedFramePixels, FusedFrameIsTheEffectByEffectFrame) {
    const auto [preset, size] = GetParam();
    host().resize(smallest.width, smallest.height);
    host().runFrame();
    selectPreset(preset);
    asPlugin([this] {
        controller->setEffectsActive(false);
        bothWays = std::make_unique<BothWays>(*controller);
    });
    // The depth of field's focus settles in the small frame, where frames are quick, and then
    // again, from there, at the size compared.
    ASSERT_TRUE(settle());
    host().resize(size.width, size.height);
    ASSERT_TRUE(settle());
    ASSERT_EQ(bothWays->fused.size(), static_cast<std::size_t>(size.width) * size.height * 4);
    ASSERT_EQ(bothWays->byEffect.size(), bothWays->fused.size());
    std::size_t differing = 0;
    int largest = 0;
    for (std::size_t index = 0; index < bothWays->fused.size(); ++index) {
        const int difference = std::abs(int(bothWays->fused[index]) - int(bothWays->byEffect[index]));
        differing += difference > 0 ? 1 : 0;
        largest = std::max(largest, difference);
    }
    EXPECT_EQ(differing, 0u) << "channels differ, by up to " << largest << " steps";
}

INSTANTIATE_TEST_SUITE_P(EveryBuiltInLookAtUsersSizes, FusedFramePixels,
                         ::testing::Combine(::testing::Values("Default", "Cinematic", "Golden Hour", "Vintage",
                                                              "Crisp"),
                                            ::testing::Values(Size{320, 200}, Size{1920, 1080})),
                         [](const auto& info) {
                             std::string name = std::get<0>(info.param);
                             std::erase(name, ' ');
                             const Size size = std::get<1>(info.param);
                             return name + "At" + std::to_string(size.width) + "x" + std::to_string(size.height);
                         });

} // namespace
