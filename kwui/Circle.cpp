/*
 * Sizes a circle from its scaled diameter and draws it centred in its draw rectangle.
 */
#include "kwui/Circle.h"

#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"

namespace kwui {

void Circle::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden) {
        return;
    }
    // Must come first: the centre and the radius below are read from drawRect. A 20 by 10
    // rectangle gives a radius of 7.5.
    updateDrawRect(origin);
    const glm::vec2 center(drawRect.x + drawRect.z * 0.5f, drawRect.y + drawRect.w * 0.5f);
    // Squeezed by its constraints, the circle takes the mean of both sides.
    const float drawnRadius = (drawRect.z + drawRect.w) * 0.25f;
    params.api->drawCircle(true, static_cast<std::uint64_t>(zOrder), center, drawnRadius, stateColor());
}

void Circle::updateSize(const Constraints& constraints) {
    // A radius of 2 at scale 1.5 asks for 6 pixels; each side is then clamped separately, so the
    // two can differ.
    const float diameter = 2.0f * radius * effectiveScale;
    size.x = ClampToRange(diameter, constraints.minWidth, constraints.maxWidth);
    size.y = ClampToRange(diameter, constraints.minHeight, constraints.maxHeight);
}

} // namespace kwui
