#pragma once

#include "kwui/Widget.h"

#include <glm/vec3.hpp>

#include <memory>

namespace kwui {

// A texture used as a mask and drawn in one tint; it does not react to the pointer.
class Icon : public Widget {
public:
    explicit Icon(std::shared_ptr<gfx::Texture> iconTexture);

    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;

    glm::vec3 color{1.0f, 1.0f, 1.0f};
};

} // namespace kwui
