#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace updater::test {

// A fresh folder under the system's temporary folder, removed with the object.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device seed;
        folder = std::filesystem::temp_directory_path() / ("korvid-updater-test-" + std::to_string(seed()) + std::to_string(seed()));
        std::filesystem::create_directories(folder);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }

private:
    std::filesystem::path folder;
};

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A simulator's plug-ins folder holding the plug-in folder "Korvid" with its updater, laid out as
// the plug-in ships: plugins/Korvid/updater/linux is where the program starts.
class PluginTree {
public:
    PluginTree() { std::filesystem::create_directories(workingDirectory()); }

    std::filesystem::path pluginsFolder() const { return folder.path() / "plugins"; }
    std::filesystem::path pluginFolder() const { return pluginsFolder() / "Korvid"; }
    std::filesystem::path rootPath() const { return workingDirectory() / ".."; }
    std::filesystem::path updaterFolder() const { return pluginFolder() / "updater"; }
    std::filesystem::path workingDirectory() const { return updaterFolder() / "linux"; }
    std::filesystem::path binary() const { return pluginFolder() / "lin_x64" / "Korvid.xpl"; }

    void writeVersion(const std::string& version, int buildNumber) const {
        writeFile(pluginFolder() / "version.json",
                  "{\"version\": \"" + version + "\", \"major\": 1, \"minor\": 0, \"revision\": 0, \"buildNumber\": " +
                      std::to_string(buildNumber) + "}");
    }
    void writeSettings(const std::string& versionsLink) const {
        writeFile(workingDirectory() / "updater.json", "{\"versionsInfoLink\": \"" + versionsLink + "\"}");
    }

private:
    TemporaryFolder folder;
};

} // namespace updater::test
