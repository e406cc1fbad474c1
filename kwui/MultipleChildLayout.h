#pragma once

#include "kwui/LayoutInterface.h"

#include <vector>

namespace kwui {

// A layout over a list of children, drawn and hit-tested in z-order.
class MultipleChildLayout : public virtual LayoutInterface {
public:
    const glm::vec2& layout(const Constraints& constraints, float parentScale) override;
    HandleResult mousePositionChanged(float x, float y) override;
    std::shared_ptr<Widget> widgetAtPoint(const glm::vec2& point) override;
    void setZOrder(int newZOrder) override;
    // A z-order of -1 puts the child one level above this layout.
    virtual void addChild(const std::shared_ptr<Widget>& child, int childZOrder = -1);
    virtual void updateChildrenZOrder();

    std::vector<std::shared_ptr<Widget>> children;
    // Each child's position as its owner set it, recorded at the first layout.
    std::vector<glm::vec2> initialPositions;

protected:
    void drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) override;
    void recordInitialPositions();
};

} // namespace kwui
