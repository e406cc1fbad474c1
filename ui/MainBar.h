#pragma once

#include "kwui/Button.h"
#include "ui/components/Bar.h"

#include <functional>
#include <memory>

namespace gfx {
class Texture;
} // namespace gfx

namespace korvid::ui {

// The overlay's top row: the title, one toggle button per panel and the red close circle. A
// toggle's state is its button's `active` flag, flipped before its callback runs. The bar is
// dragged from its free part right of the buttons.
class MainBar {
public:
    // Without depth of field the second icon is not used and may be empty.
    MainBar(bool depthOfFieldSupported, std::shared_ptr<gfx::Texture> presetsIcon,
            std::shared_ptr<gfx::Texture> depthOfFieldIcon, std::shared_ptr<gfx::Texture> fieldOfViewIcon,
            std::shared_ptr<gfx::Texture> colorsIcon, std::shared_ptr<gfx::Texture> effectsIcon);
    MainBar(const MainBar&) = delete;
    MainBar& operator=(const MainBar&) = delete;

    std::function<void()> onPresetsClick;
    std::function<void()> onDepthOfFieldClick;
    std::function<void()> onFieldOfViewClick;
    std::function<void()> onColorsClick;
    std::function<void()> onEffectsClick;
    std::function<void()> onCloseClick;
    component::Bar::DragCallback onLeftDrag;
    component::Bar::DragCallback onRightDrag;
    std::shared_ptr<component::Bar> bar;
    std::shared_ptr<kwui::Button> presetsButton;
    // Empty without depth of field.
    std::shared_ptr<kwui::Button> depthOfFieldButton;
    std::shared_ptr<kwui::Button> fieldOfViewButton;
    std::shared_ptr<kwui::Button> colorsButton;
    std::shared_ptr<kwui::Button> effectsButton;

private:
    std::shared_ptr<kwui::Button> makeToggle(std::shared_ptr<gfx::Texture> icon, std::function<void()>& callback);
    void addCloseCircle();
};

} // namespace korvid::ui
