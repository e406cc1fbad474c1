#pragma once

#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "gfx/api/VertexStream.h"
#include "gfx/shader/Shader.h"

#include <glm/glm.hpp>

#include <optional>
#include <string>
#include <vector>

namespace gfx::api {

// The points of a horizontal circle (y up) closed at 360 degrees: segments + 1 of them, one for
// 0 segments, none below. The angles are whole degrees, as 360 k / segments truncates them.
void horizontalCirclePoints(const glm::vec3& center, float radius, int segments, std::vector<glm::vec3>& points);

// The window pixel under a world position, or nothing behind the camera.
std::optional<glm::ivec2> projectToWindow(const glm::vec3& position, const glm::mat4& mvp, int windowWidth,
                                          int windowHeight);

// The members of the drawing table that draw at once in the world or as a plain rectangle.
// Needs the GL context current when made.
class WorldDrawing {
  public:
    // frame is the renderer's frame state, refreshed by it.
    WorldDrawing(shader::Shader& lineProgram, shader::Shader& coloredQuadProgram, const FrameVariables& frame);

    void fillTable(Functions& table);

    void drawLine3D(const glm::vec3& from, const glm::vec3& to, const glm::vec4& color);
    void drawLineStrip3D(const std::vector<glm::vec3>& points, const glm::vec4& color);
    void drawCircle3D(const glm::vec3& center, float radius, const glm::vec4& color, int segments);
    void drawText3D(glm::vec3 position, const std::string& text, glm::vec3 color);
    void drawRect(const glm::vec4& rect, const glm::vec4& color);

  private:
    void drawWorldLines(const std::vector<glm::vec3>& points, GLenum mode, const glm::vec4& color);

    shader::Shader& lineProgram;
    shader::Shader& coloredQuadProgram;
    const FrameVariables& frame;
    GLint mvpLocation;
    GLint colorLocation;
    VertexStream lineStream;
    VertexStream rectStream;
    std::vector<glm::vec3> linePoints;
    std::vector<glm::vec3> circlePoints;
    std::string drawnText;
};

} // namespace gfx::api
