#pragma once

#include "updater/files/utf8_path.h"
#include "updater/package/md5.h"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace updater::test {

// A fresh folder under the system's temporary folder, removed with the object. On Windows its
// name has a blank, an accent and a CJK letter, so every path the updater makes is tried in UTF-16.
class TemporaryFolder {
public:
#ifdef _WIN32
    static constexpr const char* nameTail = " \xc3\xa9 \xe6\x9d\xb1";
#else
    static constexpr const char* nameTail = "";
#endif

    TemporaryFolder() {
        std::random_device seed;
        folder = std::filesystem::temp_directory_path() /
                 pathFromUtf8("korvid-updater-test-" + std::to_string(seed()) + std::to_string(seed()) + nameTail);
        std::filesystem::create_directories(folder);
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const {
        return folder;
    }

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

// Every name under the folder with its type, permissions and content digest (or link target),
// sorted, leaving out the given paths: what "the tree is unchanged" compares.
inline std::string describeTree(const std::filesystem::path& folder,
                                const std::set<std::filesystem::path>& leftOut = {}) {
    std::set<std::filesystem::path> skipped;
    for (const auto& path : leftOut) {
        skipped.insert(path.lexically_normal());
    }
    std::set<std::string> lines;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (skipped.contains(entry.path().lexically_normal())) {
            continue;
        }
        const auto status = entry.symlink_status();
        std::string what;
        if (std::filesystem::is_symlink(status)) {
            what = "link to " + std::filesystem::read_symlink(entry.path()).string();
        } else if (std::filesystem::is_directory(status)) {
            what = "folder";
        } else {
            what = "file " + updater::md5HexOfFile(entry.path());
        }
        lines.insert(fmt::format("{} {:o} {}", entry.path().lexically_relative(folder).string(),
                                 static_cast<unsigned>(status.permissions()), what));
    }
    std::string text;
    for (const auto& line : lines) {
        text += line + "\n";
    }
    return text;
}

// The folders of this system's updater and plug-in binary in the plug-in folder, and the key of
// its binary's digest in a package record.
#ifdef _WIN32
inline constexpr const char* systemName = "windows";
inline constexpr const char* binaryFolder = "win_x64";
#else
inline constexpr const char* systemName = "linux";
inline constexpr const char* binaryFolder = "lin_x64";
#endif

// A simulator's plug-ins folder holding the plug-in folder "Korvid" (or the name a user gave it)
// with its updater, laid out as the plug-in ships: plugins/Korvid/updater/linux (or windows) is
// where the program starts.
class PluginTree {
public:
    explicit PluginTree(std::string pluginFolderName = "Korvid") : pluginFolderName(std::move(pluginFolderName)) {
        std::filesystem::create_directories(workingDirectory());
    }

    std::filesystem::path pluginsFolder() const { return folder.path() / "plugins"; }
    std::filesystem::path pluginFolder() const { return pluginsFolder() / pathFromUtf8(pluginFolderName); }
    std::filesystem::path rootPath() const { return workingDirectory() / ".."; }
    std::filesystem::path updaterFolder() const { return pluginFolder() / "updater"; }
    std::filesystem::path workingDirectory() const { return updaterFolder() / systemName; }
    std::filesystem::path binary() const { return pluginFolder() / binaryFolder / "Korvid.xpl"; }

    void writeVersion(const std::string& version, int buildNumber) const {
        writeFile(pluginFolder() / "version.json",
                  "{\"version\": \"" + version + "\", \"major\": 1, \"minor\": 0, \"revision\": 0, \"buildNumber\": " +
                      std::to_string(buildNumber) + "}");
    }
    void writeSettings(const std::string& versionsLink) const {
        writeFile(workingDirectory() / "updater.json", "{\"versionsInfoLink\": \"" + versionsLink + "\"}");
    }
    // Gives the plug-in folder another name, all it holds moving along.
    void renamePluginFolder(std::string name) {
        const std::filesystem::path from = pluginFolder();
        pluginFolderName = std::move(name);
        std::filesystem::rename(from, pluginFolder());
    }

#ifndef _WIN32
    // Makes the whole tree the user's, for a child process that runs as that user.
    void handTo(uid_t user) const {
        (void)!::lchown(folder.path().c_str(), user, user);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            (void)!::lchown(entry.path().c_str(), user, user);
        }
    }
#endif

private:
    TemporaryFolder folder;
    std::string pluginFolderName;
};

} // namespace updater::test
