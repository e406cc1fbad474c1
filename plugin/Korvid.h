/*
 * Declares the controller that XPluginEnable builds and disable() destroys, joining frame
 * callbacks, effects, presets and control windows in one object. The callback methods receive
 * gfx::RenderParams for a frame, and an aircraft load arrives through setCurrentAircraft. Other
 * code reads and changes its state through the getters, several of which return mutable references
 * to the members themselves. Such references end with the controller, so they must not be kept
 * beyond a disable. The order of the data members matters too, because they are destroyed from the
 * last to the first.
 */
#pragma once

#include "gfx/Renderer.h"
#include "gfx/chain/EffectChain.h"
#include "plugin/Config.h"
#include "plugin/Environment.h"
#include "plugin/Preset.h"
#include "plugin/QuickPresetsConfig.h"
#include "ui/UI.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// FBO and the classes declared below are named here only through smart pointers, for which an
// incomplete type will do. Config and EffectChain are held by value and so need their full
// headers.
class FBO;

namespace gfx {
class Texture;
namespace shader {
class QuadRender;
}
namespace fx {
class Effect;
class CinematicDoF;
class Curves;
class LiftGammaGain;
class ColorTemp;
class Saturation;
class Sepia;
class Vignette;
class FilmGrain;
class LumaSharpen;
} // namespace fx
} // namespace gfx

namespace kwui {
class ScreenPointPick;
}

namespace korvid {

class KorvidOverlay;
class KorvidEffectsControlWindow;
class ScreenshotOverlayControls;
class QuickPresetConfigWindow;
class KorvidTestControlPanel;

// The plug-in's working state while it is enabled: settings, renderer, the effect chain, the
// frame hooks, the overlay and its windows, the presets and the quick-preset table. Always owned
// by one shared pointer; its windows hold it weakly.
class Korvid : public std::enable_shared_from_this<Korvid> {
public:
    using EffectList = std::vector<std::shared_ptr<gfx::fx::Effect>>;
    using PointCallback = std::function<void(int x, int y)>;

    // The weak reference behind shared_from_this() is not set until construction has finished.
    // Calling it in the constructor throws std::bad_weak_ptr, so work that needs it must come
    // later.
    explicit Korvid(std::shared_ptr<Environment> environment);
    // Must be defined where kwui::ScreenPointPick is complete: the unique_ptr member deletes it,
    // and an implicit inline destructor would need the full type in each user of this header.
    ~Korvid();
    // Deleting the copies also suppresses the implicit moves, so the object keeps one address for
    // its whole life.
    Korvid(const Korvid&) = delete;
    Korvid& operator=(const Korvid&) = delete;

    const std::shared_ptr<UI>& getUI() const { return ui; }
    const std::shared_ptr<gfx::Renderer>& getRenderer() const { return renderer; }
    bool isXpUiOverlayActive() const { return xpUiOverlayActive; }
    bool isEffectsActive() const { return effectsActive; }
    bool isDepthOfFieldSupported() const { return depthOfFieldSupported; }
    bool hasUpdateAvailable() const { return hasUpdate; }
    const EffectList& getAvailableEffects() const { return availableEffects; }
    // Hands out the list itself, so adding, removing or reordering entries through the reference
    // changes the controller's state at once.
    EffectList& getActiveEffects() { return activeEffects; }
    const std::vector<std::string>& getPresetNames() const { return presetNames; }
    const std::string& getCurrentPresetName() const { return currentPresetName; }
    QuickPresetsConfig& getQuickPresets() { return quickPresets; }
    // Dereferences the shared pointer without a check, so the constructor must be given a non-null
    // environment. The result is mutable even from a const controller, since constness does not
    // pass through the pointer.
    Environment& getEnvironment() const { return *environment; }
    const std::shared_ptr<gfx::fx::CinematicDoF>& getDepthOfFieldEffect() const { return depthOfFieldEffect; }
    // Returns the pointer by reference, which lets a caller replace or clear the texture held here
    // as well as use it.
    std::shared_ptr<gfx::Texture>& getScreenshotOverlayTexture() { return screenshotOverlayTexture; }

    void initEffects();
    void reset();

    // Frame hooks and the rendering path.
    void setEffectsActive(bool active);
    void setXpUiOverlayActive(bool active);
    void toggleXpUiOverlay();
    void updateWindowCallbackHooks();
    void onPostModern3DCallback(const gfx::RenderParams& params);
    void onPreWindowCallback(const gfx::RenderParams& params);
    void onPostWindowCallback(const gfx::RenderParams& params);

    // Presets.
    void initPresets(bool applyLastUsed);
    // False, with nothing changed, when the document holds a malformed value.
    bool loadPreset(const Preset& preset, const std::string& name);
    // Nothing when the file's preset is refused.
    std::optional<Preset> loadPreset(const std::filesystem::path& path, const std::string& name);
    bool savePreset(const std::filesystem::path& path);
    // Called from XPluginReceiveMessage with the file name of the user's aircraft, without its
    // folder.
    void setCurrentAircraft(const std::string& aircraftFileName);
    void loadAircraftPreset();
    // An empty result must be handled before use, whereas getDefaultCurrentAircraftPresetPath()
    // has no empty optional to signal that there is no path.
    std::optional<std::filesystem::path> getExistingCurrentAircraftPresetPath() const;
    std::filesystem::path getDefaultCurrentAircraftPresetPath() const;
    void uiUpdateSelectedPreset(const std::string& name);
    void onQuickPreset(std::uint64_t slot);
    void onPresetSave(const std::string& name);

    // The wiring the UI calls back through.
    void onDepthOfFieldToggle(bool on);
    void onFieldOfViewToggle(bool on);
    void onFocusModeChange(ui::DoFBar::FocusMode mode);
    // False when nothing was applied: the selector then keeps what it showed.
    bool onPresetSelect(std::uint64_t index);

    // The update check and the hand-over to the updater.
    void checkForUpdates();
    void launchUpdater();

    // Control windows and the one-click screen point.
    void initEffectsControlWindow();
    void initQuickPresetsConfigWindow();
    void initScreenshotOverlayControls();
    void initControlPanelWindow();
    void initiateScreenCoordSample(PointCallback callback);
    void buildEffectsControlUI();
    void buildQuickPresetConfigUI();
    void buildScreenshotOverlayControls();
    void buildControlPanelUI();
    void onDebugUICallback(const gfx::RenderParams& params);

private:
    void initXpMenu();
    void initXpCommands();
    void initUI();
    std::vector<UI::ShaderValControl> makeSliderBindings();
    void preRenderEffects(const gfx::RenderParams& params);
    void renderEffects(const gfx::RenderParams& params);
    void renderScreenshotOverlay(const gfx::RenderParams& params);
    void renderXpUiOverlay(const gfx::RenderParams& params);
    void drawBackBufferToScreen(const gfx::RenderParams& params);
    bool createOverlayWindow();
    void logUnlistedPresetFile(const std::filesystem::path& file);
    void applyLastUsedPreset(const std::filesystem::path& lastPath);
    // Being noexcept, it must deal with file errors inside: an exception that got out would end
    // the whole simulator process through std::terminate.
    void writeStateFiles() noexcept;
    // Takes a member function rather than a free one, so the hook needs an instance to call it on.
    // Methods here that return void and take only RenderParams, such as onPreWindowCallback, fit
    // the parameter.
    gfx::FrameHook makeHook(void (Korvid::*body)(const gfx::RenderParams&));
    std::shared_ptr<gfx::fx::Effect> findEffect(const std::string& name) const;

    bool xpUiOverlayActive = false;
    bool effectsActive = false;
    float savedFieldOfView = 60.0f;
    bool hasUpdate = false;
    Config settings;
    // Declared ahead of the renderer, hooks and windows, so this share of the environment is
    // released after theirs are gone. Plugin.cpp holds another share, which lets the environment
    // outlast a disable.
    std::shared_ptr<Environment> environment;
    std::shared_ptr<gfx::Renderer> renderer;
    std::shared_ptr<FBO> backBufferFbo;
    std::shared_ptr<FBO> uiFbo;
    std::shared_ptr<gfx::shader::QuadRender> quadShader;
    std::shared_ptr<gfx::Texture> screenshotOverlayTexture;
    // The effect lists know their entries only as gfx::fx::Effect. These typed pointers reach what
    // belongs to one kind of effect without a cast.
    std::shared_ptr<gfx::fx::CinematicDoF> depthOfFieldEffect;
    std::shared_ptr<gfx::fx::Curves> curves;
    std::shared_ptr<gfx::fx::LiftGammaGain> liftGammaGain;
    std::shared_ptr<gfx::fx::Saturation> saturation;
    std::shared_ptr<gfx::fx::Vignette> vignette;
    std::shared_ptr<gfx::fx::LumaSharpen> lumaSharpen;
    std::shared_ptr<gfx::fx::ColorTemp> colorTemp;
    std::shared_ptr<gfx::fx::Sepia> sepia;
    std::shared_ptr<gfx::fx::FilmGrain> filmGrain;
    EffectList availableEffects;
    EffectList activeEffects;
    gfx::chain::EffectChain effectChain;
    // The hooks come after the renderer, effects and chain, so member destruction takes them down
    // first. Moving them above those members would reverse that.
    gfx::FrameHook postModern3DHook;
    gfx::FrameHook preWindowHook;
    gfx::FrameHook postWindowHook;
    gfx::FrameHook debugUiHook;
    std::shared_ptr<UI> ui;
    std::string currentAircraftName;
    std::string currentPresetName = "Last";
    std::vector<std::string> presetNames;
    // Keyed by name, so one name has one preset, and iteration follows the sorted names rather
    // than the order of presetNames.
    std::map<std::string, Preset> presets;
    QuickPresetsConfig quickPresets;
    // Starts false, so the initial 0 in activeQuickPresetSlot does not mean that slot 0 is in use.
    bool quickPresetActive = false;
    std::uint64_t activeQuickPresetSlot = 0;
    bool depthOfFieldSupported = true;
    bool overlayRefusalLogged = false;
    // A set, so a path inserted again changes nothing.
    std::set<std::filesystem::path> unlistedPresetFilesLogged;
    std::shared_ptr<KorvidEffectsControlWindow> effectsControlWindow;
    std::shared_ptr<ScreenshotOverlayControls> screenshotOverlayControls;
    std::shared_ptr<QuickPresetConfigWindow> quickPresetConfigWindow;
    std::shared_ptr<KorvidTestControlPanel> testControlPanel;
    std::shared_ptr<KorvidOverlay> overlayWindow;
    // May be empty, and calling an empty std::function throws std::bad_function_call, so test it
    // first.
    PointCallback screenPointCallback;
    std::unique_ptr<kwui::ScreenPointPick> screenPointPick;
};

} // namespace korvid
