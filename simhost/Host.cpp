/*
 * Plays the simulator for plug-ins: it loads them, calls their entry points, drives frames and
 * input, and gathers what happened for report(). configure() comes first, as it prepares the root
 * folder, the GL objects and the datarefs that later steps read; then plug-ins are loaded, started
 * and enabled. Calls into them go through callPlugin() with the owner's id and a PluginCall that
 * words the call in fault messages. runFrame() runs draw callbacks and window drawing around the
 * scene, and input is routed to windows.
 */
#include "simhost/Host.h"

#include "simhost/GlContext.h"
#include "simhost/PathText.h"
#include "simhost/PluginLibrary.h"
#include "simhost/PngWriter.h"
#include "simhost/Scene.h"
#include "simhost/SimFramebuffer.h"
#include "simhost/SimRoot.h"

#include <GL/glew.h>

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace simhost {

namespace {

// Simulated time comes from the frame count and not from a clock: at frame 120 the running time is
// 2 seconds.
constexpr float kSecondsPerFrame = 1.0f / 60.0f;
constexpr float kDefaultFieldOfView = 60.0f;
constexpr std::size_t kIdentityBufferSize = 256;

constexpr std::array<float, 16> kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A folder of its own: create_directory answers true only to the one that made it.
fs::path makeTemporaryRoot() {
    constexpr int kAttempts = 100;
    std::random_device random;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("simhost-root-" + std::to_string(random()));
        // A folder that already has this name answers false and another number is tried; other
        // errors, such as a missing permission, throw at once.
        if (fs::create_directory(candidate)) {
            return candidate;
        }
    }
    throw std::runtime_error("cannot make a temporary simulator root");
}

} // namespace

// Made on the first call; its destructor runs among the exit handlers.
Host& Host::instance() {
    static Host host;
    return host;
}

Host::Host() = default;

// A host still there at exit is released without waiting for the driver: among the exit
// handlers, zink's glFinish waits for good on threads whose state is gone.
Host::~Host() {
    release();
}

// The orderly end, for use while the driver still works: it waits for outstanding GL work and then
// releases. The release() in the destructor later finds everything empty and has nothing left to
// do.
void Host::shutDown() {
    if (gl) {
        glFinish();
    }
    release();
}

void Host::release() {
    // The plug-ins release their GL objects while the context is there.
    plugins.clear();
    // The audit deletes GL objects in its destructor, so the context has to be the last of these
    // to go.
    glAudit.reset();
    scene.reset();
    framebuffer.reset();
    gl.reset();
    if (temporaryRoot) {
        // The error_code form does not throw on a failed removal, which matters because the
        // destructor comes through here. Only a root from makeTemporaryRoot() is removed; a folder
        // named in the options is left alone.
        std::error_code ignored;
        fs::remove_all(rootPath, ignored);
        temporaryRoot = false;
    }
}

// Can be called again: the root, the context, the scene and the audit are kept once made, while
// the settings, the framebuffer and the datarefs are renewed.
void Host::configure(const HostOptions& options) {
    settings = options;
    if (rootPath.empty()) {
        // An empty root option asks for a temporary folder, and this flag later tells release() to
        // delete it.
        temporaryRoot = options.root.empty();
        rootPath = (temporaryRoot ? makeTemporaryRoot() : fs::absolute(options.root)).make_preferred();
    }
    SimRoot::prepare(rootPath);
    if (options.withGl && !gl) {
        gl = GlContext::create(options.glVersion);
        scene = std::make_unique<Scene>(options.scene);
    }
    if (gl) {
        // Rebuilt on each call, since the size or the depth direction may differ from the last
        // one.
        framebuffer = std::make_unique<SimFramebuffer>(options.width, options.height, options.reverseZ);
    }
    // The audit's constructor makes GL objects, so it can only follow the context.
    if (gl && options.glStateChecks && !glAudit) {
        glAudit = std::make_unique<GlStateAudit>(graphicsState);
    }
    // Comes last because the datarefs publish the new settings and the name of the new
    // framebuffer.
    defineDatarefs();
}

// Pixels divided by the UI scale, with the fraction cut off: 1920 pixels at a scale of 1.5 are
// 1280 boxels.
int Host::screenWidthBoxels() const {
    return static_cast<int>(settings.width / settings.uiScale);
}

int Host::screenHeightBoxels() const {
    return static_cast<int>(settings.height / settings.uiScale);
}

// The order is left, top, right, bottom, with y growing upward. A desktop origin of (100, 50) and
// a screen of 1280 by 720 boxels give {100, 770, 1380, 50}.
DesktopBounds Host::desktopBounds() const {
    return {settings.desktopLeft, settings.desktopBottom + screenHeightBoxels(),
            settings.desktopLeft + screenWidthBoxels(), settings.desktopBottom};
}

// Publishes what follows directly from the window size, for both configure() and resize(). The
// datarefs are in pixels, while the desktop handed to the window manager is in boxels. Without GL
// the framebuffer name is published as 0.
void Host::publishWindowSize() {
    datarefs.defineInt("sim/graphics/view/window_width", settings.width);
    datarefs.defineInt("sim/graphics/view/window_height", settings.height);
    const std::array<int, 4> viewport = {0, 0, settings.width, settings.height};
    datarefs.defineInts("sim/graphics/view/viewport", viewport);
    datarefs.defineInt("sim/graphics/view/current_gl_fbo", framebuffer ? static_cast<int>(framebuffer->name()) : 0);
    windows.setDesktop(desktopBounds());
}

void Host::defineDatarefs() {
    publishWindowSize();
    datarefs.defineInt("sim/graphics/view/is_reverse_float_z", settings.reverseZ ? 1 : 0);
    datarefs.defineInt("sim/graphics/view/is_reverse_y", 0);
    datarefs.defineInt("sim/graphics/view/using_modern_driver", 1);
    datarefs.defineInt("sim/graphics/view/world_render_type", 0);
    datarefs.defineInt("sim/graphics/view/plane_render_type", 0);
    datarefs.defineInt("sim/graphics/settings/HDR_on", 0);
    datarefs.defineInt("sim/operation/prefs/misc/language", settings.language);
    datarefs.defineInt("sim/graphics/VR/enabled", 0);
    datarefs.defineInt("sim/graphics/settings/non_proportional_vertical_FOV", 0);
    // Defined by the first configure() only, so a later one keeps the values they have by then.
    // publishPhase() at the end reads the field of view, so it has to exist before that.
    if (datarefs.find("sim/graphics/view/field_of_view_deg") == nullptr) {
        datarefs.defineFloat("sim/graphics/view/field_of_view_deg", kDefaultFieldOfView);
        datarefs.defineFloat("sim/graphics/view/vertical_field_of_view_deg", 0.0f);
        datarefs.defineFloat("sim/time/total_running_time_sec", 0.0f);
    }
    datarefs.defineFloats("sim/graphics/view/world_matrix", Scene::worldMatrix());
    // The identities only give these datarefs their 16 values; publishPhase() below replaces them
    // straight away.
    datarefs.defineFloats("sim/graphics/view/projection_matrix", kIdentity);
    datarefs.defineFloats("sim/graphics/view/projection_matrix_3d", kIdentity);
    datarefs.defineFloats("sim/graphics/view/modelview_matrix", kIdentity);
    publishPhase(xplm_Phase_Modern3D);
}

Host::PluginRecord* Host::plugin(XPLMPluginID id) {
    // Reuses the const search. Casting const away is allowed because this overload is only called
    // on a Host that is not const.
    return const_cast<PluginRecord*>(std::as_const(*this).plugin(id));
}

// Null for an id that no record has.
const Host::PluginRecord* Host::plugin(XPLMPluginID id) const {
    auto it = std::find_if(plugins.begin(), plugins.end(), [id](const auto& record) { return record->id == id; });
    return it == plugins.end() ? nullptr : it->get();
}

// Loads the library from the path installPlugin() returns, not from the one given, and leaves
// starting it to startPlugins(). The record joins the list last, so an exception while installing
// or loading leaves no half-made plug-in, only a skipped id.
int Host::loadPlugin(const fs::path& binary) {
    auto record = std::make_unique<PluginRecord>();
    record->id = nextPluginId++;
    record->binary = SimRoot::installPlugin(rootPath, binary);
    record->library = std::make_unique<PluginLibrary>(record->binary);
    plugins.push_back(std::move(record));
    return plugins.back()->id;
}

// Makes a record without a library: it has an id and a name, but starting, enabling, messages and
// the GL state audit pass it by.
int Host::registerTestPlugin(const std::string& name, const fs::path& binary) {
    auto record = std::make_unique<PluginRecord>();
    record->id = nextPluginId++;
    record->name = name;
    record->binary = binary;
    plugins.push_back(std::move(record));
    return plugins.back()->id;
}

void Host::runAsPlugin(int pluginId, const std::function<void()>& body) {
    asPlugin(pluginId, body);
}

// Tries each loaded plug-in that is not started yet and goes on after a refusal, so that one
// failure does not hold back the others. A plug-in that refused is asked again on the next call.
// With nothing left to start, the answer is true.
bool Host::startPlugins() {
    bool allStarted = true;
    for (auto& record : plugins) {
        if (!record->library || record->started) {
            continue;
        }
        // Zeroed, so a plug-in that writes nothing yields empty strings instead of stray bytes.
        // Each text has room for 255 characters and the terminator.
        char name[kIdentityBufferSize] = {};
        char signature[kIdentityBufferSize] = {};
        char description[kIdentityBufferSize] = {};
        record->startResult = callPlugin(record->id, {"XPluginStart"},
                                         [&] { return record->library->start(name, signature, description); });
        record->name = name;
        record->signature = signature;
        record->description = description;
        // Only an answer of 1 counts as started; enabling and stopping go by this flag.
        record->started = record->startResult == 1;
        allStarted = allStarted && record->started;
    }
    return allStarted;
}

// Works like startPlugins(), but also passes over plug-ins that are not started. Those do not turn
// the answer to false.
bool Host::enablePlugins() {
    bool allEnabled = true;
    for (auto& record : plugins) {
        if (!record->library || !record->started || record->enabled) {
            continue;
        }
        record->enableResult = callPlugin(record->id, {"XPluginEnable"}, [&] { return record->library->enable(); });
        record->enabled = record->enableResult == 1;
        allEnabled = allEnabled && record->enabled;
    }
    return allEnabled;
}

void Host::disablePlugins() {
    for (auto& record : plugins) {
        if (record->library && record->enabled) {
            callPlugin(record->id, {"XPluginDisable"}, [&] { record->library->disable(); });
            record->enabled = false;
        }
    }
}

// Disables the whole list before the first XPluginStop, so that no plug-in is stopped while still
// enabled. The records and their libraries stay, and startPlugins() can start them again.
void Host::stopPlugins() {
    disablePlugins();
    for (auto& record : plugins) {
        if (record->library && record->started) {
            callPlugin(record->id, {"XPluginStop"}, [&] { record->library->stop(); });
            record->started = false;
        }
    }
}

// Reaches enabled plug-ins only, with the simulator as the sender. The number travels inside the
// pointer argument, so a receiver has to cast it back and not follow it.
void Host::sendMessage(int message, std::intptr_t param) {
    for (auto& record : plugins) {
        if (record->library && record->enabled) {
            callPlugin(record->id, {"XPluginReceiveMessage"}, [&] {
                record->library->receiveMessage(XPLM_PLUGIN_XPLANE, message, reinterpret_cast<void*>(param));
            });
        }
    }
}

void Host::registerDrawCallback(const DrawCallback& callback) {
    drawCallbacks.push_back(std::make_shared<DrawCallback>(callback));
}

// Matches on function, phase, before flag and refcon, and removes one registration per call: a
// callback registered twice has to be unregistered twice.
bool Host::unregisterDrawCallback(const DrawCallback& callback) {
    auto it = std::find_if(drawCallbacks.begin(), drawCallbacks.end(), [&](const auto& entry) {
        return entry->registered && entry->callback == callback.callback && entry->phase == callback.phase &&
               entry->before == callback.before && entry->refcon == callback.refcon;
    });
    if (it == drawCallbacks.end()) {
        return false;
    }
    (*it)->registered = false;
    // dispatch() walks the list by index, so erasing an entry now would move the next one into a
    // place already passed and skip it. The cleared flag is enough until the outermost dispatch
    // erases the entry.
    if (dispatchDepth == 0) {
        drawCallbacks.erase(it);
    }
    return true;
}

// Leaves out entries that were unregistered during a running dispatch and still wait to be erased.
std::vector<Host::DrawCallback> Host::registeredDrawCallbacks() const {
    std::vector<DrawCallback> list;
    for (const auto& entry : drawCallbacks) {
        if (entry->registered) {
            list.push_back(*entry);
        }
    }
    return list;
}

// Sets the matrices and the time that plug-ins read in the given phase. The field of view dataref
// must exist, and the window height must not be 0 because the aspect ratio divides by it.
void Host::publishPhase(XPLMDrawingPhase phase) {
    float fov = datarefs.getFloat("sim/graphics/view/field_of_view_deg");
    float aspect = static_cast<float>(settings.width) / static_cast<float>(settings.height);
    const auto projection3d = Scene::projectionMatrix(fov, aspect, settings.reverseZ);
    datarefs.setFloats("sim/graphics/view/projection_matrix_3d", projection3d);
    bool modern3d = phase == xplm_Phase_Modern3D;
    const auto windowProjection =
        Scene::windowProjection(static_cast<float>(screenWidthBoxels()), static_cast<float>(screenHeightBoxels()));
    // In the 3D phase both projection datarefs hold the perspective matrix. In the window phase
    // this one maps boxels, while projection_matrix_3d keeps the perspective.
    datarefs.setFloats("sim/graphics/view/projection_matrix", modern3d ? projection3d : windowProjection);
    const auto world = Scene::worldMatrix();
    const DesktopBounds desktop = desktopBounds();
    const auto windowModelview =
        Scene::windowModelview(static_cast<float>(desktop.left), static_cast<float>(desktop.bottom));
    datarefs.setFloats("sim/graphics/view/modelview_matrix", modern3d ? world : windowModelview);
    datarefs.setInt("sim/graphics/view/plane_render_type", modern3d ? 2 : 0);
    // frameCount rises only at the end of runFrame(), so both phases of a frame publish the same
    // time.
    datarefs.setFloat("sim/time/total_running_time_sec", static_cast<float>(frameCount) * kSecondsPerFrame);
}

// Brings GL back to the simulator's own state, since plug-ins and leavePlausibleState() both move
// it. It needs the framebuffer, so only frames with GL come here. The fixed-function part goes
// through force() with everything off except depth writing.
void Host::resetGlState() {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer->name());
    glViewport(0, 0, settings.width, settings.height);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glEnable(GL_MULTISAMPLE);
    glDepthFunc(GL_LESS);
    // The simulator's own drawing sets what it caches itself, so its record stays true.
    graphicsState.force({0, 0, 0, 0, 0, 0, 1});
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
    // Only unit 0 is cleared, and through the cache, which skips the bind if 0 is already recorded
    // there.
    graphicsState.bindTexture(0, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Repeated before each drawing call, since the plug-in called before may have left another
// framebuffer bound.
void Host::bindSimFramebuffer() const {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer->name());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer->name());
}

void Host::dispatch(XPLMDrawingPhase phase, int before) {
    // By index up to the size at entry: a callback may register others (they run from the next
    // dispatch) or unregister itself (its entry goes once the dispatch is over).
    ++dispatchDepth;
    const std::size_t count = drawCallbacks.size();
    for (std::size_t i = 0; i < count; ++i) {
        // A copy, so that the call keeps its function and refcon whatever the callback does to the
        // list. The flag is read when the entry's turn comes, so one that an earlier callback
        // unregistered in this same dispatch is skipped.
        DrawCallback entry = *drawCallbacks[i];
        if (!entry.registered || entry.phase != phase || entry.before != before) {
            continue;
        }
        bindSimFramebuffer();
        callPlugin(entry.owner, {"draw callback", phase, before},
                   [&] { return entry.callback(phase, before, entry.refcon); });
    }
    // Only the outermost dispatch erases; a nested one would move entries under the loop still
    // running outside it.
    if (--dispatchDepth == 0) {
        std::erase_if(drawCallbacks, [](const auto& entry) { return !entry->registered; });
    }
}

// A phase of -1 and a null window mean that the part does not apply. Phase 7 with the before flag
// reads "draw callback (phase 7, before)", and a click on a window titled Map reads "window click
// "Map"".
std::string Host::PluginCall::describe() const {
    std::string text = what;
    if (phase >= 0) {
        text += fmt::format(" (phase {}, {})", phase, before != 0 ? "before" : "after");
    }
    if (window != nullptr) {
        text += fmt::format(" \"{}\"", window);
    }
    return text;
}

// True means that stateLeft holds a snapshot for endGlStateAudit() to compare with. The auditing
// flag keeps a call nested inside an audited one from taking its own snapshot, which would
// overwrite the outer one. Ids without a record and test plug-ins without a library are not
// audited.
bool Host::beginGlStateAudit(XPLMPluginID id, const PluginCall& call) {
    const PluginRecord* record = plugin(id);
    if (!glAudit || !settings.glStateChecks || auditing || record == nullptr || !record->library) {
        return false;
    }
    auditing = true;
    // The state has to be set before it is read, or these changes would count against the plug-in.
    glAudit->leavePlausibleState(settings.width, settings.height, call.drawsWindow);
    stateLeft = GlStateAudit::read();
    return true;
}

// Compares GL with stateLeft for the values a call has to leave alone, then asks the cache about
// the states that may change only through it.
void Host::endGlStateAudit(const PluginCall& call) {
    auditing = false;
    for (const auto& difference : GlStateAudit::differences(stateLeft, GlStateAudit::read())) {
        recordGlFault(call, "left " + difference);
    }
    const auto changedBehind = graphicsState.changedBehind();
    for (const auto& changed : changedBehind) {
        recordGlFault(call, "changed " + changed);
    }
    // Blamed once: the next call is checked against what GL holds now.
    if (!changedBehind.empty()) {
        graphicsState.believeWhatGlHolds();
    }
}

// Each fault once: the same one comes back every frame.
void Host::recordGlFault(const PluginCall& call, const std::string& fault) {
    // The text includes the values, so a call that leaves two different viewports gives two
    // faults, while an exact repeat is dropped.
    std::string line = call.describe() + " " + fault;
    if (std::find(glFaults.begin(), glFaults.end(), line) == glFaults.end()) {
        glFaults.push_back(std::move(line));
    }
}

void Host::drawWindows() {
    // The window phase draws in boxels, with the matrices the window datarefs publish.
    const auto& projection = datarefs.find("sim/graphics/view/projection_matrix")->floats;
    // These matrices come from publishPhase(xplm_Phase_Window), so that has to run before the
    // windows are drawn.
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(datarefs.find("sim/graphics/view/modelview_matrix")->floats.data());
    // The list is filled before the first callback, so a plug-in that opens or closes windows
    // while drawing does not disturb the loop.
    windows.drawingOrder(windowsToDraw);
    for (const auto& window : windowsToDraw) {
        // Checked when each window's turn comes, because an earlier callback may have hidden or
        // destroyed it.
        if (!window->visible || window->destroyed || window->params.drawWindowFunc == nullptr) {
            continue;
        }
        bindSimFramebuffer();
        // The final true makes leavePlausibleState() keep the viewport of the whole window.
        callPlugin(window->owner, {"window draw", -1, -1, window->title.c_str(), true},
                   [&] { window->params.drawWindowFunc(window.get(), window->params.refcon); });
    }
    windowsToDraw.clear();
}

// Runs the callbacks before the 3D scene, the scene, the callbacks after it, and then the window
// phase with its own callbacks around the windows. Without GL only the counter moves and no draw
// callback is called.
void Host::runFrame() {
    if (!gl) {
        ++frameCount;
        return;
    }
    resetGlState();
    publishPhase(xplm_Phase_Modern3D);
    dispatch(xplm_Phase_Modern3D, 1);
    // The callbacks above may have left GL changed, and the scene must not inherit that.
    resetGlState();
    scene->draw(settings.width, settings.height, datarefs.getFloat("sim/graphics/view/field_of_view_deg"),
                settings.reverseZ);
    dispatch(xplm_Phase_Modern3D, 0);

    resetGlState();
    // Switches the matrix datarefs from 3D to boxels; both the window callbacks and drawWindows()
    // depend on it.
    publishPhase(xplm_Phase_Window);
    dispatch(xplm_Phase_Window, 1);
    drawWindows();
    dispatch(xplm_Phase_Window, 0);
    glFinish();
    ++frameCount;
}

void Host::runFrames(int count) {
    for (int i = 0; i < count; ++i) {
        runFrame();
    }
}

// The new framebuffer is made before publishWindowSize(), which publishes its name. What was drawn
// before is gone, and the matrix datarefs follow when the next frame publishes its phases.
void Host::resize(int width, int height) {
    settings.width = width;
    settings.height = height;
    if (gl) {
        framebuffer = std::make_unique<SimFramebuffer>(width, height, settings.reverseZ);
    }
    publishWindowSize();
}

// Answers 0, meaning not taken, for a missing or destroyed window and for one without a handler
// for this button, so button() can pass it a null window.
int Host::sendButton(const WindowManager::WindowPtr& window, MouseButton button, XPLMMouseStatus status, int x, int y) {
    if (!window || window->destroyed) {
        return 0;
    }
    auto callback =
        button == MouseButton::left ? window->params.handleMouseClickFunc : window->params.handleRightClickFunc;
    if (callback == nullptr) {
        return 0;
    }
    const PluginCall call{button == MouseButton::left ? "window click" : "window right click", -1, -1,
                          window->title.c_str()};
    return callPlugin(window->owner, call, [&] { return callback(window.get(), x, y, status, window->params.refcon); });
}

// Offers the press to the windows under the point, in the order windowsAt() gives, until one
// answers something other than 0. Null means that none took it.
WindowManager::WindowPtr Host::offerPress(MouseButton button, int x, int y) {
    for (const auto& window : windows.windowsAt(x, y)) {
        if (sendButton(window, button, xplm_MouseDown, x, y) != 0) {
            return window;
        }
    }
    return nullptr;
}

void Host::recordButton(MouseButton button, XPLMMouseStatus status, int x, int y,
                        const WindowManager::WindowPtr& taker) {
    // The lookup with at() throws for a status outside these three, so no event is recorded under
    // an unknown name.
    static const std::map<XPLMMouseStatus, std::string> statusNames = {
        {xplm_MouseDown, "down"}, {xplm_MouseDrag, "drag"}, {xplm_MouseUp, "up"}};
    mouseEvents.push_back({{"step", scenarioLine},
                           {"button", button == MouseButton::left ? "left" : "right"},
                           {"status", statusNames.at(status)},
                           {"x", x},
                           {"y", y},
                           {"takenBy", taker ? "window" : "simulator"},
                           {"window", taker ? taker->id : 0},
                           {"title", taker ? taker->title : std::string()},
                           {"owner", taker ? taker->owner : XPLM_PLUGIN_XPLANE}});
}

// A press decides which window owns the button until the release. Drags and the release go to that
// window even when the pointer has left it, and to no window if none took the press.
void Host::button(MouseButton button, XPLMMouseStatus status, int x, int y) {
    // Each button has its own capture, so the left and the right button can be held by different
    // windows at once.
    auto& captured = button == MouseButton::left ? windows.capturedByMouse : windows.capturedByRightMouse;
    WindowManager::WindowPtr taker;
    if (status == xplm_MouseDown) {
        taker = offerPress(button, x, y);
        // A window that went away while it answered cannot hold the press.
        captured = taker && !taker->destroyed ? taker : nullptr;
    } else {
        // Copied before the capture is dropped, so that the window still receives the release.
        taker = captured;
        if (status == xplm_MouseUp) {
            captured.reset();
        }
        sendButton(taker, button, status, x, y);
    }
    // Events that no window took are recorded too, with the simulator as the taker.
    recordButton(button, status, x, y, taker);
}

void Host::mouse(XPLMMouseStatus status, int x, int y) {
    button(MouseButton::left, status, x, y);
}

void Host::rightMouse(XPLMMouseStatus status, int x, int y) {
    button(MouseButton::right, status, x, y);
}

void Host::click(int x, int y) {
    mouse(xplm_MouseDown, x, y);
    mouse(xplm_MouseUp, x, y);
}

void Host::rightClick(int x, int y) {
    rightMouse(xplm_MouseDown, x, y);
    rightMouse(xplm_MouseUp, x, y);
}

// Passes over windows without a wheel handler and goes on past those that answer 0, so the scroll
// can reach a window further down the list. Returns the one that took it, or null.
XPLMWindowID Host::wheel(int x, int y, int clicks) {
    for (const auto& window : windows.windowsAt(x, y)) {
        auto callback = window->params.handleMouseWheelFunc;
        if (window->destroyed || callback == nullptr) {
            continue;
        }
        const PluginCall call{"window wheel", -1, -1, window->title.c_str()};
        if (callPlugin(window->owner, call,
                       [&] { return callback(window.get(), x, y, 0, clicks, window->params.refcon); }) != 0) {
            return window.get();
        }
    }
    return nullptr;
}

// Asks only the window that windowAt() gives. Unlike wheel(), it does not go on to another one;
// without a handler the default cursor is the answer.
XPLMCursorStatus Host::moveMouse(int x, int y) {
    auto window = windows.windowAt(x, y);
    if (!window || window->params.handleCursorFunc == nullptr) {
        return xplm_CursorDefault;
    }
    return callPlugin(window->owner, {"window cursor", -1, -1, window->title.c_str()},
                      [&] { return window->params.handleCursorFunc(window.get(), x, y, window->params.refcon); });
}

// A key goes to the window with keyboard focus alone. If there is none, or it has no key handler,
// the key is kept for the report.
void Host::key(char key, XPLMKeyFlags flags, char virtualKey) {
    auto* window = windows.get(windows.focus());
    if (window == nullptr || window->params.handleKeyFunc == nullptr) {
        // The casts keep codes above 127 positive where char is signed: -28 is reported as 228.
        unclaimedKeys.push_back({{"step", scenarioLine},
                                 {"key", static_cast<unsigned char>(key)},
                                 {"flags", flags},
                                 {"virtualKey", static_cast<unsigned char>(virtualKey)}});
        return;
    }
    // The closing 0 tells the handler that this is a key and not the loss of focus.
    callPlugin(window->owner, {"window key", -1, -1, window->title.c_str()},
               [&] { window->params.handleKeyFunc(window, key, flags, virtualKey, window->params.refcon, 0); });
}

// True means that the path names a menu item, even if its menu has no handler to call.
bool Host::chooseMenu(const std::string& path) {
    auto choice = menus.find(path);
    if (choice.menu == nullptr) {
        return false;
    }
    if (choice.menu->handler != nullptr) {
        callPlugin(choice.menu->owner, {"menu handler", -1, -1, path.c_str()},
                   [&] { choice.menu->handler(choice.menu->menuRef, choice.itemRef); });
    }
    return true;
}

// Hides the first visible window with this title in drawing order. The window is not destroyed,
// and its plug-in is not called.
bool Host::closeWindow(const std::string& title) {
    for (const auto& window : windows.drawingOrder()) {
        if (window->visible && window->title == title) {
            window->visible = false;
            return true;
        }
    }
    return false;
}

void Host::runCommandPhase(CommandTable::Command* command, XPLMCommandPhase phase) {
    // commands.run() is given this adapter so that handlers are called as their owner; it passes
    // the handler's answer back.
    auto invoke = [this](const CommandTable::Handler& handler, CommandTable::Command& target,
                         XPLMCommandPhase current) {
        return callPlugin(handler.owner, {"command handler", -1, -1, target.name.c_str()},
                          [&] { return handler.callback(&target, current, handler.refcon); });
    };
    commands.run(command, phase, invoke);
}

// A press and release in one go: begin and end are run, with no continue phase between them. False
// means that no command has this name.
bool Host::runCommand(const std::string& name) {
    auto* command = commands.find(name);
    if (command == nullptr) {
        return false;
    }
    runCommandPhase(command, xplm_CommandBegin);
    runCommandPhase(command, xplm_CommandEnd);
    return true;
}

// The setting changes before the message goes out, so the new file is in place while plug-ins
// handle it.
void Host::setAircraft(const std::string& file) {
    settings.aircraft = file;
    sendMessage(XPLM_MSG_PLANE_LOADED, XPLM_USER_AIRCRAFT);
}

void Host::addDebugString(const char* text) {
    // A null text is kept as an empty entry.
    debugLog.emplace_back(text != nullptr ? text : "");
}

// Lets a window through only when no callback is missing. Otherwise it records one violation that
// names all the missing ones together, and refuses.
bool Host::acceptsWindowCallbacks(const XPLMCreateWindow_t& params) {
    const auto missing = WindowManager::missingCallbacks(params, params.structSize);
    if (missing.empty()) {
        return true;
    }
    std::string names;
    for (const auto& name : missing) {
        // The separator goes in front of each name but the first, which gives "a, b" without a
        // trailing comma.
        names += (names.empty() ? "" : ", ") + name;
    }
    const XPLMPluginID owner = currentPlugin();
    const auto* record = plugin(owner);
    // If the calling plug-in has no record, the brackets after its number stay empty.
    violations.record(
        scenarioLine, owner, "XPLMCreateWindowEx",
        "plug-in " + std::to_string(owner) + " (" +
            (record != nullptr ? utf8FromPath(record->binary.filename()) : std::string()) + ") gave no function for " +
            names + "; every callback needs one (one that answers the default where the plug-in has no use for it)");
    return false;
}

unsigned Host::simFramebuffer() const {
    return framebuffer ? framebuffer->name() : 0;
}

// Empty when there is no framebuffer, as in a run without GL.
std::vector<std::uint8_t> Host::readPixels() const {
    return framebuffer ? framebuffer->readColor() : std::vector<std::uint8_t>{};
}

std::vector<float> Host::readDepth() const {
    return framebuffer ? framebuffer->readDepth() : std::vector<float>{};
}

// False without a framebuffer; otherwise the writer's own answer. The writer takes rows from the
// bottom up, the order in which GL reads them back.
bool Host::screenshot(const fs::path& file) const {
    if (!framebuffer) {
        return false;
    }
    return WriteBottomUpPng(file, framebuffer->width(), framebuffer->height(), framebuffer->readColor());
}

// Lists only callbacks that are still registered; an owner without a record gets an empty file
// name.
nlohmann::json Host::describeDrawCallbacks() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& entry : registeredDrawCallbacks()) {
        const auto* owner = plugin(entry.owner);
        list.push_back({{"phase", entry.phase},
                        {"before", entry.before != 0},
                        {"owner", entry.owner},
                        {"ownerFile", owner != nullptr ? utf8FromPath(owner->binary.filename()) : std::string()}});
    }
    return list;
}

// Reads the logs without clearing them, so it can be called at any point and covers what has been
// gathered so far. Plug-ins that were never started appear too, with the results their records
// hold.
nlohmann::json Host::report() const {
    nlohmann::json pluginList = nlohmann::json::array();
    for (const auto& record : plugins) {
        pluginList.push_back({{"id", record->id},
                              {"file", utf8FromPath(record->binary)},
                              {"name", record->name},
                              {"signature", record->signature},
                              {"description", record->description},
                              {"startResult", record->startResult},
                              {"enableResult", record->enableResult}});
    }
    return {{"root", utf8FromPath(rootPath)},
            {"frames", frameCount},
            {"plugins", pluginList},
            {"menus", menus.describe()},
            {"commands", commands.describe()},
            {"windows", windows.describe()},
            {"drawCallbacks", describeDrawCallbacks()},
            {"debugStrings", debugLog},
            {"drawnStrings", drawnStrings},
            {"mouseEvents", mouseEvents},
            {"unclaimedKeys", unclaimedKeys},
            {"datarefWrites", datarefs.pluginWrites()},
            {"simulatorCommands", commands.simulatorActions()},
            {"glStateFaults", glFaults},
            {"violations", violations.describe()}};
}

} // namespace simhost
