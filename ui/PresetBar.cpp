/*
 * Builds one row in which two sets of widgets share the same places and take turns by visibility.
 * "Save" and the preset selector stand there at first; clicking "Save" swaps in the two buttons
 * and the name field through showMode, which also records the state in saveMode. Cancelling swaps
 * back and keeps the typed text, while confirming also reports the name and clears the field. The
 * constructor installs no handlers, so wireCallbacks must run before the row can act on a click.
 */
#include "ui/PresetBar.h"

#include "kwui/Align.h"
#include "kwui/StackLayout.h"
#include "ui/Fonts.h"
#include "ui/Strings.h"
#include "ui/components/WidgetFactory.h"

#include <cstring>

namespace korvid::ui {

namespace {

constexpr float actionBarWidth = 118.0f;
// Selector and name field start at the same x and are equally wide, so they swap in place: 341.6 +
// 258.4 puts their right edge at 600.
constexpr float choiceX = 341.6f;
constexpr float choiceWidth = 258.4f;
constexpr float iconButtonSize = 16.0f;
constexpr float iconButtonSpacing = 28.0f;

// Calling an empty std::function throws std::bad_function_call; the test makes a callable left
// unset do nothing instead.
void callIfSet(const std::function<void()>& callback) {
    if (callback) {
        callback();
    }
}

std::shared_ptr<kwui::Button> makeIconButton(std::shared_ptr<gfx::Texture> icon) {
    auto button = component::sized(std::make_shared<kwui::Button>(), iconButtonSize, iconButtonSize);
    button->setTexture(std::move(icon));
    return button;
}

// A bar of the action column whose one child sits in its centre.
std::shared_ptr<component::Bar> makeActionBar(const std::shared_ptr<kwui::Widget>& content) {
    auto bar = component::makeBar(actionBarWidth, component::rowHeight, component::middleBarX, 0);
    auto centre = std::make_shared<kwui::Align>(kwui::Align::Type::Center);
    centre->setChild(content);
    bar->addChild(centre);
    return bar;
}

} // namespace

PresetBar::PresetBar(std::shared_ptr<gfx::Texture> presetsIcon, std::shared_ptr<gfx::Texture> okIcon,
                     std::shared_ptr<gfx::Texture> cancelIcon)
    : container(component::makeRow()),
      presetSelector(std::make_shared<component::HorizontalSelector>(std::vector<std::string>{"Option 1", "Option 2"},
                                                                     glm::vec2(choiceWidth, component::rowHeight))),
      nameInput(std::make_shared<component::InputBar>(glm::vec2(choiceWidth, component::rowHeight))),
      okButton(makeIconButton(std::move(okIcon))), cancelButton(makeIconButton(std::move(cancelIcon))),
      saveLabel(component::makeClickableText(Strings::get(Strings::save), Fonts::normal())) {
    container->addChild(component::makeTitleBar(std::move(presetsIcon), Strings::get(Strings::presets)));

    saveBar = makeActionBar(saveLabel);
    container->addChild(saveBar);

    cancelButton->hoverColor = {1.0f, 0.376f, 0.349f};
    auto confirmPair = std::make_shared<kwui::StackLayout>(kwui::StackLayout::Orientation::Horizontal);
    confirmPair->spacing = iconButtonSpacing;
    confirmPair->addChild(cancelButton);
    confirmPair->addChild(okButton);
    confirmBar = makeActionBar(confirmPair);
    // Matches saveMode's initial false; showMode keeps the two in step from here on.
    confirmBar->setVisibility(false);
    container->addChild(confirmBar);

    presetSelector->bar->setPosition({choiceX, 0});
    container->addChild(presetSelector->bar);

    nameInput->bar->setPosition({choiceX, 0});
    nameInput->bar->setVisibility(false);
    container->addChild(nameInput->bar);
}

// The handlers hold a plain this, so the object must live as long as its widgets can still be
// clicked.
void PresetBar::wireCallbacks() {
    presetSelector->acceptsSelection = [this](std::uint64_t index) { return !onPresetSelect || onPresetSelect(index); };
    presetSelector->onOptionPress = [this] { callIfSet(onEffectsOff); };
    presetSelector->onOptionRelease = [this] { callIfSet(onEffectsOn); };
    saveLabel->onClick = [this] { enterNameEntry(); };
    okButton->onClick = [this] { confirmSave(); };
    cancelButton->onClick = [this] { leaveNameEntry(); };
}

void PresetBar::showMode(bool nameEntry) {
    saveMode = nameEntry;
    saveBar->setVisibility(!saveMode);
    confirmBar->setVisibility(saveMode);
    presetSelector->bar->setVisibility(!saveMode);
    nameInput->bar->setVisibility(saveMode);
}

void PresetBar::enterNameEntry() {
    showMode(true);
    callIfSet(onSaveStart);
}

void PresetBar::leaveNameEntry() {
    showMode(false);
    nameInput->textField->loseKeyboardFocus();
}

// The field is measured again at the next layout, now that its text changed from outside.
void PresetBar::clearName() {
    nameInput->textField->text.clear();
    nameInput->textField->dirty = true;
}

void PresetBar::confirmSave() {
    const std::string& text = nameInput->textField->text;
    // Copies only up to the first zero character: a text of 'a', 'b', 0, 'c' gives "ab". The copy
    // also stays unchanged if the field's text changes under the reference.
    const std::string name(text.c_str(), std::strlen(text.c_str()));
    // Without a name the entry stays open; clearing drops characters that may follow a leading
    // zero.
    if (name.empty()) {
        clearName();
        return;
    }
    // The row is back to the selector before the handler runs, and the text is cleared only after
    // it.
    leaveNameEntry();
    if (onPresetSave) {
        onPresetSave(name);
    }
    clearName();
}

} // namespace korvid::ui
