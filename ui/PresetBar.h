#pragma once

#include "kwui/Button.h"
#include "kwui/Container.h"
#include "kwui/MouseResponsiveLabel.h"
#include "ui/components/Bar.h"
#include "ui/components/HorizontalSelector.h"
#include "ui/components/InputBar.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace gfx {
class Texture;
} // namespace gfx

namespace korvid::ui {

// The preset panel's row: the title, "Save" and the preset selector, or, after "Save", the
// cancel and confirm buttons and the name entry. Holding the left button on the preset's name
// is the view without effects.
class PresetBar {
public:
    PresetBar(std::shared_ptr<gfx::Texture> presetsIcon, std::shared_ptr<gfx::Texture> okIcon,
              std::shared_ptr<gfx::Texture> cancelIcon);
    PresetBar(const PresetBar&) = delete;
    PresetBar& operator=(const PresetBar&) = delete;

    // Installs the behaviour of the selector, "Save" and the two buttons; each reads the
    // callables at the moment of its action.
    void wireCallbacks();
    // What the cross does: back to "Save" and the selector, the typed text kept for the next time.
    void leaveNameEntry();

    // Whether the preset was applied; the selector shows only an applied one.
    std::function<bool(std::uint64_t index)> onPresetSelect;
    std::function<void()> onSaveStart;
    std::function<void()> onEffectsOff;
    std::function<void()> onEffectsOn;
    std::function<void(const std::string& name)> onPresetSave;
    bool saveMode = false;
    std::shared_ptr<kwui::Container> container;
    std::shared_ptr<component::Bar> saveBar;
    std::shared_ptr<component::Bar> confirmBar;
    std::shared_ptr<component::HorizontalSelector> presetSelector;
    std::shared_ptr<component::InputBar> nameInput;
    std::shared_ptr<kwui::Button> okButton;
    std::shared_ptr<kwui::Button> cancelButton;
    std::shared_ptr<kwui::MouseResponsiveLabel> saveLabel;

private:
    void showMode(bool nameEntry);
    void enterNameEntry();
    void confirmSave();
    void clearName();
};

} // namespace korvid::ui
