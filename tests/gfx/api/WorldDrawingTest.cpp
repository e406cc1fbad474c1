/*
 * Checks the drawing of world-space shapes and text. The circle points and the projection to
 * window pixels are tested as plain functions; the rest goes through the table that WorldDrawing
 * fills, into a renderbuffer of 200 by 100 pixels. Tests steer a draw by changing the matrix in
 * the fixture's frame beforehand.
 */
#include "fixtures/GlTest.h"

#include "gfx/api/Functions.h"
#include "gfx/api/WorldDrawing.h"
#include "gfx/shader/ColoredQuad.h"
#include "gfx/shader/UiPrograms.h"
#include "simhost/Host.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace {

std::vector<int> circleDegrees(int segments) {
    // The leftover point has to disappear: with -1 segments the expected list is empty.
    std::vector<glm::vec3> points{{9, 9, 9}};
    gfx::api::horizontalCirclePoints({1, 2, 3}, 1.0f, segments, points);
    std::vector<int> degrees;
    for (const glm::vec3& point : points) {
        EXPECT_FLOAT_EQ(point.y, 2.0f);
        double angle = std::atan2(point.z - 3.0, point.x - 1.0) * 180.0 / M_PI;
        // atan2 returns -180 to 180, so -90 is moved up to 270. The limit of -0.5 lets a zero that
        // came out slightly negative still round to 0 instead of 360.
        degrees.push_back(static_cast<int>(std::lround(angle < -0.5 ? angle + 360.0 : angle)));
    }
    return degrees;
}

TEST(WorldCircleTest, PointsLieAtWholeDegreesAndCloseTheCircle) {
    struct Case {
        int segments;
        std::vector<int> degrees;
    };
    // A circle of n segments has n + 1 points, the last repeating the first. With 7 segments the
    // step is 51.43 degrees and the second point, at 102.86, is expected at 102: angles are cut to
    // whole degrees, not rounded.
    const Case cases[] = {
        {4, {0, 90, 180, 270, 0}},
        {7, {0, 51, 102, 154, 205, 257, 308, 0}},
        {0, {0}},
        {-1, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(circleDegrees(c.segments), c.degrees) << c.segments << " segments";
    }
}

TEST(WorldTextTest, ProjectsInFrontOfTheCameraOnly) {
    const glm::mat4 mvp = glm::perspective(glm::radians(90.0f), 2.0f, 0.1f, 100.0f);
    auto ahead = gfx::api::projectToWindow({0, 0, -10}, mvp, 200, 100);
    ASSERT_TRUE(ahead.has_value());
    // A point on the view axis has device coordinates (0, 0), the middle of the window.
    EXPECT_EQ(*ahead, glm::ivec2(100, 50));
    // Dividing by the negative w of a point behind the camera would also give the window's middle,
    // so it has to be refused before the division can hide the sign.
    EXPECT_FALSE(gfx::api::projectToWindow({0, 0, 10}, mvp, 200, 100).has_value());
}

constexpr int width = 200;
constexpr int height = 100;

class WorldDrawingTest : public korvid::test::GlTest {
  protected:
    void SetUp() override {
        GlTest::SetUp();
        glGenRenderbuffers(1, &colorBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);
        glViewport(0, 0, width, height);
        // Without depth test and blending a draw's colour replaces what is there, so the tests can
        // expect a red of exactly 255 or 0.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        frame.windowWidth = width;
        frame.windowHeight = height;
        frame.mvpMatrix = glm::mat4(1.0f);
        drawing.emplace(lineShader, coloredQuad, frame);
        drawing->fillTable(table);
    }
    void TearDown() override {
        drawing.reset();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(1, &colorBuffer);
    }
    std::uint8_t red(int x, int y) const { return korvid::test::readPixels(framebuffer, x, y, 1, 1)[0]; }

    // The programs below compile at construction, before SetUp.
    bool contextMade = (korvid::test::glContext(), true);
    GLuint colorBuffer = 0;
    GLuint framebuffer = 0;
    FrameVariables frame;
    gfx::shader::Shader lineShader = gfx::shader::makeLineShader();
    gfx::shader::ColoredQuad coloredQuad;
    std::optional<gfx::api::WorldDrawing> drawing;
    gfx::api::Functions table;
};

TEST_F(WorldDrawingTest, RectangleOfTheWindowsSizeFillsTheWindow) {
    table.drawRect({0, 0, width, height}, {1, 0, 0, 1});
    // The four corners catch a rectangle that falls short by one pixel on any side.
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 99}, {199, 99}, {100, 50}}) {
        EXPECT_EQ(red(x, y), 255) << x << "," << y;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    table.drawRect({100, 50, 50, 25}, {1, 0, 0, 1});
    // The rectangle spans x 100 to 150 and y 50 to 75; the two checks below lie just left of it
    // and above it.
    EXPECT_EQ(red(120, 60), 255);
    EXPECT_EQ(red(90, 60), 0);
    EXPECT_EQ(red(120, 80), 0);
}

TEST_F(WorldDrawingTest, WorldLinesGoThroughTheMvpMatrix) {
    // The identity: world x, y are normalised device coordinates.
    table.drawLine3D({-1, 0.01f, 0}, {1, 0.01f, 0}, {1, 0, 0, 1});
    // y = 0.01 maps to (0.01 + 1) / 2 * 100 = 50.5, the middle of pixel row 50.
    EXPECT_EQ(red(20, 50), 255);
    EXPECT_EQ(red(20, 40), 0);

    // Seen from the side, a horizontal circle is a line as wide as its diameter.
    glClear(GL_COLOR_BUFFER_BIT);
    frame.mvpMatrix = glm::translate(glm::mat4(1.0f), {0.0f, -0.5f, 0.0f});
    table.drawCircle3D({0, 0.51f, 0}, 0.5f, {1, 0, 0, 1}, 32);
    // The matrix lowers the circle to y = 0.01, again row 50. Its radius of 0.5 reaches from x =
    // 50 to 150 in pixels, so 60 is covered and 20 is not.
    EXPECT_EQ(red(100, 50), 255);
    EXPECT_EQ(red(60, 50), 255);
    EXPECT_EQ(red(20, 50), 0);

    table.drawLineStrip3D({{-1, 0.21f, 0}, {0, 0.21f, 0}}, {1, 0, 0, 1});
    // The shift still applies: 0.21 - 0.5 = -0.29 gives row 35, and the strip ends at the window's
    // middle, x = 100.
    EXPECT_EQ(red(20, 35), 255);
    EXPECT_EQ(red(120, 35), 0);
}

TEST_F(WorldDrawingTest, WorldTextIsHandedToTheSimulatorOnlyInFrontOfTheCamera) {
    auto& drawn = simhost::Host::instance().drawnStrings;
    // The list belongs to the one shared host, so strings from earlier drawing must go first.
    drawn.clear();
    frame.mvpMatrix = glm::perspective(glm::radians(90.0f), 2.0f, 0.1f, 100.0f);
    table.drawText3D({0, 0, 10}, "behind", {1, 1, 1});
    EXPECT_TRUE(drawn.empty());
    table.drawText3D({0, 0, -10}, "ahead", {1, 1, 1});
    EXPECT_EQ(drawn, std::vector<std::string>{"ahead"});
}

} // namespace
