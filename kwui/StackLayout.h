#pragma once

#include "kwui/MultipleChildLayout.h"

namespace kwui {

// Children in a column (first at the top) or a row (first at the left) with a fixed spacing.
// A stack adds no drawing layer: its children share its z-order.
class StackLayout : public MultipleChildLayout {
public:
    enum class Orientation : int { Vertical = 0, Horizontal = 1 };

    explicit StackLayout(Orientation orientation) : orientation(orientation) {}

    void updateChildrenZOrder() override;
    glm::vec2 getIntrinsicSize() const override { return intrinsicSize; }

    float spacing = 8.0f;
    Orientation orientation;
    glm::vec2 intrinsicSize{0.0f};

protected:
    void updateSize(const Constraints& constraints) override;

private:
    void layoutColumn(const Constraints& constraints);
    void layoutRow(const Constraints& constraints);
};

} // namespace kwui
