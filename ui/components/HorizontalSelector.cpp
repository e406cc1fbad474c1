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

bool HorizontalSelector::select(int i) {
    if (acceptsSelection && !acceptsSelection(static_cast<std::uint64_t>(i))) {
        return false;
    }
    selectedIndex = i;
    optionLabel->text = options[static_cast<std::size_t>(i)];
    optionLabel->textChanged = true;
    return true;
}

void HorizontalSelector::stepBack() {
    if (!options.empty()) {
        step(firstStepBack(), -1);
    }
}

void HorizontalSelector::stepForward() {
    if (!options.empty()) {
        step(firstStepForward(), 1);
    }
}

// The arrows' first choice, wrapping at the ends; an index an owner left out of range leads to an end.
int HorizontalSelector::firstStepBack() const {
    if (selectedIndex > 0) {
        const int i = selectedIndex - 1;
        return i < optionCount() ? i : 0;
    }
    return optionCount() - 1;
}

int HorizontalSelector::firstStepForward() const {
    if (selectedIndex < optionCount() - 1) {
        const int i = selectedIndex + 1;
        return i >= 0 && i < optionCount() ? i : 0;
    }
    return 0;
}

// Past a refused option the walk goes on in the same direction. Coming round to the shown option ends it, so a
// press that finds no other option leaves everything as it was.
void HorizontalSelector::step(int firstCandidate, int direction) {
    const int shown = selectedIndex;
    int candidate = firstCandidate;
    for (int tried = 0; tried < optionCount(); ++tried) {
        if (select(candidate)) {
            return;
        }
        candidate = (candidate + direction + optionCount()) % optionCount();
        if (candidate == shown) {
            return;
        }
    }
}

} // namespace korvid::ui::component
