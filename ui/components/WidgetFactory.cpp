/*
 * Creates the overlay's bars, rows, texts and icons with their sizes, fonts and colours set. Bars,
 * rows and icons pass through sized(), which fixes their size and position, while clickable texts
 * are left for the caller to place.
 */
#include "ui/components/WidgetFactory.h"

#include "ui/Colors.h"
#include "ui/Fonts.h"

namespace korvid::ui::component {

namespace {

constexpr int textSize = 16;

} // namespace

void setFixedSize(kwui::Widget& widget, float width, float height) {
    // Both pairs are equal, which leaves the layout no range to choose from.
    widget.sizeOverride = kwui::Constraints{width, height, width, height};
}

std::shared_ptr<Bar> makeBar(float width, float height, float x, float y) {
    return sized(std::make_shared<Bar>(), width, height, x, y);
}

std::shared_ptr<kwui::Container> makeRow() {
    return sized(std::make_shared<kwui::Container>(), rowWidth, rowHeight);
}

std::shared_ptr<kwui::Label> makeText(const std::string& text, int fontSize, float x, float y) {
    auto label = std::make_shared<kwui::Label>(text, Fonts::normal(), fontSize);
    label->color = Colors::text;
    label->setPosition({x, y});
    return label;
}

std::shared_ptr<kwui::MouseResponsiveLabel> makeClickableText(const std::string& text,
                                                              const std::shared_ptr<GLFont>& hoverFont) {
    // One size serves both fonts, so hovering changes face and colour but not the point size.
    auto label = std::make_shared<kwui::MouseResponsiveLabel>(text, Fonts::normal(), hoverFont, textSize, textSize);
    label->normalColor = Colors::normal;
    label->hoverColor = Colors::hover;
    label->pressedColor = Colors::pressed;
    return label;
}

std::shared_ptr<kwui::Icon> makePanelIcon(std::shared_ptr<gfx::Texture> texture) {
    // The icon spans heights 5 to 31, where the bar's left side has moved in by at most 6.2, so x
    // = 16 clears the slant.
    auto icon = sized(std::make_shared<kwui::Icon>(std::move(texture)), 26, 26, 16, 5);
    icon->color = Colors::iconTint;
    return icon;
}

std::shared_ptr<Bar> makeTitleBar(std::shared_ptr<gfx::Texture> icon, const std::string& title) {
    auto bar = makeBar(titleBarWidth, rowHeight);
    bar->addChild(makePanelIcon(std::move(icon)));
    // The icon ends at 16 + 26 = 42, which leaves a gap of 14 before the title.
    bar->addChild(makeText(title, textSize, 56, 13));
    return bar;
}

} // namespace korvid::ui::component
