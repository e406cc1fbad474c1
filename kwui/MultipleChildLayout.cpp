/*
 * Keeps a list of child widgets and passes layout, pointer moves, hit tests and drawing on to
 * them. Layout prepares the scale, the recorded positions and the z-orders, then leaves the sizing
 * to updateSize. Drawing walks the list as it stands, while hit tests go by z-order.
 */
#include "kwui/MultipleChildLayout.h"

#include <algorithm>

namespace kwui {

const glm::vec2& MultipleChildLayout::layout(const Constraints& constraints, float parentScale) {
    if (hidden) {
        size = glm::vec2(0.0f);
    } else {
        updateScale(parentScale);
        // Only a changed number of children records again, so positions that a layout pass has
        // moved do not replace the recorded ones.
        if (initialPositions.size() != children.size()) {
            recordInitialPositions();
        }
        updateChildrenZOrder();
        updateSize(constraints);
    }
    dirty = false;
    lastConstraints = constraints;
    lastScale = parentScale;
    return size;
}

HandleResult MultipleChildLayout::mousePositionChanged(float x, float y) {
    Widget::mousePositionChanged(x, y);
    for (const auto& child : children) {
        child->mousePositionChanged(x, y);
    }
    return HandleResult::Handled;
}

std::shared_ptr<Widget> MultipleChildLayout::widgetAtPoint(const glm::vec2& point) {
    if (!Widget::isPointInside(point)) {
        return nullptr;
    }
    // Sorts a copy, as the list's own order is the drawing order. The stable sort walked backwards
    // lets the later child win a tie: with z-orders 1, 2, 2 the third is asked first.
    std::vector<std::shared_ptr<Widget>> byZOrder = children;
    std::stable_sort(byZOrder.begin(), byZOrder.end(), Widget::zOrderLess);
    for (auto child = byZOrder.rbegin(); child != byZOrder.rend(); ++child) {
        if ((*child)->isPointInside(point)) {
            return *child;
        }
    }
    return selfAsWidget();
}

void MultipleChildLayout::setZOrder(int newZOrder) {
    zOrder = newZOrder;
    updateChildrenZOrder();
}

void MultipleChildLayout::addChild(const std::shared_ptr<Widget>& child, int childZOrder) {
    child->setZOrder(childZOrder == -1 ? zOrder + 1 : childZOrder);
    children.push_back(child);
    child->setParent(selfAsWidget());
}

void MultipleChildLayout::updateChildrenZOrder() {
    for (const auto& child : children) {
        // A hidden child keeps its old z-order until the first update after it is shown.
        if (child->isVisible()) {
            child->setZOrder(zOrder + 1);
        }
    }
}

void MultipleChildLayout::drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden) {
        return;
    }
    for (const auto& child : children) {
        child->draw(origin + position, params);
    }
}

void MultipleChildLayout::recordInitialPositions() {
    initialPositions.clear();
    for (const auto& child : children) {
        initialPositions.push_back(child->getPosition());
    }
}

} // namespace kwui
