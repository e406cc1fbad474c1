/*
 * Works out the plug-in's folders and files from two answers of the X-Plane SDK: where the
 * plug-in's binary lies and where the simulator is installed. The other getters append fixed
 * relative parts to one of these, so a first call may fill several slots in a chain, from the
 * custom presets through the preferences to the root.
 */
#include "plugin/XpEnvironment.h"

#include "foundation/Utilities.h"

#include "XPLM.h"

namespace fs = std::filesystem;

namespace korvid {

namespace {

constexpr std::size_t kPathBufferSize = 1024;

#ifdef _WIN32
constexpr const char* kUpdaterProgram = "updater/windows/korvid_updater.exe";
#else
constexpr const char* kUpdaterProgram = "updater/linux/korvid_updater";
#endif

fs::path pluginBinaryFolder() {
    char path[kPathBufferSize] = {};
    XPLMGetPluginInfo(XPLMGetMyID(), nullptr, path, nullptr, nullptr);
    // Cuts the file name off in place, so the buffer then holds only the folder.
    XPLMExtractFileAndPath(path);
    return util::PathFromUtf8(path);
}

} // namespace

const fs::path& XpEnvironment::cached(fs::path& slot, const Compute& compute) {
    // An empty path means not computed yet, so a computation that gives an empty path is run again
    // on the next call.
    if (slot.empty()) {
        slot = compute();
    }
    return slot;
}

const fs::path& XpEnvironment::getPluginPath() {
    // Goes one level up from the binary's folder: a binary in "korvid/64" gives "korvid".
    return cached(pluginPath, [] { return pluginBinaryFolder().parent_path(); });
}

const fs::path& XpEnvironment::getXPlaneRootPath() {
    return cached(rootPath, [] {
        char path[kPathBufferSize] = {};
        XPLMGetSystemPath(path);
        return util::PathFromUtf8(path);
    });
}

const fs::path& XpEnvironment::getXPlanePrefsPath() {
    return cached(prefsPath, [this] { return getXPlaneRootPath() / "Output/preferences"; });
}

const fs::path& XpEnvironment::getResourcesPath() {
    return cached(resourcesPath, [this] { return getPluginPath() / "resources"; });
}

const fs::path& XpEnvironment::getBuiltInPresetsPath() {
    return cached(builtInPresetsPath, [this] { return getPluginPath() / "presets"; });
}

const fs::path& XpEnvironment::getCustomPresetsPath() {
    return cached(customPresetsPath, [this] { return getXPlanePrefsPath() / "Korvid/presets"; });
}

const fs::path& XpEnvironment::getQuickPresetsPath() {
    return cached(quickPresetsPath, [this] { return getXPlanePrefsPath() / "Korvid/quick_presets.json"; });
}

const fs::path& XpEnvironment::getAircraftPresetsPath() {
    return cached(aircraftPresetsPath, [this] { return getXPlanePrefsPath() / "Korvid/presets/aircrafts"; });
}

const fs::path& XpEnvironment::getUpdaterPath() {
    // On Windows make_preferred turns the forward slashes into backslashes; on Linux it changes
    // nothing.
    return cached(updaterPath, [this] { return (getPluginPath() / kUpdaterProgram).make_preferred(); });
}

const fs::path& XpEnvironment::getOverlaysPath() {
    return cached(overlaysPath, [this] { return getXPlanePrefsPath() / "Korvid/overlays"; });
}

const fs::path& XpEnvironment::getConfigFilePath() {
    return cached(configFilePath, [this] { return getXPlanePrefsPath() / "Korvid/config.json"; });
}

} // namespace korvid
