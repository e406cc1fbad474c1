/*
 * Ties the simulator's menus, commands and frame phases to the effects, the presets and the
 * overlay. In each frame the subscribed hooks copy the simulator's image into a back buffer, let
 * the active effects work on that copy and draw the result back, with the overlay added last in
 * the post-window phase. Presets live in a map, while a separate list of names gives their order
 * in the UI, so both are rebuilt together. Loading a preset changes the shared list of active
 * effects, which the drawing code and the control windows also use. The destructor saves the state
 * before it takes anything down.
 */
#include "plugin/Korvid.h"

#include "XPLM.h"
#include "foundation/CallbackGuard.h"
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "gfx/FBO.h"
#include "gfx/Texture.h"
#include "gfx/fx/CinematicDoF.h"
#include "gfx/fx/ColorTemp.h"
#include "gfx/fx/Curves.h"
#include "gfx/fx/FilmGrain.h"
#include "gfx/fx/LiftGammaGain.h"
#include "gfx/fx/LumaSharpen.h"
#include "gfx/fx/Saturation.h"
#include "gfx/fx/Sepia.h"
#include "gfx/fx/Vignette.h"
#include "gfx/shader/QuadRender.h"
#include "kwui/ScreenPointPick.h"
#include "plugin/AircraftPresetFiles.h"
#include "plugin/PresetApplication.h"
#include "plugin/PresetName.h"
#include "plugin/UpdateCheck.h"
#include "plugin/UpdaterLaunch.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"
#include "ui/ControlWindowContent.h"
#include "ui/ControlWindows.h"
#include "ui/Fonts.h"
#include "ui/KorvidOverlay.h"
#include "ui/Slider.h"
#include "ui/Strings.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace korvid {

namespace {

using logger::Level;
using ui::Strings;

constexpr const char* kKorvidLogCategory = "korvid";
// Written by writeStateFiles and read by initPresets, both in the plug-in folder, so the two must
// share this name.
constexpr const char* kLastPresetFile = "last.kvd.json";
constexpr const char* kPresetExtension = ".kvd.json";
// XPLM sends this phase once, when the key is released. Acting on it alone gives one toggle per
// press, whereas the phase for a held key repeats.
constexpr int kCommandEnd = 2;
// The bound is inclusive: version 11999 still gets depth of field, 12000 does not.
constexpr int kFirstUnsupportedDepthOfFieldVersion = 12000;
// The copy of the frame the effects work on; the overlay resolves into it too.
const FBO::Params backBufferParams{true, false, false, GL_RGBA, GL_DEPTH_COMPONENT32F, 0};

// Compares pointers, so two effects of the same class count as different ones.
bool contains(const Korvid::EffectList& list, const std::shared_ptr<gfx::fx::Effect>& effect) {
    return std::find(list.begin(), list.end(), effect) != list.end();
}

// Lists a folder's regular files in directory order, skipping hidden ones: the file writer's
// temporary files start with a dot.
template <typename Visit> void forEachVisibleFile(const std::filesystem::path& folder, Visit&& visit) {
    // The folder must exist, since the iterator throws for a missing one.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && !util::Utf8FromPath(entry.path().filename()).starts_with('.')) {
            visit(entry);
        }
    }
}

void createFolder(const std::filesystem::path& folder) {
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
    }
}

// The effect chain writes into the render objects' colour copy and bindings; this puts them back
// whatever an effect raises, since the renderer keeps the colour copy across frames.
class ScopedRenderObjects {
public:
    // Copying the shared pointer keeps the renderer's colour copy alive while another buffer
    // stands in its place.
    explicit ScopedRenderObjects(gfx::RenderObjects& objects)
        : objects(objects), colorCopy(objects.colorCopy), readFramebuffer(objects.readFramebuffer),
          drawFramebuffer(objects.drawFramebuffer) {}
    ~ScopedRenderObjects() {
        objects.colorCopy = std::move(colorCopy);
        objects.readFramebuffer = readFramebuffer;
        objects.drawFramebuffer = drawFramebuffer;
    }
    // A copy would put the saved values back a second time, possibly over newer ones.
    ScopedRenderObjects(const ScopedRenderObjects&) = delete;
    ScopedRenderObjects& operator=(const ScopedRenderObjects&) = delete;

private:
    gfx::RenderObjects& objects;
    std::shared_ptr<FBO> colorCopy;
    GLint readFramebuffer;
    GLint drawFramebuffer;
};

void blitWholeFrame(GLuint from, GLuint to, int width, int height) {
    // Source and target rectangles are equal, so nothing is scaled, and OpenGL demands that when
    // one side is multisampled. GL_LINEAR is allowed only because the mask names colour alone. The
    // named call leaves the current frame-buffer bindings untouched.
    glBlitNamedFramebuffer(from, to, 0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
}

XPLMDataRef fieldOfViewRef() {
    // The look-up by name runs on the first call only, and its result is kept for the life of the
    // process, even when it is null.
    static XPLMDataRef fovRef = XPLMFindDataRef("sim/graphics/view/field_of_view_deg");
    return fovRef;
}

} // namespace

Korvid::Korvid(std::shared_ptr<Environment> environment) : environment(std::move(environment)) {
    // The parameter has the member's name and has just been moved from, so this body has to go
    // through this->environment.
    const auto& configPath = this->environment->getConfigFilePath();
    // Without a file the defaults set by Config's constructor stand, and a first run logs no
    // warning about a failed load.
    if (std::filesystem::exists(configPath)) {
        logger::log(Level::info, kKorvidLogCategory, "Loading config file from {}...", util::Utf8FromPath(configPath));
        settings.loadFromFile(configPath);
    }
    logger::log(Level::info, kKorvidLogCategory, "config values: {}", settings.json.dump(4));
    checkForUpdates();
    // For an environment of another class the cast gives null and the flag keeps its initial
    // value. This has to be settled before initEffects and initUI, which both decide by it what to
    // build.
    if (auto* xpEnvironment = dynamic_cast<XpEnvironment*>(this->environment.get());
        xpEnvironment != nullptr && xpEnvironment->xplaneVersion >= kFirstUnsupportedDepthOfFieldVersion) {
        depthOfFieldSupported = false;
    }
    XpSystemService::getInstance().createMenuItem(
        Strings::get(Strings::showHideOverlay),
        std::make_shared<XpSystemService::MenuCallback>([this] { toggleXpUiOverlay(); }));
    initXpMenu();
    initXpCommands();
    renderer = std::make_shared<gfx::Renderer>(this->environment, ui::Fonts::normal());
    // The depth copy is a blit of the whole window: taken only while an active effect reads it.
    renderer->setDepthCopyCondition([this] {
        return effectsActive && std::any_of(activeEffects.begin(), activeEffects.end(),
                                            [](const auto& effect) { return effect->readsDepth(); });
    });
    // This hook is registered once and stays, while updateWindowCallbackHooks makes the other
    // three anew as the flags change.
    debugUiHook = makeHook(&Korvid::onDebugUICallback);
    renderer->registerPhaseDebugUiCallback(debugUiHook);
    quadShader = std::make_shared<gfx::shader::QuadRender>();
    initEffects();
    // Needs the effects, because the last-used preset is applied to them at once. The UI doesn't
    // exist yet, so the preset functions skip their UI steps and initUI hands over the names
    // itself.
    initPresets(true);
    initUI();
    // Subscribes the frame hooks, which takes the renderer created above.
    setEffectsActive(true);
    loadAircraftPreset();
}

Korvid::~Korvid() {
    // Has to come first: savePreset describes the effects, and the list of them is emptied on the
    // next line.
    writeStateFiles();
    availableEffects.clear();
    debugUiHook.reset();
    preWindowHook.reset();
    postModern3DHook.reset();
    renderer.reset();
}

// Each write is guarded on its own, so a failed one never keeps the next from running and no
// exception leaves the destructor.
void Korvid::writeStateFiles() noexcept {
    const auto guarded = [](const char* what, const auto& write) {
        // The doubled braces survive fmt::format as a single pair, so "settings" gives "Failed
        // writing the settings: {}", and the guard fills in the exception's text.
        callback::guard(Level::error, kKorvidLogCategory, fmt::format("Failed writing the {}: {{}}", what), [&] {
            // A write can also fail without an exception, by returning false, and that case gets
            // its own message.
            if (!write()) {
                logger::log(Level::error, kKorvidLogCategory, "Failed writing the {}: the file was not written", what);
            }
        });
    };
    guarded("settings", [this] { return settings.saveToFile(environment->getConfigFilePath()); });
    // What is saved is the state of the effects at this moment, slider changes included, not the
    // preset that was last picked.
    guarded("last-used preset", [this] { return savePreset(environment->getPluginPath() / kLastPresetFile); });
    guarded("quick-preset table", [this] { return quickPresets.saveToFile(environment->getQuickPresetsPath()); });
}

gfx::FrameHook Korvid::makeHook(void (Korvid::*body)(const gfx::RenderParams&)) {
    // The member function is bound to a plain this, so the hook must not be called once the
    // controller is gone.
    return std::make_shared<gfx::FrameHookFunction>(
        [this, body](const gfx::RenderParams& params) { (this->*body)(params); });
}

void Korvid::initEffects() {
    // The new effects start with none active; a preset or a control has to switch them on. The old
    // effects lose their owners here, so pointers into them must be renewed, as reset does by
    // calling initUI.
    activeEffects.clear();
    curves = std::make_shared<gfx::fx::Curves>();
    liftGammaGain = std::make_shared<gfx::fx::LiftGammaGain>();
    colorTemp = std::make_shared<gfx::fx::ColorTemp>();
    saturation = std::make_shared<gfx::fx::Saturation>();
    sepia = std::make_shared<gfx::fx::Sepia>();
    vignette = std::make_shared<gfx::fx::Vignette>();
    filmGrain = std::make_shared<gfx::fx::FilmGrain>();
    lumaSharpen = std::make_shared<gfx::fx::LumaSharpen>();
    availableEffects = {curves, liftGammaGain, colorTemp, saturation, sepia, vignette, filmGrain, lumaSharpen};
    // When unsupported, depthOfFieldEffect stays null, so its users check either this flag or the
    // pointer.
    if (depthOfFieldSupported) {
        depthOfFieldEffect = std::make_shared<gfx::fx::CinematicDoF>(environment->getResourcesPath());
        availableEffects.push_back(depthOfFieldEffect);
    }
    for (const auto& effect : availableEffects) {
        effect->registerDebugControlsMenu();
    }
}

void Korvid::reset() {
    // The old effects must leave the debug menu while this list still holds them; initEffects then
    // registers their successors.
    for (const auto& effect : availableEffects) {
        effect->unregisterDebugControlsMenu();
    }
    initEffects();
    // The sliders point straight into the old effects' values. A new UI has to be bound before
    // loadPreset calls updateValues on it.
    if (ui) {
        initUI();
    }
    loadPreset(Preset(), "Default");
}

std::shared_ptr<gfx::fx::Effect> Korvid::findEffect(const std::string& name) const {
    // Names must match exactly and the first match wins; null means that no effect has the name.
    const auto found = std::find_if(availableEffects.begin(), availableEffects.end(),
                                    [&](const auto& effect) { return effect->getName() == name; });
    return found != availableEffects.end() ? *found : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Frame hooks

void Korvid::setEffectsActive(bool active) {
    // Repeating the current value does nothing, so the hooks aren't needlessly dropped and
    // registered again.
    if (active != effectsActive) {
        effectsActive = active;
        updateWindowCallbackHooks();
    }
}

void Korvid::setXpUiOverlayActive(bool active) {
    if (active != xpUiOverlayActive) {
        // The flag is set before the hooks are updated because updateWindowCallbackHooks reads it.
        xpUiOverlayActive = active;
        updateWindowCallbackHooks();
        if (!active && ui) {
            ui->onOverlayHidden();
        }
        // The window is null until preRenderEffects has managed to create it, so hiding the
        // overlay earlier has no keyboard to release.
        if (!active && overlayWindow) {
            overlayWindow->releaseKeyboard();
        }
    }
}

void Korvid::toggleXpUiOverlay() {
    setXpUiOverlayActive(!isXpUiOverlayActive());
}

void Korvid::updateWindowCallbackHooks() {
    // With effects on, the overlay hidden and the setting false, the post-3D and pre-window hooks
    // exist. Showing the overlay adds the post-window hook. With the setting true there is no
    // pre-window hook, and the post-window one carries both effects and overlay. With everything
    // off none of the three is left.
    const bool postWindow = settings.usePostWindowCallback;
    const auto follow = [this](gfx::FrameHook& hook, bool wanted, void (Korvid::*body)(const gfx::RenderParams&),
                               void (gfx::Renderer::*subscribe)(const gfx::FrameHook&)) {
        // Dropping the pointer is the only step taken to end a subscription. It happens even when
        // the hook is still wanted, so a hook is never registered twice.
        hook.reset();
        if (wanted) {
            hook = makeHook(body);
            ((*renderer).*subscribe)(hook);
        }
    };
    follow(postModern3DHook, effectsActive, &Korvid::onPostModern3DCallback,
           &gfx::Renderer::registerPhasePostModern3DCallback);
    follow(preWindowHook, effectsActive && !postWindow, &Korvid::onPreWindowCallback,
           &gfx::Renderer::registerPhasePreWindowCallback);
    follow(postWindowHook, xpUiOverlayActive || (effectsActive && postWindow), &Korvid::onPostWindowCallback,
           &gfx::Renderer::registerPhasePostWindowCallback);
}

void Korvid::onPostModern3DCallback(const gfx::RenderParams& params) {
    if (!effectsActive) {
        return;
    }
    for (const auto& effect : activeEffects) {
        effect->onModern3DCallback(params);
    }
}

void Korvid::onPreWindowCallback(const gfx::RenderParams& params) {
    // onPostWindowCallback tests the same setting the other way round, so the effects run in one
    // of the two phases and not in both.
    if (!settings.usePostWindowCallback) {
        preRenderEffects(params);
        renderEffects(params);
    }
}

void Korvid::onPostWindowCallback(const gfx::RenderParams& params) {
    if (settings.usePostWindowCallback) {
        preRenderEffects(params);
        renderEffects(params);
    }
    // Comes after the effects, so the overlay itself is not processed by them.
    renderXpUiOverlay(params);
}

bool Korvid::createOverlayWindow() {
    try {
        // Done from a frame and not in the constructor, because weak_from_this yields an empty
        // pointer until a shared pointer owns the controller.
        overlayWindow = std::make_shared<KorvidOverlay>(weak_from_this());
        return true;
    } catch (const std::exception& error) {
        // Tried again every frame; said once.
        if (!overlayRefusalLogged) {
            logger::log(Level::error, kKorvidLogCategory, "Couldn't create the overlay window: {}", error.what());
            overlayRefusalLogged = true;
        }
        // overlayWindow is still null, which is what makes preRenderEffects call again.
        return false;
    }
}

void Korvid::preRenderEffects(const gfx::RenderParams& params) {
    // On the first frame that gets a window, the first entry of the list is applied: "Aircraft"
    // when the current aircraft has a preset file, otherwise "Last". Later frames stop at the
    // first condition, so this cannot undo what the user picks afterwards.
    if (!overlayWindow && createOverlayWindow() && !presetNames.empty()) {
        loadPreset(presets[presetNames.front()], presetNames.front());
    }
    const int width = params.frameVariables->windowWidth;
    const int height = params.frameVariables->windowHeight;
    // The back buffer may not exist, or may have the old window's size, until this call, so it has
    // to precede the blit.
    FBO::SyncFboDimension(backBufferFbo, backBufferParams, width, height);
    blitWholeFrame(params.renderObjects->colorCopy->getId(), backBufferFbo->getId(), width, height);
    // Follows the blit so that the smaller levels come from this frame and not from the previous
    // one.
    backBufferFbo->regenerateMipmaps();
}

void Korvid::renderEffects(const gfx::RenderParams& params) {
    // With nothing to apply, the simulator's own image is left as it is and the full-window draw
    // is saved.
    if (!effectsActive || activeEffects.empty()) {
        return;
    }
    {
        gfx::RenderObjects& objects = *params.renderObjects;
        // The block ends before the screen draw on purpose: drawBackBufferToScreen takes its
        // target from drawFramebuffer, which has to be the simulator's again by then. Otherwise
        // the back buffer would be drawn into itself.
        ScopedRenderObjects restore(objects);
        objects.colorCopy = backBufferFbo;
        // With both bindings and the colour copy set to the back buffer, effects read and write
        // our copy, not the simulator's frame buffer.
        objects.readFramebuffer = static_cast<GLint>(backBufferFbo->getId());
        objects.drawFramebuffer = static_cast<GLint>(backBufferFbo->getId());
        effectChain.draw(params, activeEffects);
        // Drawn after the effects, so the picture lies over their result and is not altered by
        // them.
        renderScreenshotOverlay(params);
    }
    drawBackBufferToScreen(params);
}

// The back buffer into the simulator's frame buffer, over the whole window.
void Korvid::drawBackBufferToScreen(const gfx::RenderParams& params) {
    const int width = params.frameVariables->windowWidth;
    const int height = params.frameVariables->windowHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(params.renderObjects->drawFramebuffer));
    glViewport(0, 0, width, height);
    // Blending is off, so the back buffer replaces the image whatever its alpha values are. Depth
    // writing is off too, which leaves the simulator's depth values alone.
    XPLMSetGraphicsState(0, 1, 0, 0, 0, 1, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The shader must be in use before setUniform, since a plain OpenGL uniform call goes to the
    // current program.
    quadShader->use(&params);
    quadShader->setUniform("uTexture", backBufferFbo->getColorTextureId());
    glBindVertexArray(params.renderObjects->fullScreenQuadVao);
    // Six vertices are two triangles, which together cover the window.
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // Unbinding keeps later drawing from picking up our program or changing the shared vertex
    // array.
    glUseProgram(0);
    glBindVertexArray(0);
}

void Korvid::renderScreenshotOverlay(const gfx::RenderParams& params) {
    // Without a chosen picture there is nothing to lay over the image.
    if (!screenshotOverlayTexture) {
        return;
    }
    backBufferFbo->bind();
    // Blending is on here, unlike in drawBackBufferToScreen, so the picture is mixed with the
    // image beneath it. The program and vertex array stay bound, and the screen draw that follows
    // in renderEffects clears them.
    XPLMSetGraphicsState(0, 1, 0, 0, 1, 1, 0);
    quadShader->use(&params);
    quadShader->setUniform("uTexture", screenshotOverlayTexture->textureId);
    glBindVertexArray(params.renderObjects->fullScreenQuadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void Korvid::renderXpUiOverlay(const gfx::RenderParams& params) {
    static const FBO::Params uiFBOParams{true, false, false, GL_RGBA, 0, 4};
    // The post-window hook also exists for the effects alone, so being called doesn't mean that
    // the overlay is shown.
    if (!xpUiOverlayActive) {
        return;
    }
    const int width = params.frameVariables->windowWidth;
    const int height = params.frameVariables->windowHeight;
    FBO::SyncFboDimension(uiFbo, uiFBOParams, width, height);
    // Effects off with the overlay shown: nothing else has made or sized the back buffer yet.
    FBO::SyncFboDimension(backBufferFbo, backBufferParams, width, height);
    glEnable(GL_MULTISAMPLE);
    // The current image goes into the UI buffer first, because the final draw replaces the whole
    // window without blending. Leaving this out would lose the scene behind the overlay.
    blitWholeFrame(static_cast<GLuint>(params.renderObjects->drawFramebuffer), uiFbo->getId(), width, height);
    uiFbo->bind();
    // Commands are cleared, collected by ui->draw and flushed in that order, with uiFbo still
    // bound so that they land in it.
    params.api->clearUiCommands();
    ui->draw(params);
    params.api->flushUiCommands();
    // The screen draw takes its image from the back buffer, so the finished overlay has to pass
    // through it. Both buffers were given the window's size above, as a resolve needs.
    blitWholeFrame(uiFbo->getId(), backBufferFbo->getId(), width, height);
    drawBackBufferToScreen(params);
}

// ---------------------------------------------------------------------------------------------
// Presets

void Korvid::initPresets(bool applyLastUsed) {
    // Builds the list in a fixed order: "Aircraft" if there is a file for it, "Last", "Default",
    // then the built-in and the custom presets. A position in presetNames is the index that the UI
    // reports back, so the UI must get the new list after each rebuild.
    presets.clear();
    presetNames.clear();
    // Listing a missing folder would throw, and on a first run this one may not exist yet.
    createFolder(environment->getCustomPresetsPath());
    if (const auto aircraftPreset = getExistingCurrentAircraftPresetPath()) {
        Preset preset;
        preset.loadFromFile(*aircraftPreset);
        presets["Aircraft"] = std::move(preset);
        presetNames.push_back("Aircraft");
    }
    const auto lastPath = environment->getPluginPath() / kLastPresetFile;
    if (applyLastUsed) {
        applyLastUsedPreset(lastPath);
    } else {
        // A rebuild only refreshes the stored "Last" entry and leaves the effects now on screen as
        // they are.
        Preset preset;
        preset.loadFromFile(lastPath);
        presets["Last"] = std::move(preset);
    }
    presetNames.push_back("Last");
    presets["Default"] = Preset();
    presetNames.push_back("Default");
    const auto listFolder = [this](const std::filesystem::path& folder) {
        forEachVisibleFile(folder, [&](const std::filesystem::directory_entry& entry) {
            const std::string fileName = util::Utf8FromPath(entry.path().filename());
            if (!fileName.ends_with(kPresetExtension)) {
                return;
            }
            // The extension has two dots, so path::stem would cut too little. For "Warm.kvd.json",
            // 13 characters less 9 leave "Warm".
            const std::string name = fileName.substr(0, fileName.size() - std::string_view(kPresetExtension).size());
            // Such a file would otherwise replace the list's own entry in the map.
            if (isReservedPresetName(name)) {
                logUnlistedPresetFile(entry.path());
                return;
            }
            Preset preset;
            preset.loadFromFile(entry.path());
            presets[name] = std::move(preset);
            presetNames.push_back(name);
        });
    };
    listFolder(environment->getBuiltInPresetsPath());
    // Read after the built-in folder, so for a name found in both the custom file's preset is the
    // one kept in the map.
    listFolder(environment->getCustomPresetsPath());
    // Read once per controller: a later read would drop slot assignments not yet written.
    if (applyLastUsed && std::filesystem::exists(environment->getQuickPresetsPath())) {
        quickPresets.loadFromFile(environment->getQuickPresetsPath());
    }
    // Null during construction, when initUI passes the names later.
    if (ui) {
        ui->setPresetOptions(presetNames);
    }
}

// A last-used preset that cannot be read or applied is moved aside before the default look is
// applied, so disable's save of that look never replaces the user's only copy.
void Korvid::applyLastUsedPreset(const std::filesystem::path& lastPath) {
    logger::log(Level::info, kKorvidLogCategory, "Loading preset {}", util::Utf8FromPath(lastPath));
    // A reference into the map, so whatever is decided below is also what the "Last" entry offers
    // later.
    Preset& last = presets["Last"];
    const bool read = last.loadFromFile(lastPath);
    const bool applied = loadPreset(last, "Last");
    // On a first run there is no file: the read fails, the still default preset applies and
    // nothing needs moving. A file that is present but failed to read goes on to be moved aside,
    // even though the preset could be applied.
    if (applied && (read || !std::filesystem::is_regular_file(lastPath))) {
        return;
    }
    // Checked again because loading may already have moved the file away.
    if (std::filesystem::is_regular_file(lastPath)) {
        JsonObject::moveAside(lastPath, "refused");
    }
    last = Preset();
    loadPreset(last, "Default");
}

// Once per file and controller: the list is built again at every save and plane load.
void Korvid::logUnlistedPresetFile(const std::filesystem::path& file) {
    // insert reports true only for a path not seen before, so the set is both the test and the
    // record.
    if (unlistedPresetFilesLogged.insert(file).second) {
        logger::log(Level::warn, kKorvidLogCategory, "Preset file {} not listed: its name is the list's own entry",
                    util::Utf8FromPath(file));
    }
}

bool Korvid::loadPreset(const Preset& preset, const std::string& name) {
    // The optional lets the application be built inside the try block and used after it. Building
    // it is the step that may refuse the preset; the effects are changed only by apply, so a
    // refusal leaves the look, the name and the UI alone.
    std::optional<PresetApplication> application;
    try {
        application.emplace(preset.json, availableEffects);
    } catch (const std::exception& error) {
        logger::log(Level::error, "json", "Preset {} cannot be applied, nothing changed: {}", name, error.what());
        return false;
    }
    application->apply(availableEffects, activeEffects);
    currentPresetName = name;
    if (ui) {
        // The sliders show stored values, so they have to be told that the effects changed under
        // them.
        ui->updateValues();
    }
    return true;
}

std::optional<Preset> Korvid::loadPreset(const std::filesystem::path& path, const std::string& name) {
    logger::log(Level::info, kKorvidLogCategory, "Loading preset {}", util::Utf8FromPath(path));
    Preset preset;
    preset.loadFromFile(path);
    // The overload above does the work and has logged the reason when it refuses; nullopt passes
    // that on.
    if (!loadPreset(preset, name)) {
        return std::nullopt;
    }
    return preset;
}

bool Korvid::savePreset(const std::filesystem::path& path) {
    Preset preset;
    // The preset is made from the live effects, so the saved file may differ from the entry named
    // by currentPresetName.
    preset.json = PresetApplication::describe(availableEffects, activeEffects);
    createFolder(path.parent_path());
    const bool written = preset.saveToFile(path);
    if (written) {
        logger::log(Level::info, kKorvidLogCategory, "Preset saved to {}", util::Utf8FromPath(path));
    }
    return written;
}

void Korvid::setCurrentAircraft(const std::string& aircraftFileName) {
    // Drops folders and the last suffix only: "Glider.acf" becomes "Glider" and "My.Glider.acf"
    // becomes "My.Glider".
    currentAircraftName = util::Utf8FromPath(util::PathFromUtf8(aircraftFileName).filename().stem());
    logger::log(Level::info, kKorvidLogCategory, "Aircraft name set to {}", currentAircraftName);
    // With the effects off, only the name is remembered and no preset is loaded.
    if (effectsActive) {
        loadAircraftPreset();
    }
}

std::optional<std::filesystem::path> Korvid::getExistingCurrentAircraftPresetPath() const {
    const auto& folder = environment->getAircraftPresetsPath();
    // No aircraft yet and no preset folder both count as having no preset, which is no error.
    if (currentAircraftName.empty() || !std::filesystem::exists(folder)) {
        return std::nullopt;
    }
    return aircraft_presets::find(folder, currentAircraftName);
}

std::filesystem::path Korvid::getDefaultCurrentAircraftPresetPath() const {
    // Names the file to write without looking at the disk. It can differ from the file that
    // getExistingCurrentAircraftPresetPath finds, and onPresetSave compares the two.
    return environment->getAircraftPresetsPath() / aircraft_presets::savedFileName(currentAircraftName);
}

void Korvid::loadAircraftPreset() {
    if (currentAircraftName.empty() || !std::filesystem::exists(environment->getAircraftPresetsPath())) {
        return;
    }
    logger::log(Level::info, kKorvidLogCategory, "Trying to load preset for {}", currentAircraftName);
    const auto path = getExistingCurrentAircraftPresetPath();
    // A refused file leaves the list, its selection and its "Aircraft" entry as they were.
    if (!path || !loadPreset(*path, "Aircraft")) {
        return;
    }
    // False keeps the aircraft's look just applied; true would load the last-used preset over it.
    // The rebuild comes before the selection because the position of "Aircraft" is looked up in
    // the new list.
    initPresets(false);
    if (ui) {
        uiUpdateSelectedPreset("Aircraft");
    }
}

void Korvid::uiUpdateSelectedPreset(const std::string& name) {
    const auto found = std::find(presetNames.begin(), presetNames.end(), name);
    // A name that isn't listed leaves the selection where it is.
    if (found != presetNames.end()) {
        ui->setPresetSelection(static_cast<std::uint64_t>(found - presetNames.begin()));
    }
}

void Korvid::onQuickPreset(std::uint64_t slot) {
    const std::string name =
        quickPresetActive && activeQuickPresetSlot == slot ? "Default" : quickPresets.slotName(slot);
    // An empty slot is still the one fired last; a refused preset changes nothing at all.
    if (name.empty() || std::find(presetNames.begin(), presetNames.end(), name) == presetNames.end()) {
        activeQuickPresetSlot = slot;
        return;
    }
    // The name was just found in presetNames, which is filled together with the map, so the index
    // operator finds an entry here and doesn't add an empty one.
    if (!loadPreset(presets[name], name)) {
        return;
    }
    activeQuickPresetSlot = slot;
    if (ui) {
        uiUpdateSelectedPreset(name);
    }
    if (name != "Default") {
        quickPresetActive = true;
    }
}

void Korvid::onPresetSave(const std::string& name) {
    const bool isAircraft = isAircraftPresetName(name, currentAircraftName);
    const auto& folder = isAircraft ? environment->getAircraftPresetsPath() : environment->getCustomPresetsPath();
    // Checked before anything is created, so a refused name leaves no folder behind.
    const auto refusal = presetNameRefusal(name, currentAircraftName);
    if (refusal) {
        logger::log(Level::warn, kKorvidLogCategory, "Preset not saved under \"{}\": {}", escapedPresetName(name),
                    *refusal);
        return;
    }
    createFolder(folder);
    // The current aircraft's preset gets its file name from aircraft_presets. Any other name is
    // used as typed: "Warm" becomes "Warm.kvd.json" in the folder chosen above.
    const auto path = isCurrentAircraftPresetName(name, currentAircraftName)
                          ? getDefaultCurrentAircraftPresetPath()
                          : folder / util::PathFromUtf8(name + kPresetExtension);
    // The file must lie directly in the folder. A name such as "a/b" would have "a" as its parent
    // and is turned down.
    if (path.parent_path() != folder) {
        logger::log(Level::warn, kKorvidLogCategory, "Preset not saved under \"{}\": not inside {}",
                    escapedPresetName(name), util::Utf8FromPath(folder));
        return;
    }
    if (!savePreset(path)) {
        return;
    }
    // A file for another aircraft is kept for it and changes nothing now: rebuilding the list
    // would apply the selected entry from its file again.
    if (isAircraft && getExistingCurrentAircraftPresetPath() != path) {
        // When no file is found the optional is empty, which never equals a path, so that case
        // returns here as well.
        return;
    }
    initPresets(false);
    // The list has a single entry for the current aircraft, whatever name its file was saved
    // under.
    const std::string listName = isAircraft ? "Aircraft" : name;
    if (ui) {
        uiUpdateSelectedPreset(listName);
    }
    // Applies the entry as read back from disk, so the current look and its name match the saved
    // file.
    loadPreset(presets[listName], listName);
}

// ---------------------------------------------------------------------------------------------
// Wiring

void Korvid::initXpMenu() {
    auto& service = XpSystemService::getInstance();
    const std::string& advanced = Strings::get(Strings::advanced);
    const auto item = [&](Strings::Id id, void (Korvid::*open)()) {
        // The member pointer is captured by value, since the callback runs long after this
        // function has returned.
        service.createSubMenuItem(advanced, Strings::get(id),
                                  std::make_shared<XpSystemService::MenuCallback>([this, open] { (this->*open)(); }));
    };
    item(Strings::effectsControl, &Korvid::initEffectsControlWindow);
    item(Strings::quickPresets, &Korvid::initQuickPresetsConfigWindow);
    item(Strings::screenshotOverlay, &Korvid::initScreenshotOverlayControls);
}

void Korvid::initXpCommands() {
    auto& service = XpSystemService::getInstance();
    service.createCommand("Korvid/overlay", "Show/hide Korvid overlay",
                          std::make_shared<XpSystemService::CommandCallback>([this](int phase) {
                              if (phase == kCommandEnd) {
                                  toggleXpUiOverlay();
                              }
                              return 0;
                          }));
    for (std::uint64_t slot = 0; slot < QuickPresetsConfig::kSlotCount; ++slot) {
        // Slots count from 0 inside and from 1 for the user: slot 0 is the command
        // "Korvid/quick_preset/01". Two digits keep the names in numeric order when they are
        // sorted as text.
        service.createCommand(fmt::format("Korvid/quick_preset/{:02}", slot + 1),
                              fmt::format("Activate/deactivate quick preset, slot #{}", slot + 1),
                              std::make_shared<XpSystemService::CommandCallback>([this, slot](int phase) {
                                  if (phase == kCommandEnd) {
                                      onQuickPreset(slot);
                                  }
                                  return 0;
                              }));
    }
}

std::vector<UI::ShaderValControl> Korvid::makeSliderBindings() {
    struct Binding {
        const char* name;
        gfx::fx::Effect* effect;
        const char* target;
        bool isGlobalUniform;
    };
    // Each row links a slider's label to a value inside one effect. The target is looked up within
    // that effect, so several rows can share the name "uIntensity".
    std::vector<Binding> table{
        {"Contrast", curves.get(), "uContrast", true},    {"Lift", liftGammaGain.get(), "Lift", false},
        {"Gamma", liftGammaGain.get(), "Gamma", false},   {"Gain", liftGammaGain.get(), "Gain", false},
        {"Temperature", colorTemp.get(), "uTemp", true},  {"Saturation", saturation.get(), "uAdjustment", true},
        {"Sepia", sepia.get(), "uIntensity", true},       {"Film Grain", filmGrain.get(), "uIntensity", true},
        {"Vignette", vignette.get(), "uIntensity", true}, {"Sharpening", lumaSharpen.get(), "uStrength", true},
    };
    // Without support the effect pointer is null, and the loop below would go through it.
    if (depthOfFieldSupported) {
        table.insert(table.end(), {{"Focal Length", depthOfFieldEffect.get(), "uFocalLength", true},
                                   {"Lens Speed", depthOfFieldEffect.get(), "uFNumber", true},
                                   {"Near Blur", depthOfFieldEffect.get(), "uNearPlaneMaxBlur", true},
                                   {"Far Blur", depthOfFieldEffect.get(), "uFarPlaneMaxBlur", true}});
    }
    std::vector<UI::ShaderValControl> bindings;
    for (const auto& row : table) {
        if (row.isGlobalUniform) {
            // at() throws when an effect lacks the target, so a mistyped name stops the set-up.
            // The binding keeps addresses inside the effect, which makes it valid only as long as
            // that effect lives.
            auto& global = row.effect->getGlobalUniforms().at(row.target);
            bindings.push_back({row.name, &global, true, &global.value, &global.uiData});
        } else {
            auto& var = row.effect->getVars().at(row.target);
            bindings.push_back({row.name, &var, false, &var.value, &var.uiData});
        }
    }
    return bindings;
}

void Korvid::initUI() {
    // Binds the sliders to the present effects, so this has to run again whenever initEffects has
    // replaced them.
    ui = std::make_shared<UI>(depthOfFieldSupported, environment->getResourcesPath(), makeSliderBindings());
    ui->onHideOverlay = [this] { setXpUiOverlayActive(false); };
    if (depthOfFieldSupported) {
        ui->onDepthOfFieldToggle = [this](bool on) { onDepthOfFieldToggle(on); };
        ui->onFocusModeChange = [this](ui::DoFBar::FocusMode mode) { onFocusModeChange(mode); };
        ui->onFocusPointPick = [this] {
            // The effect is looked up when the point is picked, not now, so a reset in between
            // leads to the new effect.
            initiateScreenCoordSample([this](int x, int y) {
                if (depthOfFieldEffect) {
                    depthOfFieldEffect->setFocusDistSampleByWinCoord(x, y);
                }
            });
        };
    }
    ui->setPresetOptions(presetNames);
    ui->onPresetSelect = [this](std::uint64_t index) { return onPresetSelect(index); };
    ui->onEffectsOff = [this] { setEffectsActive(false); };
    ui->onEffectsOn = [this] { setEffectsActive(true); };
    ui->onPresetSave = [this](const std::string& name) { onPresetSave(name); };
    // Called for its side effect: the name is looked up now, and the callbacks below use the
    // stored result.
    fieldOfViewRef();
    ui->onFieldOfViewToggle = [this](bool on) { onFieldOfViewToggle(on); };
    ui->onFieldOfViewChange = [](float degrees) { XPLMSetDataf(fieldOfViewRef(), degrees); };
    ui->onUpdateStart = [this] { launchUpdater(); };
    // The overlay is switched on as well, since the update bar would otherwise stay unseen. The
    // hooks are registered in the process, so the renderer must already exist.
    if (hasUpdate) {
        setXpUiOverlayActive(true);
        ui->setUpdateBarVisibility(true);
    }
}

bool Korvid::onPresetSelect(std::uint64_t index) {
    // The UI's index must fit the current list; false reports that no preset was applied.
    if (index >= presetNames.size()) {
        return false;
    }
    const std::string name = presetNames[index];
    if (!loadPreset(presets[name], name)) {
        return false;
    }
    // A choice by hand ends the quick-preset state, so the next press of a slot loads that slot's
    // preset even if it was the last one used.
    quickPresetActive = false;
    return true;
}

void Korvid::onDepthOfFieldToggle(bool on) {
    const std::shared_ptr<gfx::fx::Effect> effect = depthOfFieldEffect;
    // Returns when the effect is already in the wanted state, so it can't enter the list twice.
    if (!effect || on == contains(activeEffects, effect)) {
        return;
    }
    if (on) {
        activeEffects.push_back(effect);
    } else {
        std::erase(activeEffects, effect);
    }
}

void Korvid::onFieldOfViewToggle(bool on) {
    if (!on) {
        XPLMSetDataf(fieldOfViewRef(), savedFieldOfView);
        return;
    }
    // The simulator's value is kept so that switching off can restore it, and it also becomes the
    // slider's starting point and default.
    savedFieldOfView = XPLMGetDataf(fieldOfViewRef());
    auto& slider = *ui->getFoVSlider()->slider;
    slider.value = savedFieldOfView;
    // Gives the slider's position as a fraction of its range: on a slider from 30 to 110, 70
    // degrees would give (70 - 30) / 80 = 0.5. The range must not be empty.
    slider.normalizedValue = (savedFieldOfView - slider.minValue) / (slider.maxValue - slider.minValue);
    // Setting the fields doesn't notify the slider's listener, so it is called by hand.
    if (slider.onValueChanged) {
        slider.onValueChanged(savedFieldOfView);
    }
    slider.defaultValue = savedFieldOfView;
}

void Korvid::onFocusModeChange(ui::DoFBar::FocusMode mode) {
    // initUI connects this handler only when depth of field is supported, so the effect exists
    // here.
    auto& global = depthOfFieldEffect->getGlobalUniforms().at("uAutoLensControl");
    global.value = mode == ui::DoFBar::FocusMode::automatic;
    global.push();
}

// ---------------------------------------------------------------------------------------------
// Update check and hand-over

// Whatever the check raises, out of memory included, means no update: enabling goes on.
void Korvid::checkForUpdates() {
    // Runs in the constructor ahead of initUI, which reads the result. The false argument is what
    // the guard returns when the check throws.
    hasUpdate =
        callback::guard(Level::error, kKorvidLogCategory, "The update check failed, no update offered: {}", false,
                        [this] { return isUpdateAvailable(environment->getUpdaterPath().parent_path()); });
}

void Korvid::launchUpdater() {
    const auto updater = environment->getUpdaterPath();
    // Saved before the hand-over, so the files are up to date when the updater starts and don't
    // depend on the destructor.
    writeStateFiles();
    handOverToUpdater(updater);
    if (XPLMCommandRef quit = XPLMFindCommand("sim/operation/quit")) {
        XPLMCommandBegin(quit);
    }
}

// ---------------------------------------------------------------------------------------------
// Control windows

void Korvid::initEffectsControlWindow() {
    // Passes a weak pointer, so an open window doesn't keep the controller alive.
    ui::showControlWindow(effectsControlWindow, weak_from_this());
}

void Korvid::initQuickPresetsConfigWindow() {
    ui::showControlWindow(quickPresetConfigWindow, weak_from_this());
}

void Korvid::initScreenshotOverlayControls() {
    ui::showControlWindow(screenshotOverlayControls, weak_from_this());
}

void Korvid::initControlPanelWindow() {
    ui::showControlWindow(testControlPanel, weak_from_this());
}

void Korvid::initiateScreenCoordSample(PointCallback callback) {
    // Stored in the controller and not in the pick, so a newer request replaces the one still
    // waiting.
    screenPointCallback = std::move(callback);
    std::weak_ptr<Korvid> controller = weak_from_this();
    // The pick converts its click to pixels once; the receiver reaches the newest callable.
    screenPointPick = std::make_unique<kwui::ScreenPointPick>([controller](int x, int y) {
        // A click after the controller is gone is ignored, and the locked pointer keeps the
        // controller alive during the call.
        if (auto owner = controller.lock(); owner && owner->screenPointCallback) {
            owner->screenPointCallback(x, y);
        }
    });
}

void Korvid::buildEffectsControlUI() {
    ui::buildEffectsControl(availableEffects, activeEffects);
}

void Korvid::buildQuickPresetConfigUI() {
    ui::buildQuickPresetConfig(quickPresets.json, presetNames);
}

void Korvid::buildScreenshotOverlayControls() {
    // The texture chosen here is the one renderScreenshotOverlay draws; while it is null no
    // picture is shown.
    ui::buildScreenshotOverlayControls(environment->getOverlaysPath(), screenshotOverlayTexture);
}

void Korvid::buildControlPanelUI() {
    ui::buildControlPanel(*this);
}

void Korvid::onDebugUICallback(const gfx::RenderParams& params) {
    // Its hook is registered in the constructor, so it doesn't depend on whether the effects or
    // the overlay are on.
    ui::buildDebugUi(*this, params);
}

} // namespace korvid
