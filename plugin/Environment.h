#pragma once

#include <filesystem>

// Where the plug-in's files are. No virtual destructor: the one environment is owned through a
// shared pointer of its concrete class.
class Environment {
public:
    virtual const std::filesystem::path& getPluginPath() = 0;
    virtual const std::filesystem::path& getXPlaneRootPath() = 0;
    virtual const std::filesystem::path& getXPlanePrefsPath() = 0;
    virtual const std::filesystem::path& getResourcesPath() = 0;

protected:
    ~Environment() = default;
};

namespace korvid {

class Environment : public ::Environment {
public:
    virtual const std::filesystem::path& getBuiltInPresetsPath() = 0;
    virtual const std::filesystem::path& getCustomPresetsPath() = 0;
    virtual const std::filesystem::path& getQuickPresetsPath() = 0;
    virtual const std::filesystem::path& getAircraftPresetsPath() = 0;
    virtual const std::filesystem::path& getUpdaterPath() = 0;
    virtual const std::filesystem::path& getOverlaysPath() = 0;
    virtual const std::filesystem::path& getConfigFilePath() = 0;

protected:
    ~Environment() = default;
};

} // namespace korvid
