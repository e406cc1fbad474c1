/*
 * Declares the environment whose paths come from the X-Plane SDK, with one private slot per path
 * as its cache. The getters are not const because they fill the slots, and the references they
 * return point into this object and must not outlive it. Filling takes no lock, so first calls
 * must not overlap on different threads.
 */
#pragma once

#include "plugin/Environment.h"

#include <filesystem>
#include <functional>

namespace korvid {

// The environment as the simulator reports it. Each path is computed on first use and kept.
class XpEnvironment : public Environment {
public:
    const std::filesystem::path& getPluginPath() override;
    const std::filesystem::path& getXPlaneRootPath() override;
    const std::filesystem::path& getXPlanePrefsPath() override;
    const std::filesystem::path& getResourcesPath() override;
    const std::filesystem::path& getBuiltInPresetsPath() override;
    const std::filesystem::path& getCustomPresetsPath() override;
    const std::filesystem::path& getQuickPresetsPath() override;
    const std::filesystem::path& getAircraftPresetsPath() override;
    const std::filesystem::path& getUpdaterPath() override;
    const std::filesystem::path& getOverlaysPath() override;
    const std::filesystem::path& getConfigFilePath() override;

    // The path getters neither read nor set these three.
    int xplaneVersion = 0;
    int xplmVersion = 0;
    int hostId = 0;

private:
    using Compute = std::function<std::filesystem::path()>;
    // Touches only the slot it is given, so each getter has to pass its own member.
    static const std::filesystem::path& cached(std::filesystem::path& slot, const Compute& compute);

    std::filesystem::path pluginPath;
    std::filesystem::path rootPath;
    std::filesystem::path prefsPath;
    std::filesystem::path resourcesPath;
    std::filesystem::path builtInPresetsPath;
    std::filesystem::path customPresetsPath;
    std::filesystem::path quickPresetsPath;
    std::filesystem::path aircraftPresetsPath;
    std::filesystem::path updaterPath;
    std::filesystem::path overlaysPath;
    std::filesystem::path configFilePath;
};

} // namespace korvid
