#pragma once

// Small two-system plug-in folders of the release tool's tests, laid out and published into a
// site folder of the case's own.
#include "release/file_reading.h"
#include "release/release_folder.h"
#include "release/scratch_folder.h"
#include "release/site_publication.h"
#include "release/site_work_folder.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utility>
#include <vector>

namespace korvid::release::test {

namespace fs = std::filesystem;

inline constexpr const char* kVersionsAddress = "https://updates.example.org/Korvid/versions.json";
inline constexpr const char* kUpdateAddress = "http://updates.example.org/Korvid/current.json";
inline constexpr const char* kIndexHeading = "library\tversion\tlicence\tnotice\n";

// Every file below a folder with its bytes, to tell whether anything changed.
inline std::map<std::string, std::string> contentsOf(const fs::path& folder) {
    std::map<std::string, std::string> contents;
    if (!fs::exists(folder)) {
        return contents;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        contents[entry.path().lexically_relative(folder).generic_string()] =
            entry.is_regular_file() ? korvid::release::readFileBytes(entry.path()) : "<folder>";
    }
    return contents;
}

// What of the tool's is in the site folder or beside it: the names of its work folders in it, and
// of the folder an earlier version kept beside it.
inline std::vector<std::string> toolFilesAt(const fs::path& site) {
    std::vector<std::string> found;
    if (fs::is_directory(site)) {
        for (const auto& entry : fs::directory_iterator(site)) {
            if (ScratchFolder::isNamedFor(entry.path(), SiteWorkFolder::kPurpose)) {
                found.push_back(entry.path().filename().string());
            }
        }
    }
    const auto beside = site.parent_path() / ("." + site.filename().string() + ".korvid-release");
    if (fs::exists(fs::symlink_status(beside))) {
        found.push_back(beside.string());
    }
    return found;
}

inline void writeFile(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// A link at `link` to `target`, whose folder is made when missing.
inline void linkTo(const fs::path& link, const fs::path& target) {
    fs::create_directories(target.parent_path());
    fs::create_symlink(target, link);
}

// The process's umask for one case.
class UmaskForTheCase {
public:
    explicit UmaskForTheCase(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskForTheCase() { ::umask(previous); }
    UmaskForTheCase(const UmaskForTheCase&) = delete;
    UmaskForTheCase& operator=(const UmaskForTheCase&) = delete;

private:
    mode_t previous;
};

inline std::string versionFile(int build) {
    return nlohmann::json({{"version", "1.0.5+" + std::to_string(build)},
                           {"major", 1},
                           {"minor", 0},
                           {"revision", 5},
                           {"buildNumber", build}})
        .dump(2);
}

class ReleaseTool : public ::testing::Test {
protected:
    ReleaseTool() {
        std::random_device seed;
        root = fs::temp_directory_path() / ("korvid-release-test-" + std::to_string(seed()) + std::to_string(seed()));
        fs::create_directories(root);
    }
    ~ReleaseTool() override { fs::remove_all(root); }

    // One system's plug-in folder of `build`, as each tree lays it out.
    fs::path systemFolder(const std::string& system, int build) const {
        const auto folder = root / system / "Korvid";
        const bool isLinux = system == "linux";
        writeFile(folder / "version.json", versionFile(build));
        writeFile(folder / "updater.json",
                  nlohmann::json({{"updateInfoLink", kUpdateAddress}, {"versionsInfoLink", kVersionsAddress}}).dump(2));
        writeFile(folder / "presets/Cinematic.kvd.json", "{}");
        writeFile(folder / "licenses/fonts-roboto/copyright", "Apache");
        writeFile(folder / "licenses/index.txt", std::string(kIndexHeading) + "Roboto\t2\tApache-2.0\tfonts-roboto/copyright\n" +
                                                     system + "-only\t1\tMIT\t" + system + "-only/copyright\n");
        writeFile(folder / (isLinux ? "lin_x64/Korvid.xpl" : "win_x64/Korvid.xpl"),
                  system + " binary of build " + std::to_string(build));
        writeFile(folder / (isLinux ? "updater/linux/korvid_updater" : "updater/windows/korvid_updater.exe"),
                  system + " updater");
        return folder;
    }

    ReleaseFolder releaseOf(int build) const {
        return ReleaseFolder::layOut(systemFolder("linux", build), systemFolder("windows", build),
                                     root / "release" / std::to_string(build) / "Korvid");
    }

    fs::path site() const { return root / "site"; }

    std::vector<korvid::release::PublishedFile> publish(const ReleaseFolder& folder,
                                                        PublicationRequest request = {}) const {
        if (request.site.empty()) {
            request.site = site();
        }
        return SitePublication(folder, request).publish();
    }

    fs::path root;
};

// The program as "./korvid release" runs it, started now (in `folder`, if given) and read to its
// end by finishTool, so two can run at once.
inline std::FILE* startTool(const std::string& arguments, const fs::path& folder = {}) {
    const std::string command =
        (folder.empty() ? "" : "cd '" + folder.string() + "' && ") + KORVID_RELEASE_TOOL + " " + arguments + " 2>&1";
    return popen(command.c_str(), "r");
}

// Its exit status and all it printed.
inline std::pair<int, std::string> finishTool(std::FILE* pipe) {
    std::string output;
    char buffer[4096];
    while (const auto read = std::fread(buffer, 1, sizeof buffer, pipe)) {
        output.append(buffer, read);
    }
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

inline std::pair<int, std::string> runTool(const std::string& arguments, const fs::path& folder = {}) {
    return finishTool(startTool(arguments, folder));
}

} // namespace korvid::release::test
