/*
 * Passes layout, z-order, mouse moves and drawing on to one child, and copes with having none
 * outside setChild. Layout has no early exit for unchanged input: each call on a visible layout
 * with a child runs updateSize again.
 */
#include "kwui/SingleChildLayout.h"

namespace kwui {

const glm::vec2& SingleChildLayout::layout(const Constraints& constraints, float parentScale) {
    if (hidden || !child) {
        size = glm::vec2(0.0f);
    } else {
        updateScale(parentScale);
        // Recorded before updateSize runs, so the owner's placement is known even if sizing moves
        // the child afterwards.
        if (initialPosition.x < 0.0f) {
            initialPosition = child->getPosition();
        }
        if (child->isVisible()) {
            child->setZOrder(zOrder);
        }
        updateSize(constraints);
    }
    dirty = false;
    lastConstraints = constraints;
    lastScale = parentScale;
    return size;
}

std::shared_ptr<Widget> SingleChildLayout::widgetAtPoint(const glm::vec2& point) {
    if (!hidden && child && child->isPointInside(point)) {
        return child;
    }
    return nullptr;
}

// The layout's own hover state is updated first, but the child's answer is what the caller gets.
HandleResult SingleChildLayout::mousePositionChanged(float x, float y) {
    Widget::mousePositionChanged(x, y);
    return child ? child->mousePositionChanged(x, y) : HandleResult::Handled;
}

void SingleChildLayout::setZOrder(int newZOrder) {
    zOrder = newZOrder;
    if (child) {
        child->setZOrder(newZOrder);
    }
}

// The new child must not be null, as it is dereferenced at once.
void SingleChildLayout::setChild(const std::shared_ptr<Widget>& newChild) {
    child = newChild;
    child->setZOrder(zOrder);
    child->setParent(selfAsWidget());
}

void SingleChildLayout::drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (child) {
        child->draw(origin + position, params);
    }
}

} // namespace kwui
