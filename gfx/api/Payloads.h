#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class GLFont;

// The records of the UI commands, one per kind, held by value in the queue.
namespace gfx::api::payload {

struct UiLine {
    glm::vec2 from{0.0f};
    glm::vec2 to{0.0f};
    glm::vec4 color{0.0f};
};

struct UiColoredTris {
    std::vector<glm::vec2> vertices;
    // Each indexes this command's own vertices, from 0.
    std::vector<std::uint32_t> indices;
    glm::vec4 color{0.0f};
};

struct UiCircle {
    glm::vec2 center{0.0f};
    float radius = 0.0f;
    glm::vec4 color{0.0f};
};

struct UiTexturedRect {
    glm::vec4 rect{0.0f};
    std::uint32_t texture = 0;
    bool grayscale = false;
    glm::vec4 color{0.0f};
};

struct UiText {
    std::string text;
    int pixelSize = 0;
    // The pen's start on the baseline.
    glm::vec2 position{0.0f};
    glm::vec4 color{0.0f};
    // Empty means the renderer's UI font.
    std::shared_ptr<GLFont> font;
};

} // namespace gfx::api::payload
