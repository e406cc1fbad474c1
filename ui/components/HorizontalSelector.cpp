#include "ui/components/HorizontalSelector.h"

#include "kwui/Align.h"
#include "ui/Fonts.h"
#include "ui/components/WidgetFactory.h"

namespace korvid::ui::component {

namespace {

constexpr float arrowInset = 16.0f;
// The option's band keeps this much room at either end for the arrows.
constexpr float arrowBand = 34.0f;
constexpr float textBaseline = 13.0f;
// Italic glyphs lean a little past their advances: a cut option keeps this far from either arrow.
constexpr float optionMargin = 4.0f;

} // namespace

HorizontalSelector::HorizontalSelector(std::vector<std::string> options, const glm::vec2& size)
    : bar(makeBar(size.x, size.y)), options(std::move(options)) {
    leftArrow = makeClickableText("<<", Fonts::title());
    leftArrow->setPosition({arrowInset, textBaseline});
    bar->addChild(leftArrow);

    auto band =
        sized(std::make_shared<kwui::Align>(kwui::Align::Type::Center), size.x - 2 * arrowBand, size.y, arrowBand, 0);
    optionLabel = makeClickableText(this->options.empty() ? std::string() : this->options.front(), Fonts::title());
    // A long option is cut between the arrows, which stay in sight.
    optionLabel->maxWidth = size.x - 2 * (arrowBand + optionMargin);
    band->setChild(optionLabel);
    bar->addChild(band);

    rightArrow = makeClickableText(">>", Fonts::title());
    rightArrow->setPosition({size.x - arrowBand, textBaseline});
    bar->addChild(rightArrow);

    leftArrow->onClick = [this] { stepBack(); };
    rightArrow->onClick = [this] { stepForward(); };
    optionLabel->onPress = [this] {
        if (onOptionPress) {
            onOptionPress();
        }
    };
    optionLabel->onRelease = [this] {
        if (onOptionRelease) {
            onOptionRelease();
        }
    };
}

void HorizontalSelector::select(int i) {
    if (onSelectionChange && !onSelectionChange(static_cast<std::uint64_t>(i))) {
        return;
    }
    selectedIndex = i;
    optionLabel->text = options[static_cast<std::size_t>(i)];
    optionLabel->textChanged = true;
}

void HorizontalSelector::stepBack() {
    if (options.empty()) {
        return;
    }
    if (selectedIndex > 0) {
        const int i = selectedIndex - 1;
        select(i < optionCount() ? i : 0);
    } else {
        select(optionCount() - 1);
    }
}

void HorizontalSelector::stepForward() {
    if (options.empty()) {
        return;
    }
    if (selectedIndex < optionCount() - 1) {
        const int i = selectedIndex + 1;
        select(i >= 0 && i < optionCount() ? i : 0);
    } else {
        select(0);
    }
}

} // namespace korvid::ui::component
