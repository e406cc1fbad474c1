/*
 * Builds the depth-of-field title row and turns its widgets' events into two callbacks. The
 * constructor only lays out the title, selector and target button; they report nothing to the
 * owner until wireCallbacks runs, after the owner has assigned its callbacks.
 */
#include "ui/DoFBar.h"

#include "kwui/Align.h"
#include "ui/Colors.h"
#include "ui/Strings.h"
#include "ui/components/WidgetFactory.h"

namespace korvid::ui {

namespace {

constexpr float selectorWidth = 258.4f;
constexpr float targetBarX = 482.0f;
constexpr float targetBarWidth = 118.0f;
constexpr float targetSize = 32.0f;

} // namespace

DoFBar::DoFBar(std::shared_ptr<gfx::Texture> depthOfFieldIcon, std::shared_ptr<gfx::Texture> targetIcon)
    : container(component::makeRow()),
      focusModeSelector(std::make_shared<component::HorizontalSelector>(
          std::vector<std::string>{Strings::get(Strings::autoFocus), Strings::get(Strings::manualFocus)},
          glm::vec2(selectorWidth, component::rowHeight))),
      focusPointButton(component::sized(std::make_shared<kwui::Button>(), targetSize, targetSize)) {
    container->addChild(component::makeTitleBar(std::move(depthOfFieldIcon), Strings::get(Strings::depthOfField)));

    focusModeSelector->bar->setPosition({component::middleBarX, 0});
    container->addChild(focusModeSelector->bar);

    focusPointButton->setTexture(std::move(targetIcon));
    focusPointButton->normalColor = Colors::normal;
    focusPointButton->hoverColor = Colors::hover;
    focusPointButton->pressedColor = Colors::pressed;
    // The target bar covers x from 482 to 482 + 118 = 600. The button sits in an align inside it,
    // so it stays centred if the bar's width changes.
    auto targetBar = component::makeBar(targetBarWidth, component::rowHeight, targetBarX, 0);
    auto centre = std::make_shared<kwui::Align>(kwui::Align::Type::Center);
    centre->setChild(focusPointButton);
    targetBar->addChild(centre);
    container->addChild(targetBar);
}

void DoFBar::wireCallbacks() {
    // The index is cast straight to the mode, so the labels given to the selector must keep the
    // enum's order: 0 is automatic, 1 is manual. The callback is captured by value, so assigning
    // the member later has no effect until this method runs again.
    focusModeSelector->acceptsSelection = [modeChanged = onFocusModeChange](std::uint64_t index) {
        if (modeChanged) {
            modeChanged(static_cast<FocusMode>(index));
        }
        // The choice is accepted whether or not a callback is set.
        return true;
    };
    focusPointButton->onClick = [pick = onFocusPointPick] {
        if (pick) {
            pick();
        }
    };
}

} // namespace korvid::ui
