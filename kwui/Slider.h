#pragma once

#include "kwui/Widget.h"

#include <functional>

namespace kwui {

// A horizontal slider: a knob between two end stoppers, pressed or dragged to a value between
// minValue (left end) and maxValue (right end, which may be the smaller one). Its drawing and
// geometry are virtual so the overlay can give it its own look.
class Slider : public Widget {
public:
    void draw(const glm::vec2& origin, const gfx::RenderParams& params) override;

    virtual void drawControl(const gfx::RenderParams& params);
    // How far the knob's left edge can travel.
    virtual float getSliderRangeLength();
    virtual glm::vec4 getSliderIndicatorDrawRect();
    virtual float getActualStopperWidth();
    virtual float getActualIndicatorWidth();

    std::function<void(float value)> onValueChanged;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    // What the owner resets to; the slider never reads it.
    float defaultValue = 0.0f;
    // Unscaled pixels.
    float stopperWidth = 16.0f;
    float indicatorWidth = 16.0f;
    // The value's place along the track, 0 at the left end; outside 0 to 1 for a value out of range.
    float normalizedValue = 0.0f;
    float value = 0.0f;

protected:
    // Where the knob is drawn: a value out of range keeps it at the nearer end of the track.
    float knobPlace() const;

    HandleResult handleLeftMouseDrag(float x, float y, float dx, float dy) override;
    HandleResult handleLeftMouse(float x, float y, MouseBtnState state) override;

private:
    void setValueFromPointer(float x);
};

} // namespace kwui
