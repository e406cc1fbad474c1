#pragma once

#include "updater/model/json/updater_config.h"
#include "updater/model/json/version_info.h"

#include <filesystem>

namespace korvid::release {

// A plug-in folder with both systems' binaries, as a simmer unpacks it into the plug-ins folder:
// its build (its "version.json") and the addresses its updater asks ("updater.json").
class ReleaseFolder {
public:
    // Reads and checks the folder; throws with the reason when it is not a whole release.
    explicit ReleaseFolder(std::filesystem::path folder);

    // Whose "updater.json" a folder takes: the one both trees hold alike (the product's), or one
    // system's, for test folders whose trees serve loopback ports of their own.
    enum class UpdaterSettings { same, linux, windows };

    // Lays out `into` from a Linux and a Windows plug-in folder of the same build: every file of
    // either, those both hold byte for byte the same. `into` is replaced whole, or left as it was.
    static ReleaseFolder layOut(const std::filesystem::path& linuxFolder, const std::filesystem::path& windowsFolder,
                                const std::filesystem::path& into, UpdaterSettings settings = UpdaterSettings::same);

    const std::filesystem::path& path() const { return folder; }
    const updater::VersionInfo& version() const { return installedVersion; }
    const updater::UpdaterConfig& addresses() const { return updaterSettings; }
    std::int32_t buildNumber() const { return *installedVersion.buildNumber; }

    static constexpr const char* kLinuxBinary = "lin_x64/Korvid.xpl";
    static constexpr const char* kWindowsBinary = "win_x64/Korvid.xpl";
    // Written by each tree for the libraries in its binaries (scripts/licenses.sh).
    static constexpr const char* kLicenceIndex = "licenses/index.txt";

private:
    std::filesystem::path folder;
    updater::VersionInfo installedVersion;
    updater::UpdaterConfig updaterSettings;
};

} // namespace korvid::release
