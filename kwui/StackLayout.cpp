#include "kwui/StackLayout.h"

#include <algorithm>

namespace kwui {

void StackLayout::updateChildrenZOrder() {
    for (const auto& child : children) {
        if (child->isVisible()) {
            child->setZOrder(zOrder);
        }
    }
}

void StackLayout::updateSize(const Constraints& constraints) {
    size = glm::vec2(0.0f);
    switch (orientation) {
    case Orientation::Vertical:
        layoutColumn(constraints);
        break;
    case Orientation::Horizontal:
        layoutRow(constraints);
        break;
    }
}

// Placed from the last child up, so that on screen the list reads from top to bottom. A child
// of size zero (a hidden one) takes neither room nor spacing.
void StackLayout::layoutColumn(const Constraints& constraints) {
    int y = 0;
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
        const glm::vec2 childSize = (*child)->layout(constraints, effectiveScale);
        (*child)->setPosition(glm::vec2(0.0f, static_cast<float>(y)));
        if (childSize != glm::vec2(0.0f)) {
            y = static_cast<int>(childSize.y + spacing + static_cast<float>(y));
            size.x = std::max(childSize.x, size.x);
            size.y = static_cast<float>(y);
        }
    }
    size.y -= spacing;
}

// Every child advances the pen, one of size zero included.
void StackLayout::layoutRow(const Constraints& constraints) {
    int x = 0;
    for (const auto& child : children) {
        const glm::vec2 childSize = child->layout(constraints, effectiveScale);
        child->setPosition(glm::vec2(static_cast<float>(x), 0.0f));
        x = static_cast<int>(static_cast<float>(x) + (childSize.x + spacing));
        size.x = static_cast<float>(x);
        size.y = std::max(childSize.y, size.y);
    }
    size.x -= spacing;
}

} // namespace kwui
