#pragma once

#include "kwui/Slider.h"

#include <glm/vec2.hpp>

#include <vector>

namespace korvid::ui::component {

// The toolkit's slider in the overlay's look: slanted stoppers and a slanted knob. The slant
// shortens the track and widens the knob by the same amount, so the knob stays between the
// stoppers at both ends and the pointer mapping agrees with what is drawn.
class Slider : public kwui::Slider {
public:
    // min must differ from max; min may be the larger one.
    Slider(float min, float max, float value);

    void drawControl(const gfx::RenderParams& params) override;
    float getSliderRangeLength() override;
    glm::vec4 getSliderIndicatorDrawRect() override;
    float getActualStopperWidth() override;
    float getActualIndicatorWidth() override;

    // Moves the knob to v without reporting it.
    void showValue(float v);
    // Moves the knob to v and reports it through onValueChanged, as a drag would.
    void setValue(float v);

    // Horizontal offset of the slanted edges: a fifth of the drawn height, 0 before the first draw.
    float slant = 0.0f;

private:
    // Kept between frames, so drawing allocates nothing.
    std::vector<glm::vec2> stopperVertices;
    std::vector<glm::vec2> knobVertices;
};

} // namespace korvid::ui::component
