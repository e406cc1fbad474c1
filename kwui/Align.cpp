/*
 * Lays out one child within the given maxima, then places it by the alignment type and derives its
 * own size. The child must be laid out first, because its position depends on the size it returns.
 */
#include "kwui/Align.h"

#include <algorithm>

namespace kwui {

glm::vec2 Align::getIntrinsicSize() const {
    return child ? child->getIntrinsicSize() : glm::vec2(0.0f);
}

void Align::updateSize(const Constraints& constraints) {
    Constraints forChild = constraints;
    // An override can only narrow the room: it is scaled first, then capped by the parent's
    // maximum.
    if (sizeOverride) {
        forChild.maxWidth = std::min(sizeOverride->maxWidth * effectiveScale, constraints.maxWidth);
        forChild.maxHeight = std::min(sizeOverride->maxHeight * effectiveScale, constraints.maxHeight);
    }
    const glm::vec2 childSize = child->layout(forChild, effectiveScale);
    const float freeHeight = forChild.maxHeight - childSize.y;
    switch (type) {
    case Type::Top:
        // Positions count upwards from the bottom, so the top is reached by adding all the free
        // height: 100 high with a 20 high child gives y = 80.
        child->setPosition(glm::vec2(0.0f, freeHeight));
        size = glm::vec2(childSize.x, forChild.maxHeight);
        break;
    case Type::VerticalCenter:
        child->setPosition(glm::vec2(0.0f, 0.5f * freeHeight));
        size = glm::vec2(childSize.x, forChild.maxHeight);
        break;
    case Type::VerticalCenterWithMargin: {
        // The x position the owner gave the child before the first layout, scaled.
        const float margin = initialPosition.x * effectiveScale;
        child->setPosition(glm::vec2(margin, 0.5f * freeHeight));
        size = glm::vec2(childSize.x + margin, forChild.maxHeight);
        break;
    }
    case Type::Center:
        child->setPosition(0.5f * (glm::vec2(forChild.maxWidth, forChild.maxHeight) - childSize));
        size = glm::vec2(forChild.maxWidth, forChild.maxHeight);
        break;
    }
}

} // namespace kwui
