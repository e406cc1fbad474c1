#pragma once

#include "XPLM.h"
#include "simhost/CommandTable.h"
#include "simhost/DatarefStore.h"
#include "simhost/GlContext.h"
#include "simhost/GlStateAudit.h"
#include "simhost/GraphicsStateCache.h"
#include "simhost/MenuTree.h"
#include "simhost/Scene.h"
#include "simhost/Violations.h"
#include "simhost/WindowManager.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace simhost {

class GlContext;
class PluginLibrary;
class SimFramebuffer;

struct HostOptions {
    std::filesystem::path root; // empty: a temporary folder, removed at exit
    int width = 1280;
    int height = 800;
    int xpVersion = 11550;
    int xplmVersion = 400;
    int language = 0;
    std::string aircraft = "Cessna_172SP.acf";
    float uiScale = 1.0f; // pixels per boxel
    int desktopLeft = 0;  // the global desktop's lower left corner, in boxels
    int desktopBottom = 0;
    bool withGl = true;
    bool reverseZ = false;
    SceneKind scene = SceneKind::testCard;
    bool refuseWindows = false;  // XPLMCreateWindowEx answers null, as when the simulator cannot make one
    // Before each call into a loaded plug-in a non-default GL state is left; after it, every GL
    // state left changed and every state changed behind the graphics state cache is a fault.
    bool glStateChecks = true;
    GlVersion glVersion; // what the context offers; older ones test what a plug-in needs
};

// The stand-in simulator: everything the plug-in interface's functions act on. One per process,
// like the simulator; the exported interface functions route here.
class Host {
public:
    static Host& instance();

    // Builds the simulator root and, unless told otherwise, the GL context and the scene.
    void configure(const HostOptions& options);
    const HostOptions& options() const { return settings; }
    const std::filesystem::path& root() const { return rootPath; }

    // Plug-ins loaded from binaries, driven in the simulator's order.
    int loadPlugin(const std::filesystem::path& binary);
    bool startPlugins();
    bool enablePlugins();
    void disablePlugins();
    void stopPlugins();
    void sendMessage(int message, std::intptr_t param);

    // A plug-in linked into the test program itself: it gets an id and a file path, and
    // runAsPlugin makes its code run as if the simulator had called it.
    int registerTestPlugin(const std::string& name, const std::filesystem::path& binary);
    void runAsPlugin(int pluginId, const std::function<void()>& body);

    // One frame: the scene, the modern 3D phase, the window phase with the windows.
    void runFrame();
    void runFrames(int count);
    void resize(int width, int height);

    // Input, in the simulator's window coordinates (boxels). A press goes to the visible windows
    // under the pointer, topmost first, until one answers non-zero; that one gets the drags and
    // the release. A press no window takes is the simulator's, and so are its drags and release.
    enum class MouseButton { left, right };
    void mouse(XPLMMouseStatus status, int x, int y);
    void rightMouse(XPLMMouseStatus status, int x, int y);
    void button(MouseButton button, XPLMMouseStatus status, int x, int y);
    void click(int x, int y);
    void rightClick(int x, int y);
    // Wheel 0, offered like a press; returns the window that took it, or null for the simulator.
    XPLMWindowID wheel(int x, int y, int clicks);
    // Asks the topmost visible window under the pointer for its cursor.
    XPLMCursorStatus moveMouse(int x, int y);
    void key(char key, XPLMKeyFlags flags, char virtualKey);
    // The scenario line whose step runs, for the report's input records; 0 outside a scenario.
    void setScenarioLine(int line) { scenarioLine = line; }
    bool chooseMenu(const std::string& path);
    // The simulator's close box: hides the visible window with this title; false when none.
    bool closeWindow(const std::string& title);
    bool runCommand(const std::string& name);
    void runCommandPhase(CommandTable::Command* command, XPLMCommandPhase phase);
    void setAircraft(const std::string& file);

    bool screenshot(const std::filesystem::path& file) const;
    std::vector<std::uint8_t> readPixels() const; // RGBA8 of the simulator frame, bottom row first
    std::vector<float> readDepth() const;
    unsigned simFramebuffer() const;

    nlohmann::json report() const;
    const std::vector<std::string>& debugStrings() const { return debugLog; }

    // Parts the interface functions act on.
    DatarefStore datarefs;
    MenuTree menus;
    CommandTable commands;
    WindowManager windows;
    Violations violations;
    std::vector<std::string> drawnStrings;

    XPLMPluginID currentPlugin() const { return executing.load(std::memory_order_relaxed); }
    void addDebugString(const char* text);

    struct PluginRecord {
        int id = 0;
        std::filesystem::path binary;
        std::string name, signature, description;
        std::unique_ptr<PluginLibrary> library;
        bool started = false;
        bool enabled = false;
        int startResult = -1;
        int enableResult = -1;
    };
    PluginRecord* plugin(XPLMPluginID id);
    const PluginRecord* plugin(XPLMPluginID id) const;

    struct DrawCallback {
        XPLMDrawCallback_f callback = nullptr;
        XPLMDrawingPhase phase = 0;
        int before = 0;
        void* refcon = nullptr;
        XPLMPluginID owner = XPLM_PLUGIN_XPLANE;
        bool registered = true;
    };
    void registerDrawCallback(const DrawCallback& callback);
    bool unregisterDrawCallback(const DrawCallback& callback);
    // The callbacks registered now, in registration order.
    std::vector<DrawCallback> registeredDrawCallbacks() const;

    // A window needs a function for every callback; a record with a null one is a violation.
    bool acceptsWindowCallbacks(const XPLMCreateWindow_t& params);

    void setRefuseWindows(bool refuse) { settings.refuseWindows = refuse; }
    bool refusesWindows() const { return settings.refuseWindows; }
    void setGlStateChecks(bool on) { settings.glStateChecks = on; }

    // What a call into a plug-in is, for the GL state faults: "draw callback" with its phase, or
    // a window's callback with the window's title.
    struct PluginCall {
        const char* what;
        int phase = -1;
        int before = -1;
        const char* window = nullptr;
        bool drawsWindow = false;
        std::string describe() const;
    };

    // A call into a plug-in with the GL state checks around it (when they are on, the plug-in is
    // a loaded one, and no other call into a plug-in is under way).
    template <typename Body> auto callPlugin(XPLMPluginID id, const PluginCall& call, Body&& body) {
        struct Audit {
            Host& host;
            const PluginCall& call;
            bool active;
            ~Audit() {
                if (active) {
                    host.endGlStateAudit(call);
                }
            }
        } audit{*this, call, beginGlStateAudit(id, call)};
        return asPlugin(id, std::forward<Body>(body));
    }

    // The GL state faults so far, one line each, in the order first seen.
    const std::vector<std::string>& glStateFaults() const { return glFaults; }
    GraphicsStateCache graphicsState;

    // Runs a callback as its owning plug-in would be run; the simulator's id is restored after.
    template <typename Body> auto asPlugin(XPLMPluginID id, Body&& body) {
        struct Scope {
            std::atomic<XPLMPluginID>& slot;
            XPLMPluginID previous;
            ~Scope() { slot.store(previous, std::memory_order_relaxed); }
        } scope{executing, executing.exchange(id, std::memory_order_relaxed)};
        return body();
    }

    int screenWidthBoxels() const;
    int screenHeightBoxels() const;
    // What XPLMGetScreenBoundsGlobal answers: the frame buffer, from the desktop's origin.
    DesktopBounds desktopBounds() const;

    // Ends the GL work sent so far, unloads the plug-ins, then ends the context. Done before the
    // process's exit handlers run: they take the driver's own statics while its threads may still
    // be compiling the last frame's programs.
    void shutDown();

    ~Host();

private:
    Host();
    void release();
    void defineDatarefs();
    void publishWindowSize();
    void publishPhase(XPLMDrawingPhase phase);
    void dispatch(XPLMDrawingPhase phase, int before);
    void drawWindows();
    nlohmann::json describeDrawCallbacks() const;
    void resetGlState();
    void bindSimFramebuffer() const;
    bool beginGlStateAudit(XPLMPluginID id, const PluginCall& call);
    void endGlStateAudit(const PluginCall& call);
    void recordGlFault(const PluginCall& call, const std::string& fault);
    int sendButton(const WindowManager::WindowPtr& window, MouseButton button, XPLMMouseStatus status, int x, int y);
    WindowManager::WindowPtr offerPress(MouseButton button, int x, int y);
    void recordButton(MouseButton button, XPLMMouseStatus status, int x, int y,
                      const WindowManager::WindowPtr& taker);

    HostOptions settings;
    std::filesystem::path rootPath;
    bool temporaryRoot = false;
    std::unique_ptr<GlContext> gl;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<SimFramebuffer> framebuffer;
    std::unique_ptr<GlStateAudit> glAudit;
    GlStateAudit::Snapshot stateLeft{};
    bool auditing = false;
    std::vector<std::string> glFaults;
    std::vector<std::unique_ptr<PluginRecord>> plugins;
    std::vector<std::shared_ptr<DrawCallback>> drawCallbacks;
    std::vector<std::string> debugLog;
    // Kept from frame to frame: drawing the windows allocates nothing.
    std::vector<WindowManager::WindowPtr> windowsToDraw;
    nlohmann::json mouseEvents = nlohmann::json::array();
    nlohmann::json unclaimedKeys = nlohmann::json::array();
    int scenarioLine = 0;
    std::atomic<XPLMPluginID> executing{XPLM_PLUGIN_XPLANE};
    long frameCount = 0;
    int dispatchDepth = 0;
    int nextPluginId = 1;
};

} // namespace simhost
