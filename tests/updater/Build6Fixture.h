#pragma once

#include "EngineFixture.h"

#include <fmt/format.h>

#include <string>
#include <vector>

namespace updater::test {

// Build 5 installed as it ships, and build 6 published with the package under test.
class Build6Fixture : public EngineFixture {
protected:
    static constexpr const char* newBinary = "new binary, build 6";

    explicit Build6Fixture(const std::string& pluginFolderName = "Korvid") : EngineFixture(pluginFolderName) {
        writeFile(tree.pluginFolder() / "presets" / "default.kvd.json", "old preset");
        writeFile(tree.pluginFolder() / "readme.txt", "old read-me");
    }

    // As the publisher ships it: the version file first.
    static ZipBuilder build6() {
        return std::move(ZipBuilder()
                             .file("Korvid/version.json", versionJson(6))
                             .file("Korvid/presets/default.kvd.json", "new preset"));
    }

    void publishBuild6(const std::string& archive) {
        server.reply("/Korvid/package.zip", Reply{200, "application/zip", archive});
        publish({package(5, "1.0.5", md5Hex(installedBinary)),
                 package(6, "1.0.6", md5Hex(newBinary), server.url("/Korvid/package.zip"), md5Hex(archive))});
    }

    // The whole plug-in folder but the attempt's log, the download, which a failure keeps, and the
    // updaters' lock.
    std::string pluginTree() const {
        return describeTree(tree.pluginFolder(), {logFile(), tree.workingDirectory() / "update.zip", lockFile()});
    }

    std::string logText() const { return readFile(logFile()); }

    int severeLines() const {
        const std::string log = logText();
        int count = 0;
        for (auto at = log.find("SEVERE"); at != std::string::npos; at = log.find("SEVERE", at + 1)) {
            ++count;
        }
        return count;
    }

    int installedBuild() const {
        return nlohmann::json::parse(readFile(tree.pluginFolder() / "version.json")).at("buildNumber").get<int>();
    }

    // Staging folders and temporary files, told by their look rather than by the updater's rule.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.pluginFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".part") || name.starts_with(".update-staging-")) {
                found.push_back(entry.path().lexically_relative(tree.pluginFolder()).string());
            }
        }
        return found;
    }
};

} // namespace updater::test
