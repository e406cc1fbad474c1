/*
 * Gives every child the same constraints, puts each at its recorded offset and fills the maximum
 * room itself. Padding narrows the children's constraints during layout and shifts their origin
 * during drawing, so both places must treat it alike.
 */
#include "kwui/Container.h"

#include <algorithm>

namespace kwui {

void Container::updateSize(const Constraints& constraints) {
    Constraints own{0.0f, 0.0f, constraints.maxWidth, constraints.maxHeight};
    if (sizeOverride) {
        own.maxWidth = std::min(sizeOverride->maxWidth * effectiveScale, constraints.maxWidth);
        own.maxHeight = std::min(sizeOverride->maxHeight * effectiveScale, constraints.maxHeight);
        // The smaller value wins here too, so an override can lower the parent's minimum but not
        // raise it.
        own.minHeight = std::min(sizeOverride->minHeight * effectiveScale, constraints.minHeight);
        own.minWidth = std::min(sizeOverride->minWidth * effectiveScale, constraints.minWidth);
    }
    const Constraints forChildren = childConstraints(own);
    // Recorded before setPosition overwrites the offsets. Later layouts scale these originals
    // again, so a scale is not applied twice.
    if (initialPositions.empty()) {
        recordInitialPositions();
    }
    for (std::size_t index = 0; index < children.size(); ++index) {
        children[index]->layout(forChildren, effectiveScale);
        children[index]->setPosition(initialPositions[index] * effectiveScale);
    }
    size = glm::vec2(own.maxWidth, own.maxHeight);
}

void Container::drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden) {
        return;
    }
    const glm::vec2 paddingOffset = padding ? glm::vec2(padding->x, padding->y) * effectiveScale : glm::vec2(0.0f);
    for (const auto& child : children) {
        child->draw(origin + paddingOffset + position, params);
    }
}

// Both paddings of an axis come off its minimum and maximum, with a floor of 0: left 10 and right
// 20 at scale 2 take 60, so a maximum of 100 becomes 40 and one of 50 becomes 0.
Constraints Container::childConstraints(const Constraints& own) const {
    if (!padding) {
        return own;
    }
    const float horizontal = (padding->x + padding->z) * effectiveScale;
    const float vertical = (padding->y + padding->w) * effectiveScale;
    return Constraints{std::max(own.minWidth - horizontal, 0.0f), std::max(own.minHeight - vertical, 0.0f),
                       std::max(own.maxWidth - horizontal, 0.0f), std::max(own.maxHeight - vertical, 0.0f)};
}

} // namespace kwui
