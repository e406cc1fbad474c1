/*
 * Draws the widget's texture as one opaque, tinted rectangle, placed anew from the origin at each
 * draw; a hidden icon or one without a texture draws nothing.
 */
#include "kwui/Icon.h"

#include "gfx/RenderParams.h"
#include "gfx/Texture.h"
#include "gfx/api/Functions.h"

namespace kwui {

Icon::Icon(std::shared_ptr<gfx::Texture> iconTexture) {
    setTexture(std::move(iconTexture));
}

void Icon::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden || !texture) {
        return;
    }
    updateDrawRect(origin);
    params.api->drawTexturedRect(true, static_cast<std::uint64_t>(zOrder), drawRect, texture->textureId, false,
                                 glm::vec4(color, 1.0f));
}

} // namespace kwui
