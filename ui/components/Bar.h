#pragma once

#include "kwui/Container.h"
#include "kwui/IClickable.h"

#include <glm/vec4.hpp>

#include <functional>
#include <vector>

namespace korvid::ui::component {

// The overlay's dark panel with slanted sides: a container that can be dragged by either button
// where none of its children takes the press. Every press on its shape is the overlay's, one on
// an icon or a plain text included; the corners of its rectangle outside the shape are not its.
class Bar : public kwui::Container, public kwui::IClickable {
public:
    using DragCallback = std::function<void(float x, float y, float dx, float dy)>;

    Bar();
    ~Bar() override = default;

    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;
    bool isPointInside(const glm::vec2& point) override;

    glm::vec4 barColor;
    DragCallback onLeftDrag;
    DragCallback onRightDrag;
    std::function<void()> onMouseEnter;
    std::function<void()> onMouseLeave;

protected:
    bool claimsIgnoredPresses() const override { return true; }
    // The clickable's press and release, so that a press on the panel captures the gesture.
    kwui::HandleResult handleLeftMouse(float x, float y, kwui::MouseBtnState state) override;
    kwui::HandleResult handleRightMouse(float x, float y, kwui::MouseBtnState state) override;
    kwui::HandleResult handleLeftMouseDrag(float x, float y, float dx, float dy) override;
    kwui::HandleResult handleRightMouseDrag(float x, float y, float dx, float dy) override;
    void handleMouseEnter() override;
    void handleMouseLeave() override;

private:
    // Kept between frames, so drawing allocates nothing.
    std::vector<glm::vec2> panelVertices;
};

} // namespace korvid::ui::component
