/*
 * Checks that projectToViewport gives a pixel within the viewport's bounds, or its origin, even
 * when the matrices lead to a zero, infinite or NaN result. Small builders each make one
 * projection, and a single table runs them all with an identity modelview.
 */
#include "kwui/WindowCoordinates.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Column-major; the identity except for the given w row, which scales every clip coordinate.
struct Matrix {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

Matrix withW(float w) {
    Matrix matrix;
    // A tiny w makes x / w huge, so the result stops at an edge of the viewport; a negative one
    // flips the sign and with it the edge.
    matrix.m[15] = w;
    return matrix;
}

Matrix filledWith(float value) {
    Matrix matrix;
    for (float& element : matrix.m) {
        element = value;
    }
    return matrix;
}

Matrix infiniteScale() {
    Matrix matrix;
    matrix.m[0] = inf;
    matrix.m[5] = inf;
    return matrix;
}

// Clip x and y from window (x, y) = (0.5, -0.5) scaled by the orthographic w.
Matrix halfScreen() {
    Matrix matrix;
    matrix.m[0] = 0.5f;
    matrix.m[5] = 0.5f;
    return matrix;
}

TEST(ProjectToViewport, EveryResultIsAPixelOfTheViewportOrItsOrigin) {
    // Origin, width and height. For the ordinary point, clip x 0.5 gives (0.5 + 1) / 2 * 800 = 600
    // and clip y -0.5 gives 150.
    const int viewport[4] = {10, 20, 800, 600};
    const struct {
        const char* what;
        Matrix projection;
        int x, y;
        glm::ivec2 expected;
    } cases[] = {
        {"ordinary point", halfScreen(), 1, -1, {10 + 600, 20 + 150}},
        {"zero w", withW(0.0f), 1, -1, {10, 20}},
        {"tiny positive w", withW(1e-30f), 1, -1, {810, 20}},
        {"tiny negative w", withW(-1e-30f), 1, -1, {10, 620}},
        {"infinite scale", infiniteScale(), 1, -1, {810, 20}},
        {"NaN matrix", filledWith(nan), 1, -1, {10, 20}},
        {"NaN from infinity times zero", infiniteScale(), 0, 0, {10, 20}},
    };
    const Matrix modelview;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kwui::projectToViewport(modelview.m, c.projection.m, viewport, c.x, c.y), c.expected);
    }
}

} // namespace
