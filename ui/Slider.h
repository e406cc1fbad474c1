#pragma once

#include "ui/components/Bar.h"
#include "ui/components/Slider.h"

#include <functional>
#include <memory>
#include <string>

namespace gfx {
class Texture;
} // namespace gfx

namespace korvid::ui {

// One row of a slider panel: an icon, the value's name and a slider over the right half. A click
// on the name switches between the value's default and the value set last, so an adjustment can
// be compared with the default at a glance. The callbacks installed on the row's widgets point to
// this object: its owner keeps it as long as the bar.
class Slider {
public:
    // min must differ from max; value is the default the name switches to.
    Slider(std::string label, std::shared_ptr<gfx::Texture> icon, float min, float max, float value);
    Slider(const Slider&) = delete;
    Slider& operator=(const Slider&) = delete;

    // Shows a value the bound target took from elsewhere (its effect's window, a preset), without
    // reporting it; a click on the name then switches between it and the default.
    void followValue(float v);

    // Called with the value whenever the slider or the name changes it.
    std::function<void(float value)> onValueChanged;
    // Called after a click on the name switched to the default.
    std::function<void()> onReset;
    std::string label;
    std::shared_ptr<component::Bar> bar;
    std::shared_ptr<component::Slider> slider;
    std::shared_ptr<gfx::Texture> icon;
    bool showingDefault = false;
    // The value the slider reported last: dragged, clicked or set by the owner.
    float lastUserValue = 0.0f;

private:
    void takeUserValue(float v);
    void toggleDefault();
};

} // namespace korvid::ui
