#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GLFont;

namespace gfx::api {

// The drawing entry points of the renderer. 2D drawing is in window pixels, origin at the
// window's bottom-left corner, y up; a rectangle is (x, y, width, height) with (x, y) its
// lower-left corner; colours are RGBA in 0..1. A queued command waits under its layer until
// flushUiCommands draws the layers in ascending order; an immediate one (queued false) is drawn at
// once and its layer is ignored. Each member captures the renderer that filled the table, so the
// table must not outlive it. Text is UTF-8.
struct Functions {
    std::function<void()> clearUiCommands;
    std::function<void(glm::vec3 const& from, glm::vec3 const& to, glm::vec4 const& color)> drawLine3D;
    std::function<void(std::vector<glm::vec3> const& points, glm::vec4 const& color)> drawLineStrip3D;
    std::function<void(glm::vec3 const& center, float radius, glm::vec4 const& color, int segments)> drawCircle3D;
    std::function<void(glm::vec3 position, std::string const& text, glm::vec3 color)> drawText3D;
    std::function<void(bool queued, std::uint64_t layer, glm::vec2 const& from, glm::vec2 const& to,
                       glm::vec4 const& color)>
        drawLine;
    std::function<void(bool queued, std::uint64_t layer, std::vector<glm::vec2> const& vertices,
                       std::vector<std::uint32_t> const& indices, glm::vec4 const& color)>
        drawColoredTris;
    std::function<void(glm::vec4 const& rect, glm::vec4 const& color)> drawRect;
    std::function<void(bool queued, std::uint64_t layer, glm::vec2 const& center, float radius, glm::vec4 const& color)>
        drawCircle;
    std::function<void(bool queued, std::uint64_t layer, glm::vec4 const& rect, unsigned texture, bool grayscale,
                       glm::vec4 const& color)>
        drawTexturedRect;
    // An empty font draws with the renderer's UI font; position is the pen's start on the
    // baseline.
    std::function<void(bool queued, std::uint64_t layer, std::string const& text, int pixelSize,
                       glm::vec2 const& position, glm::vec4 const& color, std::shared_ptr<GLFont> const& font)>
        drawText;
    std::function<void()> flushUiCommands;
};

} // namespace gfx::api
