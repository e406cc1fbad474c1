/*
 * Draws one frame of the landscape scene at 640 by 400 and checks the depths and colours it
 * leaves. The suite's set-up renders that frame once and keeps both read-backs in static vectors,
 * which the cases only read, so they do not depend on each other's order. A case picks a point in
 * normalised device coordinates, maps it to a pixel and turns the depth found there back into an
 * eye distance. The same source builds for standard and for reversed depth, chosen by a macro.
 */
#include "simhost/LandscapeScene.h"
#include "fixtures/SimhostFixture.h"
#include "simhost/Host.h"
#include "simhost/Scene.h"

#include <gtest/gtest.h>

#ifndef SCENE_REVERSE_Z
#define SCENE_REVERSE_Z 0
#endif

namespace {

using simhost::Host;
using simhost::LandscapeScene;
using simhost::Scene;

constexpr int kWidth = 640;
constexpr int kHeight = 400;

class LandscapeSceneTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost(SCENE_REVERSE_Z ? "landscape-reverse-z" : "landscape", [](simhost::HostOptions& options) {
            options.width = kWidth;
            options.height = kHeight;
            options.reverseZ = SCENE_REVERSE_Z != 0;
            options.scene = simhost::SceneKind::landscape;
        });
        Host::instance().runFrame();
        pixels = Host::instance().readPixels();
        depth = Host::instance().readDepth();
        saveScreenshot(SCENE_REVERSE_Z ? "landscape-reverse-z.png" : "landscape.png");
    }

    // Maps -1 to column 0 and 0 to column 320. An input of exactly 1 would give 640, one past the
    // last column.
    static int column(float ndcX) { return static_cast<int>((ndcX + 1) / 2 * kWidth); }
    static int row(float ndcY) { return static_cast<int>((ndcY + 1) / 2 * kHeight); }
    static float ndcYOfRow(int y) { return (y + 0.5f) / kHeight * 2 - 1; }
    static float depthAt(int x, int y) { return depth[static_cast<std::size_t>(y) * kWidth + x]; }

    // Eye distance back from a depth-buffer value, as a depth-of-field effect computes it.
    static float distanceAt(int x, int y) {
        const float value = depthAt(x, y);
        const float n = Scene::nearClip;
        const float f = Scene::farClip;
        if (SCENE_REVERSE_Z) {
            // Reversed depth stores n / distance: 1 at the near plane, falling towards 0 with no
            // finite far plane.
            return n / value;
        }
        const float ndc = value * 2 - 1;
        // Inverts the perspective depth: value 0 gives ndc -1 and 2nf / 2f = n, value 1 gives ndc
        // 1 and 2nf / 2n = f.
        return 2 * n * f / (f + n - ndc * (f - n));
    }

    static inline std::vector<std::uint8_t> pixels;
    static inline std::vector<float> depth;
};

TEST_F(LandscapeSceneTest, GroundRecedesToTheHorizonAsItsDepthSays) {
    // A column left of the marker board: grass and runway from the screen's bottom up to the trees
    // along the airfield's far edge.
    const int x = column(-0.35f);
    const float verticalScale = Scene::projectionMatrix(60.0f, float(kWidth) / kHeight, SCENE_REVERSE_Z)[5];
    // Flat ground at eye distance d appears at ndc y = -cameraHeight * verticalScale / d, solved
    // here for d. It holds only below the horizon: from row 200 up the ndc y is positive and the
    // result negative, so the loop must reach its limit before that.
    const auto groundDistance = [&](int y) { return Scene::cameraHeight * verticalScale / -ndcYOfRow(y); };
    float previous = 0.0f;
    for (int y = 0; groundDistance(y) < 400.0f; ++y) {
        const float distance = distanceAt(x, y);
        const float expected = groundDistance(y);
        ASSERT_NEAR(distance, expected, expected * 0.02f) << "row " << y;
        ASSERT_GE(distance, previous) << "row " << y;
        previous = distance;
    }
    EXPECT_LT(distanceAt(x, 0), 5.0f);
    // The last distance read must be far out, which also fails a loop that ended early or did not
    // run.
    EXPECT_GT(previous, 300.0f);
}

TEST_F(LandscapeSceneTest, ThingsNearMiddleAndFarHaveTheirDistances) {
    struct Place {
        const char* what;
        float ndcX, ndcY;
        float nearest, farthest;
    };
    const Place places[] = {
        {"fence rail", 0.8f, -0.68f, 2.2f, 2.4f},
        {"marker board at the centre", 0.0f, 0.0f, LandscapeScene::subjectDistance * 0.99f,
         LandscapeScene::subjectDistance * 1.01f},
        {"hangar", -0.75f, 0.05f, 139.0f, 141.0f},
        {"tree right of the runway", 0.47f, 0.29f, 30.0f, 34.0f},
        {"mountain", -0.25f, 0.2f, LandscapeScene::mountainsDistance, 10000.0f},
    };
    for (const Place& place : places) {
        const float distance = distanceAt(column(place.ndcX), row(place.ndcY));
        EXPECT_GE(distance, place.nearest) << place.what;
        EXPECT_LE(distance, place.farthest) << place.what;
    }
}

TEST_F(LandscapeSceneTest, SkyStaysAtTheFarPlane) {
    // Column 3 of row 398, the second row from the top, since rows count from the bottom.
    const std::size_t top = static_cast<std::size_t>(kHeight - 2) * kWidth + 3;
    EXPECT_EQ(depth[top], SCENE_REVERSE_Z ? 0.0f : 1.0f);
    // Blue above, not the clear colour: the sky was drawn.
    EXPECT_GT(pixels[top * 4 + 2], pixels[top * 4]);
    EXPECT_NE(pixels[top * 4], Scene::skyColor[0]);
}

TEST_F(LandscapeSceneTest, TwoFramesAreBitIdentical) {
    Host::instance().runFrame();
    EXPECT_EQ(Host::instance().readPixels(), pixels);
    EXPECT_EQ(Host::instance().readDepth(), depth);
}

} // namespace
