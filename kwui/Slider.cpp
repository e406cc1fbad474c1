/*
 * Draws a knob between two stoppers and turns a pointer's x into a value. Presses off the knob and
 * drags both go through setValueFromPointer, which updates normalizedValue and value together and
 * then notifies; drawing reads only normalizedValue. All geometry starts from drawRect, which draw
 * refreshes, so the pointer is measured against the slider as it was last drawn.
 */
#include "kwui/Slider.h"

#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "kwui/Quad.h"
#include "kwui/Rect.h"

#include <algorithm>

namespace kwui {

namespace {

const glm::vec4 stopperColor(0.158f, 0.41f, 0.07f, 1.0f);
const glm::vec4 indicatorColor(0.85f, 0.85f, 0.85f, 1.0f);

} // namespace

void Slider::draw(const glm::vec2& origin, const gfx::RenderParams& params) {
    if (hidden) {
        return;
    }
    updateDrawRect(origin);
    drawControl(params);
}

void Slider::drawControl(const gfx::RenderParams& params) {
    const std::uint64_t layer = static_cast<std::uint64_t>(zOrder);
    const float stopper = stopperWidth * effectiveScale;
    Quad stoppers;
    stoppers.append(glm::vec4(drawRect.x, drawRect.y, stopper, drawRect.w));
    stoppers.append(glm::vec4(GetRectRight(drawRect) - stopper, drawRect.y, stopper, drawRect.w));
    params.api->drawColoredTris(true, layer, stoppers.vertices, stoppers.indices, stopperColor);
    Quad knob;
    knob.append(getSliderIndicatorDrawRect());
    params.api->drawColoredTris(true, layer, knob.vertices, knob.indices, indicatorColor);
}

// The knob's own width is taken off because its left edge is what travels: 200 pixels wide at
// scale 1 with the default widths leaves 200 - 32 - 16 = 152.
float Slider::getSliderRangeLength() {
    return size.x - 2.0f * stopperWidth * effectiveScale - indicatorWidth * effectiveScale;
}

// At place 0 the knob touches the left stopper, at place 1 its right edge touches the right one.
glm::vec4 Slider::getSliderIndicatorDrawRect() {
    return glm::vec4(drawRect.x + stopperWidth * effectiveScale + getSliderRangeLength() * knobPlace(), drawRect.y,
                     indicatorWidth * effectiveScale, drawRect.w);
}

float Slider::knobPlace() const {
    return std::clamp(normalizedValue, 0.0f, 1.0f);
}

float Slider::getActualStopperWidth() {
    return stopperWidth;
}

float Slider::getActualIndicatorWidth() {
    return indicatorWidth;
}

HandleResult Slider::handleLeftMouseDrag(float x, float y, float dx, float dy) {
    setValueFromPointer(x);
    return HandleResult::Handled;
}

// A press on the knob captures without moving it; elsewhere the knob jumps to the pointer.
HandleResult Slider::handleLeftMouse(float x, float y, MouseBtnState state) {
    switch (state) {
    case MouseBtnState::Down:
        if (!PointInsideRect(glm::vec2(x, y), getSliderIndicatorDrawRect())) {
            setValueFromPointer(x);
        }
        return HandleResult::Capture;
    case MouseBtnState::Up:
        return HandleResult::Release;
    default:
        return HandleResult::Handled;
    }
}

// The unscaled half knob width puts the knob's centre under the pointer at scale 1.
void Slider::setValueFromPointer(float x) {
    const float rangeLength = getSliderRangeLength();
    // A slider narrower than its stoppers and knob has no track: its value stays.
    if (!(rangeLength > 0.0f)) {
        return;
    }
    const float trackStart = drawRect.x + stopperWidth * effectiveScale;
    // With drawRect.x 0, width 200 and the default widths at scale 1, a pointer at 100 gives (100
    // - (16 + 8)) / 152 = 0.5.
    float t = (x - (trackStart + getActualIndicatorWidth() * 0.5f)) / rangeLength;
    if (t < 0.0f) {
        t = 0.0f;
    }
    t = std::min(1.0f, t);
    normalizedValue = t;
    // Also holds for a reversed range: from 10 to 0, t = 0.25 gives 7.5.
    value = minValue + t * (maxValue - minValue);
    // Runs on each pointer update that gets this far, even when the value is the same as before.
    if (onValueChanged) {
        onValueChanged(value);
    }
}

} // namespace kwui
