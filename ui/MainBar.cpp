/*
 * Assembles the top bar and forwards its input to callbacks the owner may set or replace at any
 * time. The constructor lays out the title, a centred row of toggles and the close circle. Every
 * handler checks its callback when the event comes, so an unset one is simply skipped. The
 * handlers refer back to this object, so its widgets must not deliver events after it is
 * destroyed.
 */
#include "ui/MainBar.h"

#include "kwui/Align.h"
#include "kwui/Circle.h"
#include "kwui/StackLayout.h"
#include "ui/Colors.h"
#include "ui/Fonts.h"
#include "ui/components/WidgetFactory.h"

namespace korvid::ui {

namespace {

constexpr float buttonRowX = 150.0f;
constexpr float buttonSpacing = 12.0f;
constexpr float buttonSize = 26.0f;
constexpr int titleSize = 28;

} // namespace

MainBar::MainBar(bool depthOfFieldSupported, std::shared_ptr<gfx::Texture> presetsIcon,
                 std::shared_ptr<gfx::Texture> depthOfFieldIcon, std::shared_ptr<gfx::Texture> fieldOfViewIcon,
                 std::shared_ptr<gfx::Texture> colorsIcon, std::shared_ptr<gfx::Texture> effectsIcon)
    : bar(component::makeBar(component::rowWidth, component::rowHeight)) {
    // Captures the object rather than the callback, which is still empty during construction.
    bar->onLeftDrag = [this](float x, float y, float dx, float dy) {
        if (onLeftDrag) {
            onLeftDrag(x, y, dx, dy);
        }
    };
    bar->onRightDrag = [this](float x, float y, float dx, float dy) {
        if (onRightDrag) {
            onRightDrag(x, y, dx, dy);
        }
    };

    auto title = std::make_shared<kwui::Label>("Korvid", Fonts::title(), titleSize);
    title->color = Colors::text;
    title->setPosition({20, 10});
    bar->addChild(title);

    // The stack's x becomes the align's left margin.
    auto buttonRow = std::make_shared<kwui::Align>(kwui::Align::Type::VerticalCenterWithMargin);
    auto buttons = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Horizontal);
    buttons->spacing = buttonSpacing;
    buttons->setPosition({buttonRowX, 0});
    // The order of the addChild calls is the order on screen. With all five buttons the row takes
    // 5 * 26 + 4 * 12 = 178 units, from x 150 to 328, which leaves the bar free to its right.
    presetsButton = makeToggle(std::move(presetsIcon), onPresetsClick);
    buttons->addChild(presetsButton);
    // Without support no gap is left: the later buttons move up by 26 + 12 = 38 units, and the
    // button pointer stays empty, so users of it must check.
    if (depthOfFieldSupported) {
        depthOfFieldButton = makeToggle(std::move(depthOfFieldIcon), onDepthOfFieldClick);
        buttons->addChild(depthOfFieldButton);
    }
    fieldOfViewButton = makeToggle(std::move(fieldOfViewIcon), onFieldOfViewClick);
    buttons->addChild(fieldOfViewButton);
    colorsButton = makeToggle(std::move(colorsIcon), onColorsClick);
    buttons->addChild(colorsButton);
    effectsButton = makeToggle(std::move(effectsIcon), onEffectsClick);
    buttons->addChild(effectsButton);
    buttonRow->setChild(buttons);
    bar->addChild(buttonRow);

    addCloseCircle();
}

// The callback is looked up at the click, so the owner may fill it after construction.
std::shared_ptr<kwui::Button> MainBar::makeToggle(std::shared_ptr<gfx::Texture> icon, std::function<void()>& callback) {
    auto button = component::sized(std::make_shared<kwui::Button>(), buttonSize, buttonSize);
    button->setTexture(std::move(icon));
    // The button owns this handler, so capturing a shared pointer to itself would form a cycle and
    // never free it. The raw pointer is valid whenever the button can call the handler.
    kwui::Button* toggled = button.get();
    button->onClick = [toggled, &callback] {
        // Flipped first, so the callback reads the new state from the button. The flip happens
        // even with no callback set.
        toggled->active = !toggled->active;
        if (callback) {
            callback();
        }
    };
    return button;
}

void MainBar::addCloseCircle() {
    auto close = component::sized(std::make_shared<kwui::Circle>(), 12, 12, 580, 22);
    // Half of the 12-unit box, so the circle just fills it; change both together.
    close->radius = 6;
    close->normalColor = {1.0f, 0.376f, 0.349f};
    close->hoverColor = {1.0f, 0.463f, 0.349f};
    close->activeColor = {1.0f, 0.376f, 0.349f};
    close->pressedColor = {0.8f, 0.298f, 0.278f};
    close->onClick = [this] {
        if (onCloseClick) {
            onCloseClick();
        }
    };
    bar->addChild(close);
}

} // namespace korvid::ui
