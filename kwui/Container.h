#pragma once

#include "kwui/MultipleChildLayout.h"

#include <optional>

namespace kwui {

// Children at the offsets their owner gave them, inside an optional padding; the container
// takes all the room it may have.
class Container : public virtual MultipleChildLayout {
public:
    // Unscaled pixels: left, bottom, right, top.
    std::optional<glm::vec4> padding;

protected:
    void updateSize(const Constraints& constraints) override;
    void drawChildren(const glm::vec2& origin, const gfx::RenderParams& params) override;

private:
    Constraints childConstraints(const Constraints& own) const;
};

} // namespace kwui
