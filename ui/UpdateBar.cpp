/*
 * Builds one row of two bars: a plain notice at the left and an amber bar whose label passes its
 * click on to onUpdateClick. The callback is looked up at each click, so an owner may set or
 * replace it after construction.
 */
#include "ui/UpdateBar.h"

#include "ui/Fonts.h"
#include "ui/components/WidgetFactory.h"

namespace korvid::ui {

namespace {

const glm::vec4 amber{1.0f, 0.706f, 0.0f, 1.0f};
const glm::vec3 black{0.0f, 0.0f, 0.0f};
constexpr int actionTextSize = 17;

} // namespace

UpdateBar::UpdateBar()
    : container(component::makeRow()),
      updateLabel(std::make_shared<kwui::MouseResponsiveLabel>("Exit & Update", Fonts::normal(), Fonts::title(),
                                                               actionTextSize, actionTextSize)) {
    auto notice = component::makeBar(component::titleBarWidth, component::rowHeight);
    notice->addChild(component::makeText("Update Available", 16, 16, 13));
    container->addChild(notice);

    auto action = component::makeBar(component::titleBarWidth, component::rowHeight, component::middleBarX, 0);
    action->barColor = amber;
    updateLabel->setPosition({16, 13});
    // Black in all three states, so hovering shows only in the change to the title font.
    updateLabel->normalColor = black;
    updateLabel->hoverColor = black;
    updateLabel->pressedColor = black;
    // Captures a bare this: the label must not be clicked once this object is gone.
    updateLabel->onClick = [this] {
        if (onUpdateClick) {
            onUpdateClick();
        }
    };
    action->addChild(updateLabel);
    container->addChild(action);
}

} // namespace korvid::ui
