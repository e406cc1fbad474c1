/*
 * Draws the toolkit's slider with slanted parts and supplies the matching track geometry.
 * drawControl() derives slant from the drawn height, and the range, knob rectangle and width
 * methods read it afterwards. showValue() keeps value and its normalized form in step; setValue()
 * adds the report.
 */
#include "ui/components/Slider.h"

#include "gfx/RenderParams.h"
#include "gfx/api/Functions.h"
#include "ui/Colors.h"

namespace korvid::ui::component {

// The limits must be stored before showValue(), which divides by their difference.
Slider::Slider(float min, float max, float value) : stopperVertices(8), knobVertices(4) {
    minValue = min;
    maxValue = max;
    defaultValue = value;
    showValue(value);
}

void Slider::drawControl(const gfx::RenderParams& params) {
    const float x = drawRect.x;
    const float y = drawRect.y;
    const float w = drawRect.z;
    const float h = drawRect.w;
    // Must be set before the knob's rectangle is fetched below, since that calculation uses it.
    slant = 0.2f * h;
    const float a = stopperWidth * effectiveScale;
    const auto layer = static_cast<std::uint64_t>(zOrder);

    stopperVertices[0] = {x, y};
    stopperVertices[1] = {x + a, y};
    stopperVertices[2] = {x + a + slant, y + h};
    stopperVertices[3] = {x + slant, y + h};
    stopperVertices[4] = {x + w - a - slant, y};
    stopperVertices[5] = {x + w - slant, y};
    stopperVertices[6] = {x + w, y + h};
    stopperVertices[7] = {x + w - a, y + h};
    static const std::vector<std::uint32_t> stopperIndices{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    params.api->drawColoredTris(true, layer, stopperVertices, stopperIndices, Colors::accent);

    const glm::vec4 knob = getSliderIndicatorDrawRect();
    knobVertices[0] = {knob.x, knob.y};
    knobVertices[1] = {knob.x + knob.z - slant, knob.y};
    knobVertices[2] = {knob.x + knob.z, knob.y + knob.w};
    knobVertices[3] = {knob.x + slant, knob.y + knob.w};
    static const std::vector<std::uint32_t> knobIndices{0, 2, 1, 0, 3, 2};
    params.api->drawColoredTris(true, layer, knobVertices, knobIndices, Colors::primary);
}

float Slider::getSliderRangeLength() {
    // With scale 1, width 200, stoppers 10, indicator 20 and slant 8, the range is 152. At the far
    // end the knob starts at 162 and its bottom edge ends at 182, just where the right stopper's
    // begins.
    return size.x - 2.0f * stopperWidth * effectiveScale - indicatorWidth * effectiveScale - slant;
}

glm::vec4 Slider::getSliderIndicatorDrawRect() {
    return glm::vec4(drawRect.x + stopperWidth * effectiveScale + getSliderRangeLength() * knobPlace(), drawRect.y,
                     indicatorWidth * effectiveScale + slant, drawRect.w);
}

float Slider::getActualStopperWidth() {
    return stopperWidth + slant;
}

float Slider::getActualIndicatorWidth() {
    return indicatorWidth + slant;
}

void Slider::showValue(float v) {
    value = v;
    // Nothing is clamped: a v outside the limits gives a result outside 0 to 1. Reversed limits
    // work, as 2.5 between 10 and 0 gives -7.5 / -10 = 0.75.
    normalizedValue = (v - minValue) / (maxValue - minValue);
}

void Slider::setValue(float v) {
    showValue(v);
    // The new value is already stored, so the callback can read it from the slider.
    if (onValueChanged) {
        onValueChanged(v);
    }
}

} // namespace korvid::ui::component
