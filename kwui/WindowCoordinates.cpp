#include "kwui/WindowCoordinates.h"

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <limits>

namespace kwui {

namespace {

// Float rounding in the matrices leaves an exact pixel position a hair below its integer
// (699.99994 for 700); truncating that would land one pixel off.
constexpr float kRoundingAllowance = 1.0f / 1024.0f;

// A float outside the int's range (a tiny w, infinite matrices) cannot be cast: such a position
// goes to the viewport's edge on its side.
int truncateToPixel(float position, int origin, int extent) {
    const float shifted = position + kRoundingAllowance;
    if (shifted <= static_cast<float>(std::numeric_limits<int>::min()) ||
        shifted >= static_cast<float>(std::numeric_limits<int>::max())) {
        return shifted < 0.0f ? origin : origin + extent;
    }
    return static_cast<int>(shifted);
}

} // namespace

void multMatrixVec4f(float* out, const float* m, const float* v) {
    for (int i = 0; i < 4; ++i) {
        out[i] = m[i] * v[0] + m[4 + i] * v[1] + m[8 + i] * v[2] + m[12 + i] * v[3];
    }
}

glm::ivec2 projectToViewport(const float* modelview, const float* projection, const int* viewport, int x, int y) {
    const float point[4] = {static_cast<float>(x), static_cast<float>(y), 0.0f, 1.0f};
    float eye[4];
    float clip[4];
    multMatrixVec4f(eye, modelview, point);
    multMatrixVec4f(clip, projection, eye);
    if (clip[3] == 0.0f) {
        return {viewport[0], viewport[1]};
    }
    const float inverseW = 1.0f / clip[3];
    const float px =
        (clip[0] * inverseW * 0.5f + 0.5f) * static_cast<float>(viewport[2]) + static_cast<float>(viewport[0]);
    const float py =
        (clip[1] * inverseW * 0.5f + 0.5f) * static_cast<float>(viewport[3]) + static_cast<float>(viewport[1]);
    // NaN matrices give no position at all: the viewport's origin, as for a zero w.
    if (std::isnan(px) || std::isnan(py)) {
        return {viewport[0], viewport[1]};
    }
    return {truncateToPixel(px, viewport[0], viewport[2]), truncateToPixel(py, viewport[1], viewport[3])};
}

} // namespace kwui

namespace korvid {

glm::ivec2 getScalingAdjustedWindowCoord(XPLMWindowID, int x, int y) {
    std::array<float, 16> modelview{};
    std::array<float, 16> projection{};
    std::array<int, 4> viewport{};
    XPLMGetDatavf(XPLMFindDataRef("sim/graphics/view/modelview_matrix"), modelview.data(), 0, 16);
    XPLMGetDatavf(XPLMFindDataRef("sim/graphics/view/projection_matrix"), projection.data(), 0, 16);
    XPLMGetDatavi(XPLMFindDataRef("sim/graphics/view/viewport"), viewport.data(), 0, 4);
    if (viewport[2] == 0 && viewport[3] == 0) {
        glGetIntegerv(GL_VIEWPORT, viewport.data());
    }
    return kwui::projectToViewport(modelview.data(), projection.data(), viewport.data(), x, y);
}

} // namespace korvid
