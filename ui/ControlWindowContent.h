#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace gfx {
struct RenderParams;
class Texture;
namespace fx {
class Effect;
}
} // namespace gfx

namespace korvid {
class Korvid;
}

// What the control windows show, drawn into the current ImGui window every frame. The controller's
// content builders call these with its own state.
namespace korvid::ui {

using EffectList = std::vector<std::shared_ptr<gfx::fx::Effect>>;

// Which effects render, and in which order: checking appends, unchecking removes, and a held item
// of the active list moves one place per frame towards the dragging mouse.
void buildEffectsControl(const EffectList& availableEffects, EffectList& activeEffects);
// The preset of each quick-preset slot. A table or slot of the wrong shape shows as empty and is
// logged once; assigning a slot repairs it.
void buildQuickPresetConfig(nlohmann::json& quickPresets, const std::vector<std::string>& presetNames);
// The pictures of the overlays folder (made when missing); choosing one lays it over the frame.
void buildScreenshotOverlayControls(const std::filesystem::path& overlaysFolder,
                                    std::shared_ptr<gfx::Texture>& screenshotOverlayTexture);
// The developer's all-in-one panel: effects on and off, preset files, the field of view and the
// raw effect values.
void buildControlPanel(Korvid& controller);
// The debug-UI hook's content: the control panel and, while effects are on, the effect windows.
void buildDebugUi(Korvid& controller, const gfx::RenderParams& params);

} // namespace korvid::ui
