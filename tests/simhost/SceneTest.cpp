/*
 * Renders one frame of the flat-patch scene and compares its colours and depths with the values
 * the scene itself declares. The set-up draws the frame once and stores the read-backs, which the
 * cases share without changing them. Depth values are converted to eye distances by inverting the
 * projection, for standard or reversed depth as the build chooses. One case checks the published
 * projection matrix and depth flag against the same convention.
 */
#include "fixtures/SimhostFixture.h"
#include "simhost/Host.h"
#include "simhost/Scene.h"

#include <gtest/gtest.h>

#include <cmath>

#ifndef SCENE_REVERSE_Z
#define SCENE_REVERSE_Z 0
#endif

namespace {

using simhost::Host;
using simhost::Scene;

constexpr int kWidth = 640;
constexpr int kHeight = 400;

class SceneTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost(SCENE_REVERSE_Z ? "scene-reverse-z" : "scene", [](simhost::HostOptions& options) {
            options.width = kWidth;
            options.height = kHeight;
            options.reverseZ = SCENE_REVERSE_Z != 0;
        });
        Host::instance().runFrame();
        pixels = Host::instance().readPixels();
        depth = Host::instance().readDepth();
    }

    // The pixel at the centre of a patch given in normalised device coordinates.
    static std::size_t centreOf(const Scene::Patch& patch) {
        // A patch from -1 to -0.5 has its centre at -0.75, which lands on column 0.125 * 640 = 80.
        int x = static_cast<int>(((patch.left + patch.right) / 2 + 1) / 2 * kWidth);
        int y = static_cast<int>(((patch.bottom + patch.top) / 2 + 1) / 2 * kHeight);
        return static_cast<std::size_t>(y) * kWidth + x;
    }

    // Eye distance back from a depth-buffer value, as a depth-of-field effect would compute it.
    static float distanceOf(float depthValue) {
        const float n = Scene::nearClip;
        const float f = Scene::farClip;
        if (SCENE_REVERSE_Z) {
            return n / depthValue;
        }
        float ndc = depthValue * 2 - 1;
        // Standard depth is far from linear: a value of 0.5 gives ndc 0 and 2nf / (f + n), less
        // than twice the near distance.
        return 2 * n * f / (f + n - ndc * (f - n));
    }

    static inline std::vector<std::uint8_t> pixels;
    static inline std::vector<float> depth;
};

TEST_F(SceneTest, FlatPatchesHaveTheirExactColoursAndDistances) {
    for (const auto& patch : Scene::patches()) {
        // A patch with two colours blends between them, so its centre has no declared colour to
        // compare exactly.
        if (patch.leftColor != patch.rightColor) {
            continue;
        }
        auto index = centreOf(patch);
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_EQ(pixels[index * 4 + channel], patch.leftColor[channel]) << "patch at " << patch.left << "," << patch.bottom;
        }
        EXPECT_NEAR(distanceOf(depth[index]), patch.distance, patch.distance * 0.01f);
    }
}

TEST_F(SceneTest, SkyIsClearColourAtTheFarPlane) {
    // Row 50, column 630: a spot that has to stay free of patches, so that both buffers still hold
    // their clear values.
    std::size_t index = static_cast<std::size_t>(kHeight / 8) * kWidth + kWidth - 10;
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(pixels[index * 4 + channel], Scene::skyColor[channel]);
    }
    EXPECT_EQ(depth[index], SCENE_REVERSE_Z ? 0.0f : 1.0f);
}

TEST_F(SceneTest, PublishedMatricesFollowTheDepthConvention) {
    const auto& projection = Host::instance().datarefs.find("sim/graphics/view/projection_matrix_3d")->floats;
    ASSERT_EQ(projection.size(), 16u);
    if (SCENE_REVERSE_Z) {
        EXPECT_FLOAT_EQ(projection[14], Scene::nearClip);
    } else {
        // The matrix is column-major, with P10 = -(f + n) / (f - n) and P14 = -2fn / (f - n).
        // Dividing P14 by P10 - 1 leaves n, and by P10 + 1 leaves f. For n = 1 and f = 3, P10 is
        // -2 and P14 is -3, giving 1 and 3.
        EXPECT_NEAR(projection[14] / (projection[10] - 1), Scene::nearClip, 1e-4);
        // P10 is within float rounding of -1, so the far plane comes back only roughly.
        EXPECT_NEAR(projection[14] / (projection[10] + 1), Scene::farClip, Scene::farClip * 0.01);
    }
    EXPECT_EQ(Host::instance().datarefs.getInt("sim/graphics/view/is_reverse_float_z"), SCENE_REVERSE_Z);
}

TEST_F(SceneTest, TwoFramesAreBitIdentical) {
    // The stored pixels come from the set-up's frame, so this compares two separate renderings.
    Host::instance().runFrame();
    EXPECT_EQ(Host::instance().readPixels(), pixels);
}

} // namespace
