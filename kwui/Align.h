#pragma once

#include "kwui/SingleChildLayout.h"

namespace kwui {

// One child placed at the top, centred vertically (optionally after a margin) or centred.
class Align : public SingleChildLayout {
public:
    enum class Type : int { Top = 0, VerticalCenter = 1, VerticalCenterWithMargin = 2, Center = 3 };

    explicit Align(Type type) : type(type) {}

    glm::vec2 getIntrinsicSize() const override;

    Type type;

protected:
    void updateSize(const Constraints& constraints) override;
};

} // namespace kwui
