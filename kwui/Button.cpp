#include "kwui/Button.h"

#include "gfx/RenderParams.h"
#include "gfx/Texture.h"
#include "gfx/api/Functions.h"

namespace kwui {

// Without a texture nothing moves: the button is still hit at its last draw rectangle.
void Button::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden || !texture) {
        return;
    }
    updateDrawRect(origin);
    params.api->drawTexturedRect(true, static_cast<std::uint64_t>(zOrder), drawRect, texture->textureId, false,
                                 stateColor());
}

} // namespace kwui
