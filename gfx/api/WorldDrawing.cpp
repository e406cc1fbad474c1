/*
 * Draws lines, circles, text and rectangles at once, with a GL or XPLM draw inside the call
 * itself. Lines, strips and circles become a list of points that drawWorldLines transforms with
 * the frame's matrix on the GPU, while text is projected to a pixel and rectangles are turned into
 * clip coordinates on the CPU. The callbacks put into the function table capture this object's
 * address, so it must stay in place and outlive their use. Point lists and the text buffer are
 * members reused from call to call, so two calls must not overlap.
 */
#include "gfx/api/WorldDrawing.h"

#include "gfx/shader/UiUniformNames.h"

#include "XPLM.h"

#include <glm/gtc/constants.hpp>

#include <array>
#include <cmath>

namespace gfx::api {

void horizontalCirclePoints(const glm::vec3& center, float radius, int segments, std::vector<glm::vec3>& points) {
    points.clear();
    // The last step repeats the first point and so closes the strip: 4 segments give 0, 90, 180,
    // 270 and 360 degrees. Above 360 segments neighbours coincide, since with 720 both k = 0 and k
    // = 1 give 0 degrees.
    for (int k = 0; k <= segments; ++k) {
        // With 0 segments the one point lies at 0 degrees.
        const int degrees = segments == 0 ? 0 : 360 * k / segments;
        const float angle = static_cast<float>(degrees) * glm::pi<float>() / 180.0f;
        points.emplace_back(center.x + radius * std::cos(angle), center.y, center.z + radius * std::sin(angle));
    }
}

std::optional<glm::ivec2> projectToWindow(const glm::vec3& position, const glm::mat4& mvp, int windowWidth,
                                          int windowHeight) {
    const glm::vec4 clip = mvp * glm::vec4(position, 1.0f);
    // At w = 0 the division below has no result, and with a negative w it would mirror a point
    // behind the camera into the view.
    if (clip.w <= 0.0f) {
        return std::nullopt;
    }
    // The division gives -1..1 and the scaling 0..1: clip.x = 1 with w = 2 in a window 1000 wide
    // gives 0.5, then 0.75, then pixel 750. Points beside the window are not rejected and give
    // pixels outside it.
    const float x = (clip.x / clip.w * 0.5f + 0.5f) * static_cast<float>(windowWidth);
    const float y = (clip.y / clip.w * 0.5f + 0.5f) * static_cast<float>(windowHeight);
    return glm::ivec2(static_cast<int>(x), static_cast<int>(y));
}

// Keeps references to both programs and the frame state, so these must outlive the object. The
// locations are looked up once and belong to the line program as it is linked now.
WorldDrawing::WorldDrawing(shader::Shader& lineProgram, shader::Shader& coloredQuadProgram, const FrameVariables& frame)
    : lineProgram(lineProgram), coloredQuadProgram(coloredQuadProgram), frame(frame),
      mvpLocation(lineProgram.getUniformLocation(shader::mvpUniformName)),
      colorLocation(lineProgram.getUniformLocation(shader::colorUniformName)),
      lineStream({{0, 3, 0}}, 3 * sizeof(float), false), rectStream({{0, 2, 0}}, 2 * sizeof(float), false) {}

void WorldDrawing::fillTable(Functions& table) {
    table.drawLine3D = [this](const glm::vec3& from, const glm::vec3& to, const glm::vec4& color) {
        drawLine3D(from, to, color);
    };
    table.drawLineStrip3D = [this](const std::vector<glm::vec3>& points, const glm::vec4& color) {
        drawLineStrip3D(points, color);
    };
    table.drawCircle3D = [this](const glm::vec3& center, float radius, const glm::vec4& color, int segments) {
        drawCircle3D(center, radius, color, segments);
    };
    table.drawText3D = [this](glm::vec3 position, const std::string& text, glm::vec3 color) {
        drawText3D(position, text, color);
    };
    table.drawRect = [this](const glm::vec4& rect, const glm::vec4& color) { drawRect(rect, color); };
}

void WorldDrawing::drawLine3D(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color) {
    linePoints.assign({from, to});
    drawWorldLines(linePoints, GL_LINES, color);
}

void WorldDrawing::drawLineStrip3D(const std::vector<glm::vec3>& points, const glm::vec4& color) {
    drawWorldLines(points, GL_LINE_STRIP, color);
}

void WorldDrawing::drawCircle3D(const glm::vec3& center, float radius, const glm::vec4& color, int segments) {
    horizontalCirclePoints(center, radius, segments, circlePoints);
    drawLineStrip3D(circlePoints, color);
}

void WorldDrawing::drawWorldLines(const std::vector<glm::vec3>& points, GLenum mode, const glm::vec4& color) {
    lineProgram.use(nullptr);
    lineProgram.setMat4(mvpLocation, frame.mvpMatrix);
    lineProgram.setVec4(colorLocation, color);
    // Passes the vectors as a flat run of floats, three to a point, to match the stride of
    // lineStream: 2 points make 6 floats.
    lineStream.bindAndUpload({reinterpret_cast<const float*>(points.data()), points.size() * 3});
    glDrawArrays(mode, 0, static_cast<GLsizei>(points.size()));
    VertexStream::unbind();
}

void WorldDrawing::drawText3D(glm::vec3 position, const std::string& text, glm::vec3 color) {
    const auto pixel = projectToWindow(position, frame.mvpMatrix, frame.windowWidth, frame.windowHeight);
    if (!pixel) {
        return;
    }
    // The interface takes mutable text; a copy keeps the caller's untouched.
    drawnText = text;
    // 5 pixels above the point, so the text does not cover what it labels.
    XPLMDrawString(&color.r, pixel->x, pixel->y + 5, drawnText.data(), nullptr, xplmFont_Basic);
}

void WorldDrawing::drawRect(const glm::vec4& rect, const glm::vec4& color) {
    const float width = static_cast<float>(frame.windowWidth);
    const float height = static_cast<float>(frame.windowHeight);
    // rect holds the left, bottom, width and height in pixels. In a window 1000 wide, x = 250 and
    // z = 500 give x0 = -0.5 and x1 = 0.5.
    const float x0 = 2.0f * rect.x / width - 1.0f;
    const float x1 = 2.0f * (rect.x + rect.z) / width - 1.0f;
    const float y0 = 2.0f * rect.y / height - 1.0f;
    const float y1 = 2.0f * (rect.y + rect.w) / height - 1.0f;
    // Two triangles that share the diagonal from the top left to the bottom right corner.
    const std::array<float, 12> vertices{x0, y0, x0, y1, x1, y0, x1, y0, x0, y1, x1, y1};
    coloredQuadProgram.use(nullptr);
    coloredQuadProgram.setUniform(shader::colorUniformName, color);
    rectStream.bindAndUpload(vertices);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    VertexStream::unbind();
}

} // namespace gfx::api
