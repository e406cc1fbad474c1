#pragma once

#include "ui/components/Bar.h"

#include "kwui/Container.h"
#include "kwui/Icon.h"
#include "kwui/Label.h"
#include "kwui/MouseResponsiveLabel.h"

#include <memory>
#include <string>

class GLFont;

namespace gfx {
class Texture;
} // namespace gfx

// The pieces every bar of the overlay is made of, in the overlay's sizes, fonts and colours.
// Sizes and positions are unscaled pixels, positions relative to the parent, y up.
namespace korvid::ui::component {

inline constexpr float rowWidth = 600.0f;
inline constexpr float rowHeight = 42.0f;
// The three bars of a row: 208.4 + 7.6 + 258.4 + 7.6 + 118 = 600.
inline constexpr float titleBarWidth = 208.4f;
inline constexpr float middleBarX = 216.0f;

void setFixedSize(kwui::Widget& widget, float width, float height);

// A widget made with std::make_shared, given a fixed size and a place in its parent.
template <typename WidgetType>
std::shared_ptr<WidgetType> sized(std::shared_ptr<WidgetType> widget, float width, float height, float x = 0.0f,
                                  float y = 0.0f) {
    setFixedSize(*widget, width, height);
    widget->setPosition({x, y});
    return widget;
}

std::shared_ptr<Bar> makeBar(float width, float height, float x = 0.0f, float y = 0.0f);
// A container of one row's width and height, without padding.
std::shared_ptr<kwui::Container> makeRow();
// A light grey text in the normal face.
std::shared_ptr<kwui::Label> makeText(const std::string& text, int fontSize, float x, float y);
// A clickable light grey text in the normal face that turns white in hoverFont under the pointer.
std::shared_ptr<kwui::MouseResponsiveLabel> makeClickableText(const std::string& text,
                                                              const std::shared_ptr<GLFont>& hoverFont);
// The green 26 x 26 icon at the left of a panel's bar.
std::shared_ptr<kwui::Icon> makePanelIcon(std::shared_ptr<gfx::Texture> texture);
// The first bar of a row: its icon and its title.
std::shared_ptr<Bar> makeTitleBar(std::shared_ptr<gfx::Texture> icon, const std::string& title);

} // namespace korvid::ui::component
