#include "fixtures/SimhostFixture.h"
#include "fixtures/WindowPhaseStandIn.h"
#include "gfx/fx/CinematicDoF.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

constexpr int width = 1280;
constexpr int height = 720;

class SceneScreenshotTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("cinematic-dof-scene", [](simhost::HostOptions& options) {
            options.width = width;
            options.height = height;
        });
    }

    // Packs the first three of a pixel's four bytes into one number; the fourth is left out, so a
    // difference there goes unnoticed.
    static std::uint32_t pixelAt(const std::vector<std::uint8_t>& pixels, int x, int y) {
        const std::size_t index = 4 * (static_cast<std::size_t>(y) * width + x);
        return pixels[index] | pixels[index + 1] << 8 | pixels[index + 2] << 16;
    }
};

// The scene's centre lies on the grey steps at 50 m: they stay sharp, the nearer colour bands
// blur. The picture is kept for a person to look at.
TEST_F(SceneScreenshotTest, SavesTheDepthOfFieldOnTheSceneAsAPicture) {
    host().runFrame();
    const std::vector<std::uint8_t> before = host().readPixels();

    auto effect = std::make_shared<gfx::fx::CinematicDoF>("resources");
    gfx::fx::GlobalUniform& speed = effect->getGlobalUniforms().at("uAutoFocusSpeed");
    speed.value = 1.0f;
    speed.push();
    auto chain = asPlugin([&effect] {
        return std::make_unique<korvid::test::WindowPhaseStandIn>(
            [&effect](const gfx::RenderParams& params) { effect->onWindowCallback(params); });
    });
    host().runFrames(3);
    const std::vector<std::uint8_t> after = host().readPixels();

    ASSERT_TRUE(saveScreenshot("cinematic_dof.png"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(KORVID_BUILD_DIR) / "screenshots/cinematic_dof.png"));

    // Grey steps: rows 360 to 539; the colour bars at 5 m: rows 540 up.
    for (int y = 400; y < 500; y += 7) {
        for (int x = 0; x < width; x += 5) {
            // Rows 400 to 498 keep at least 40 rows inside the grey band, away from its blurred
            // neighbours.
            ASSERT_EQ(pixelAt(after, x, y), pixelAt(before, x, y)) << "pixel " << x << ", " << y;
        }
    }
    int blurred = 0;
    for (int y = 560; y < height; y += 3) {
        for (int x = 0; x < width; x += 3) {
            blurred += pixelAt(after, x, y) != pixelAt(before, x, y) ? 1 : 0;
        }
    }
    // The loops visit 54 rows of 427 pixels, 23058 in all, so under half a percent has to change;
    // blur leaves the inside of an evenly coloured area as it was.
    EXPECT_GT(blurred, 100);

    asPlugin([&] { chain.reset(); });
}

} // namespace
