// The five entry points through which the simulator drives the plug-in.
#include "XPLM.h"
#include "foundation/CallbackGuard.h"
#include "foundation/CrashHandler.h"
#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "gfx/ScopedSimulatorGlState.h"
#include "plugin/GlLoader.h"
#include "plugin/Korvid.h"
#include "plugin/Language.h"
#include "plugin/Version.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

using logger::Level;

namespace {

constexpr const char* kPluginLogCategory = "plugin";
constexpr const char* kName = "Korvid";
constexpr const char* kSignature = "quillonworks.plugin.korvid";
constexpr const char* kDescription = "Take great screenshots!";

// Made in XPluginStart and released in XPluginStop, so it serves several enable and disable
// rounds. The controller below lives for just one such round.
std::shared_ptr<korvid::XpEnvironment> env;
std::shared_ptr<korvid::Korvid> controller;
// Looked up while still null and then kept, so a later enable reuses the handle and reads only the
// value.
XPLMDataRef langRef = nullptr;
// XPLMGetNthAircraftModel is given no buffer sizes, so this must cover the longest name and path
// it can write.
constexpr std::size_t kAircraftNameBuffer = 512;

// Logs before the teardown, since the message needs a working logger.
void onCrash() {
    logger::log(Level::critical, kPluginLogCategory, "Crash detected, cleaning up...");
    logger::teardown();
}

// Logging the plug-in's folder relative to the simulator's working directory would make the
// log pruning delete whatever lies there.
const std::filesystem::path& absolutePluginPath() {
    const auto& path = env->getPluginPath();
    if (path.empty() || path.is_relative()) {
        throw std::runtime_error("the simulator gave no absolute plug-in path: \"" + util::Utf8FromPath(path) + "\"");
    }
    return path;
}

// strcpy checks no length: the three constants must stay shorter than the 256-character buffers
// the simulator supplies.
void writeIdentity(char* outName, char* outSignature, char* outDescription) {
    std::strcpy(outName, kName);
    std::strcpy(outSignature, kSignature);
    std::strcpy(outDescription, kDescription);
}

// The order matters: the environment supplies the path, the path places the log folder, and the
// later steps log. A GL loading failure returns false, while a bad path throws.
bool start(char* outName, char* outSignature, char* outDescription) {
    env = std::make_shared<korvid::XpEnvironment>();
    const auto& pluginPath = absolutePluginPath();
    logger::init(pluginPath / "logs");
    XPLMGetVersions(&env->xplaneVersion, &env->xplmVersion, &env->hostId);
    logger::log(Level::info, kPluginLogCategory, "Korvid v{}", version::string);
    writeIdentity(outName, outSignature, outDescription);
    crash_handler::register_crash_handler(pluginPath / "dumps", onCrash);
    // Makes later SDK calls use native paths, which on macOS means Unix paths instead of
    // colon-separated ones.
    XPLMEnableFeature("XPLM_USE_NATIVE_PATHS", 1);
    if (!korvid::LoadGlEntryPoints()) {
        logger::log(Level::critical, kPluginLogCategory, "Failed to initialize GLAD");
        return false;
    }
    gfx::ScopedSimulatorGlState::keepAcrossCallbacks();
    XpSystemService::getInstance().init();
    return true;
}

// A failed start leaves nothing behind that could outlive the plug-in.
void undoStart() noexcept {
    callback::guard(Level::error, kPluginLogCategory, "Exception while undoing XPluginStart: {}", [] {
        crash_handler::unregister_crash_handler();
        logger::teardown();
    });
}

// Also runs after a failed enable, when the controller may still be empty; reset() on an empty
// pointer does nothing. Otherwise it destroys the controller before the system service is told of
// the disable.
void disable() {
    logger::log(Level::info, kPluginLogCategory, "Disabling plugin...");
    controller.reset();
    XpSystemService::getInstance().onPluginDisabled();
    logger::log(Level::info, kPluginLogCategory, "Disabled");
}

} // namespace

extern "C" {

KORVID_PLUGIN_EXPORT int XPluginStart(char* outName, char* outSignature, char* outDescription) {
    // Declared outside the guard because the guard turns an exception into false and its text
    // would be lost. The inner catch copies the text and rethrows, so the guard still reports it.
    std::string failure;
    const bool started =
        callback::guard(Level::critical, kPluginLogCategory, "Exception caught on XPluginStart: {}", false, [&] {
            try {
                return start(outName, outSignature, outDescription);
            } catch (const std::exception& error) {
                failure = error.what();
                throw;
            }
        });
    if (started) {
        return 1;
    }
    // The logger may be what failed, so the simulator's log hears of it too.
    if (!failure.empty()) {
        // Written only when an exception left a text. A GL loading failure leaves the string empty
        // and shows in the plug-in's own log alone.
        XPLMDebugString(("Exception caught on XPluginStart: " + failure + "\n").c_str());
    }
    // After a 0 from XPluginStart the simulator unloads the plug-in without calling XPluginStop,
    // so the clean-up has to happen here.
    undoStart();
    return 0;
}

KORVID_PLUGIN_EXPORT int XPluginEnable(void) {
    const bool enabled =
        callback::guard(Level::critical, kPluginLogCategory, "Exception caught on XPluginEnable: {}", false, [] {
            XpSystemService::getInstance().onPluginEnabled(kName);
            logger::log(Level::info, kPluginLogCategory, "Detecting current language");
            if (langRef == nullptr) {
                langRef = XPLMFindDataRef("sim/operation/prefs/misc/language");
            }
            // Read on each enable and before the controller is built, because the UI texts depend
            // on it. A value such as 12 is stored as it is, but its name is logged as empty.
            korvid::currentLanguage = XPLMGetDatai(langRef);
            logger::log(Level::info, kPluginLogCategory, "Language set to {}",
                        korvid::LanguageName(korvid::currentLanguage));
            // Must be created through a shared_ptr, or shared_from_this() would have no owner to
            // share.
            controller = std::make_shared<korvid::Korvid>(env);
            logger::log(Level::info, kPluginLogCategory, "Renderer plugin enabled");
            return true;
        });
    if (enabled) {
        return 1;
    }
    // Nothing registered may be left pointing at a half-made plug-in.
    callback::guard(Level::critical, kPluginLogCategory, "Exception caught on XPluginDisable: {}", disable);
    return 0;
}

KORVID_PLUGIN_EXPORT void XPluginReceiveMessage(XPLMPluginID inFrom, int inMessage, void* inParam) {
    // Only the user's aircraft (parameter 0) being loaded concerns the plug-in.
    if (inMessage != XPLM_MSG_PLANE_LOADED || inParam != nullptr || !controller) {
        // The controller is empty before an enable and after a disable, so a load reported then is
        // dropped.
        return;
    }
    callback::guard(Level::error, kPluginLogCategory, "Exception caught on XPluginReceiveMessage: {}", [] {
        std::string fileName(kAircraftNameBuffer, '\0');
        std::string path(kAircraftNameBuffer, '\0');
        XPLMGetNthAircraftModel(0, fileName.data(), path.data());
        // c_str() ends the text at the first NUL. Passing the string itself would hand over all
        // 512 characters, padding included.
        controller->setCurrentAircraft(fileName.c_str());
    });
}

KORVID_PLUGIN_EXPORT void XPluginDisable(void) {
    callback::guard(Level::critical, kPluginLogCategory, "Exception caught on XPluginDisable: {}", disable);
}

KORVID_PLUGIN_EXPORT void XPluginStop(void) {
    // Guarded apart from the logger's teardown below, so an exception from the system service does
    // not keep that teardown from running.
    callback::guard(Level::error, kPluginLogCategory, "Exception caught on XPluginStop: {}", [] {
        logger::log(Level::info, kPluginLogCategory, "Stopping plugin...");
        XpSystemService::getInstance().teardown();
        logger::log(Level::info, kPluginLogCategory, "Stopped");
    });
    const bool stopped =
        callback::guard(Level::error, kPluginLogCategory, "Exception caught on XPluginStop: {}", false, [] {
            logger::teardown();
            crash_handler::unregister_crash_handler();
            return true;
        });
    if (!stopped) {
        // Goes to the simulator's log because the plug-in's logger may already be down at this
        // point.
        XPLMDebugString("Korvid caught an exception on XPluginStop\n");
        return;
    }
    env.reset();
}

} // extern "C"
