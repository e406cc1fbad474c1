/*
 * Paints the slanted panel and decides which points and mouse gestures belong to it. draw()
 * refreshes drawRect and isPointInside() reads it, so hit tests follow the last position laid out.
 * Both take their slope from slantAt(), which keeps the clickable shape equal to the painted one.
 */
#include "ui/components/Bar.h"

#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "ui/Colors.h"

namespace korvid::ui::component {

namespace {

void callIfSet(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

// The horizontal offset of the slanted sides at a height above the bottom edge.
float slantAt(float height) {
    return 0.2f * height;
}

} // namespace

// draw() writes the four corners by index and never resizes, so the vector must have its full
// length from here on.
Bar::Bar() : barColor(Colors::panel), panelVertices(4) {}

// A parallelogram whose top edge is shifted right by a fifth of its height, so both sides lean
// right and the shape stays inside the draw rectangle.
void Bar::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    // Comes before the hidden test, so the rectangle stays current while nothing is drawn.
    updateDrawRect(origin);
    if (hidden) {
        return;
    }
    const float x = drawRect.x;
    const float y = drawRect.y;
    const float w = drawRect.z;
    const float h = drawRect.w;
    // A bar 208.4 wide and 42 high gets a slant of 8.4: its bottom edge runs from 0 to 200, its
    // top edge from 8.4 to 208.4.
    const float slant = slantAt(h);
    panelVertices[0] = {x, y};
    panelVertices[1] = {x + w - slant, y};
    panelVertices[2] = {x + w, y + h};
    panelVertices[3] = {x + slant, y + h};
    static const std::vector<std::uint32_t> indices{0, 2, 1, 0, 3, 2};
    params.api->drawColoredTris(true, static_cast<std::uint64_t>(zOrder), panelVertices, indices, barColor);
    drawChildren(origin, params);
}

bool Bar::isPointInside(const glm::vec2& point) {
    const float above = point.y - drawRect.y;
    if (hidden || above < 0.0f || above > drawRect.w) {
        return false;
    }
    // The left side moves right with height, and the width between the sides is constant. In that
    // same bar at x = 0, a point 21 above the bottom must lie between 4.2 and 204.2.
    const float left = drawRect.x + slantAt(above);
    const float right = left + drawRect.z - slantAt(drawRect.w);
    return point.x >= left && point.x <= right;
}

kwui::HandleResult Bar::handleLeftMouse(float x, float y, kwui::MouseBtnState state) {
    return IClickable::handleLeftMouse(x, y, state);
}

kwui::HandleResult Bar::handleRightMouse(float x, float y, kwui::MouseBtnState state) {
    switch (state) {
    case kwui::MouseBtnState::Down:
        return kwui::HandleResult::Capture;
    case kwui::MouseBtnState::Up:
        return kwui::HandleResult::Release;
    default:
        return kwui::HandleResult::Handled;
    }
}

kwui::HandleResult Bar::handleLeftMouseDrag(float x, float y, float dx, float dy) {
    if (onLeftDrag) {
        onLeftDrag(x, y, dx, dy);
    }
    // Handled even with no callback set, so the drag still counts as taken by the bar.
    return kwui::HandleResult::Handled;
}

kwui::HandleResult Bar::handleRightMouseDrag(float x, float y, float dx, float dy) {
    if (onRightDrag) {
        onRightDrag(x, y, dx, dy);
    }
    return kwui::HandleResult::Handled;
}

void Bar::handleMouseEnter() {
    callIfSet(onMouseEnter);
}

void Bar::handleMouseLeave() {
    callIfSet(onMouseLeave);
}

} // namespace korvid::ui::component
