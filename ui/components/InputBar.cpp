#include "ui/components/InputBar.h"

#include "kwui/Align.h"
#include "ui/Fonts.h"
#include "ui/components/WidgetFactory.h"

namespace korvid::ui::component {

namespace {

constexpr std::uint64_t maxNameLength = 22;
// Room kept at either end, so the text stays clear of the bar's slanted sides.
constexpr float textMargin = 16.0f;

} // namespace

InputBar::InputBar(const glm::vec2& size)
    : bar(makeBar(size.x, size.y)), textField(std::make_shared<kwui::TextField>(Fonts::normal())) {
    auto centre = sized(std::make_shared<kwui::Align>(kwui::Align::Type::Center), size.x, size.y);
    textField->placeholder = "ENTER NAME";
    textField->maxLength = maxNameLength;
    textField->maxWidth = size.x - 2 * textMargin;
    centre->setChild(textField);
    bar->addChild(centre);
}

void InputBar::setTextChangedCallback(const std::function<void(const std::string& text)>& callback) {
    textField->onTextChanged = callback;
}

} // namespace korvid::ui::component
