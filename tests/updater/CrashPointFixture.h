#pragma once

#include "Build6Fixture.h"

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace updater::test {

// Build 5 as a user has it, and build 6 that replaces five of its files (the binary, the version
// file, a preset, a read-only manual, the read-me) and adds one file in the plug-in folder and one
// in two new folders: a small package that meets every kind of call an install makes. Each case
// installs it on a fresh build 5, stopped or failed at one call, and then starts again.
class CrashPointFixture : public Build6Fixture {
protected:
    struct Call {
        std::string name;
        std::filesystem::path path;
    };

    CrashPointFixture() {
        layOutBuild5();
        publishBuild6(build6()
                          .file(binaryEntry(), newBinary)
                          .file("Korvid/added.txt", "added")
                          .file("Korvid/newdir/sub/added.txt", "added in a new folder")
                          .file("Korvid/docs/manual.txt", "new manual")
                          .file("Korvid/readme.txt", "new read-me")
                          .bytes());
    }

    static std::string binaryEntry() { return std::string("Korvid/") + binaryFolder + "/Korvid.xpl"; }

    // Build 5 again, as it ships, with nothing left of an earlier case.
    void layOutBuild5() {
        for (const auto& entry : std::filesystem::directory_iterator(tree.pluginFolder())) {
            if (entry.path().filename() != "updater") {
                std::filesystem::remove_all(entry.path());
            }
        }
        std::filesystem::remove(logFile());
        std::filesystem::remove(tree.workingDirectory() / "update.zip");
        tree.writeVersion("1.0.5", 5);
        writeFile(tree.binary(), installedBinary);
        writeFile(tree.pluginFolder() / "presets" / "default.kvd.json", "old preset");
        writeFile(tree.pluginFolder() / "readme.txt", "old read-me");
        writeFile(tree.pluginFolder() / "docs" / "manual.txt", "old manual");
#ifndef _WIN32
        std::filesystem::permissions(tree.pluginFolder() / "docs" / "manual.txt",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
#endif
    }

    // The plug-in folder as the simulator sees it: without what an update leaves for its own
    // clean-up (staging folders, ".part" files, the download) and the logs.
    std::string build() const {
        std::set<std::filesystem::path> leftOut;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.pluginFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".update-staging-") || name.ends_with(".part") || name == "update.zip" ||
                name.ends_with("-update-log.txt") ||
                entry.path().parent_path().filename().string().starts_with(".update-staging-")) {
                leftOut.insert(entry.path());
            }
        }
        return describeTree(tree.pluginFolder(), leftOut);
    }

    // Every name of build 5 is there, whatever it holds.
    std::vector<std::string> missingNames() const {
        std::vector<std::string> missing;
        for (const char* name : {"version.json", "presets/default.kvd.json", "readme.txt", "docs/manual.txt"}) {
            if (!std::filesystem::exists(tree.pluginFolder() / name)) {
                missing.emplace_back(name);
            }
        }
        if (!std::filesystem::exists(tree.binary())) {
            missing.push_back(binaryEntry());
        }
        return missing;
    }

    // Each file-system call of a whole install of build 6, in order.
    std::vector<Call> installCalls() {
        std::vector<Call> calls;
        beforeInstallCall = [&calls](std::string_view name, const std::filesystem::path& path) {
            calls.push_back(Call{std::string(name), path});
            return std::error_code();
        };
        EXPECT_TRUE(load().result.data);
        const auto result = update();
        EXPECT_TRUE(result.data) << result.message.value_or("");
        beforeInstallCall = nullptr;
        newBuild = build();
        updater.reset();
        layOutBuild5();
        return calls;
    }

    // The call as the table shows it: its name and its path from the plug-in folder, the staging
    // folder's random part left out.
    std::string shown(const Call& call) const {
        std::string path = call.path.lexically_relative(tree.pluginFolder()).generic_string();
        if (const auto at = path.find(".update-staging-"); at != std::string::npos) {
            path.replace(at, 32, ".update-staging-*");
        }
        return call.name + " " + path;
    }

    // Which build the folder holds: "old", "new", or "mixed" when neither whole.
    std::string wholeBuild(const std::string& oldBuild) const {
        const std::string now = build();
        return now == oldBuild ? "old" : now == newBuild ? "new" : "mixed";
    }

    std::string newBuild;
};

} // namespace updater::test
