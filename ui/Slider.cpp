/*
 * Routes three sources of change into one slider row: takeUserValue remembers and reports,
 * followValue remembers without reporting, and toggleDefault swaps between the default and
 * lastUserValue. The constructor ties the name's click and the slider's report to them.
 */
#include "ui/Slider.h"

#include "ui/Fonts.h"
#include "ui/components/WidgetFactory.h"

namespace korvid::ui {

namespace {

constexpr float rowWidth = 400.0f;

} // namespace

Slider::Slider(std::string label, std::shared_ptr<gfx::Texture> icon, float min, float max, float value)
    : label(std::move(label)), bar(component::makeBar(rowWidth, component::rowHeight)),
      slider(std::make_shared<component::Slider>(min, max, value)), icon(std::move(icon)) {
    bar->addChild(component::makePanelIcon(this->icon));

    auto name = component::makeClickableText(this->label, Fonts::title());
    name->setPosition({56, 13});
    name->onClick = [this] { toggleDefault(); };
    bar->addChild(name);

    component::setFixedSize(*slider, rowWidth / 2, component::rowHeight);
    slider->setPosition({rowWidth / 2, 0});
    slider->onValueChanged = [this](float v) { takeUserValue(v); };
    bar->addChild(slider);
}

void Slider::followValue(float v) {
    // Following the default while it is shown would otherwise overwrite lastUserValue, and the
    // next click on the name could not bring the old value back.
    if (v == slider->value) {
        return;
    }
    slider->showValue(v);
    showingDefault = false;
    lastUserValue = v;
}

void Slider::takeUserValue(float v) {
    showingDefault = false;
    lastUserValue = v;
    if (onValueChanged) {
        onValueChanged(v);
    }
}

// Showing the default leaves lastUserValue alone, so the next click brings the set value back.
void Slider::toggleDefault() {
    showingDefault = !showingDefault;
    if (!showingDefault) {
        slider->setValue(lastUserValue);
        return;
    }
    // Reported directly, because takeUserValue would clear showingDefault and store the default as
    // lastUserValue.
    const float v = slider->defaultValue;
    slider->showValue(v);
    if (onValueChanged) {
        onValueChanged(v);
    }
    if (onReset) {
        onReset();
    }
}

} // namespace korvid::ui
