#pragma once

#include "kwui/LayoutInterface.h"

namespace kwui {

// A layout around exactly one child, which shares the layout's z-order.
class SingleChildLayout : public virtual LayoutInterface {
public:
    const glm::vec2& layout(const Constraints& constraints, float parentScale) override;
    std::shared_ptr<Widget> widgetAtPoint(const glm::vec2& point) override;
    HandleResult mousePositionChanged(float x, float y) override;
    void setZOrder(int newZOrder) override;

    void setChild(const std::shared_ptr<Widget>& newChild);

    std::shared_ptr<Widget> child;
    // The child's position as its owner set it; a negative x means nothing is recorded yet.
    glm::vec2 initialPosition{-1.0f, -1.0f};

protected:
    void drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) override;
};

} // namespace kwui
