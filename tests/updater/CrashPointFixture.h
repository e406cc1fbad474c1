#pragma once

#include "Build6Fixture.h"

#include "updater/install/interrupted_install.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace updater::test {

// No call of the install fails.
inline constexpr std::size_t noFailure = std::numeric_limits<std::size_t>::max();

// The hook of an install that `kill` ends just before its file-system call of number `point`,
// counting from 0, after its call of number failAt (if any) failed with EIO. With no such point,
// `kill` may be null.
inline FileCallHook killingHook(std::size_t point, std::size_t failAt, void (*kill)()) {
    auto count = std::make_shared<std::size_t>(0);
    return [count, point, failAt, kill](std::string_view, const std::filesystem::path&) {
        const std::size_t call = (*count)++;
        if (call == point) {
            kill();
        }
        return call == failAt ? std::make_error_code(std::errc::io_error) : std::error_code();
    };
}

// Which package of build 6 a case installs.
enum class Package {
    // Replaces five of build 5's files (this system's binary, the version file, a preset, a
    // read-only manual, the read-me), each with other bytes, and adds one file in the plug-in folder
    // and one in two new folders: every kind of call an install makes.
    everyFileChanged,
    // The whole folder of build 6 as `./korvid release` packs it: every file in name order with the
    // version file last, no folder entries, the updater's own files (skipped), both systems'
    // binaries, and a read-only licence index whose bytes build 6 leaves as they were, as a
    // release leaves most of its presets, licences and notices.
    asReleased,
};

inline void PrintTo(Package package, std::ostream* out) {
    *out << (package == Package::asReleased ? "asReleased" : "everyFileChanged");
}

// A fixture's tables over each package: instantiate with eachPackage and packageName.
template <class Fixture> class OverEachPackage : public Fixture, public ::testing::WithParamInterface<Package> {
protected:
    void SetUp() override { this->usePackage(this->GetParam()); }
};

inline const auto eachPackage = ::testing::Values(Package::asReleased, Package::everyFileChanged);

inline std::string packageName(const ::testing::TestParamInfo<Package>& info) {
    return ::testing::PrintToString(info.param);
}

// Build 5 as a user has it, and a package of build 6. Each case installs it on a fresh build 5,
// stopped or failed at one call, and then starts again.
class CrashPointFixture : public Build6Fixture {
protected:
    struct Call {
        std::string name;
        std::filesystem::path path;
    };

    static constexpr const char* licenceIndex = "library\tversion\tlicence\tnotice\nRoboto\t2\tApache-2.0\n";
    static constexpr const char* otherBinary = "the other system's binary";

    CrashPointFixture() {
        layOutBuild5();
        usePackage(Package::everyFileChanged);
    }

    void usePackage(Package package) {
        if (package == Package::everyFileChanged) {
            publishBuild6(build6()
                              .file(binaryEntry(), newBinary)
                              .file("Korvid/added.txt", "added")
                              .file("Korvid/newdir/sub/added.txt", "added in a new folder")
                              .file("Korvid/docs/manual.txt", "new manual")
                              .file("Korvid/readme.txt", "new read-me")
                              .bytes());
            return;
        }
        const std::map<std::string, std::string> folder = {
            {binaryEntry(), newBinary},
            {"Korvid/added.txt", "added"},
            {"Korvid/newdir/sub/added.txt", "added in a new folder"},
            {"Korvid/docs/manual.txt", "new manual"},
            {"Korvid/readme.txt", "new read-me"},
            {"Korvid/presets/default.kvd.json", "new preset"},
            {"Korvid/licenses/index.txt", licenceIndex},
            {otherBinaryEntry(), "the other system's binary, build 6"},
            {"Korvid/updater.json", "{\"versionsInfoLink\": \"https://updates.example.org/\"}"},
            {"Korvid/updater/linux/korvid_updater", "updater"},
            {"Korvid/updater/windows/korvid_updater.exe", "updater"}};
        ZipBuilder archive;
        for (const auto& [name, bytes] : folder) {
            archive.file(name, bytes);
        }
        publishBuild6(archive.file("Korvid/version.json", versionJson(6)).bytes());
    }

    static std::string binaryEntry() { return std::string("Korvid/") + binaryTarget(); }
    static std::string binaryTarget() { return std::string(binaryFolder) + "/Korvid.xpl"; }
    static std::string otherBinaryEntry() { return "Korvid/" + otherBinaryTarget(); }
    static std::string otherBinaryTarget() {
        return std::string(std::string_view(binaryFolder) == "lin_x64" ? "win_x64" : "lin_x64") + "/Korvid.xpl";
    }

    // Build 5 again, as it ships, with nothing left of an earlier case: no updater runs on it.
    void layOutBuild5() {
        updater.reset();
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
        writeFile(tree.pluginFolder() / "licenses" / "index.txt", licenceIndex);
        writeFile(tree.pluginFolder() / otherBinaryTarget(), otherBinary);
#ifndef _WIN32
        // Windows refuses to replace a read-only file before any change; elsewhere a rename may.
        for (const char* name : {"docs/manual.txt", "licenses/index.txt"}) {
            std::filesystem::permissions(tree.pluginFolder() / name,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
        }
#endif
    }

    // The plug-in folder as the simulator sees it: without what an update leaves for its own
    // clean-up (staging folders, ".part" files, the download), the logs and the updaters' lock.
    std::string build() const {
        std::set<std::filesystem::path> leftOut;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.pluginFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with(".update-staging-") || name.ends_with(".part") || name == "update.zip" ||
                name.ends_with("-update-log.txt") || entry.path() == lockFile() ||
                entry.path().parent_path().filename().string().starts_with(".update-staging-")) {
                leftOut.insert(entry.path());
            }
        }
        return describeTree(tree.pluginFolder(), leftOut);
    }

    // Every name of build 5 is there, whatever it holds.
    std::vector<std::string> missingNames() const {
        std::vector<std::string> missing;
        const std::vector<std::string> names = {"version.json",     "presets/default.kvd.json", "readme.txt",
                                                "docs/manual.txt",  "licenses/index.txt",       binaryTarget(),
                                                otherBinaryTarget()};
        for (const std::string& name : names) {
            if (!std::filesystem::exists(tree.pluginFolder() / name)) {
                missing.push_back(name);
            }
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

    // How files are told apart: by names, modes and bytes, or by names and bytes alone, where a file
    // both builds hold alike counts for either, whichever build's file is there.
    enum class Compared { withModes, bytesOnly };

    // Which build the folder holds: "old", "new", or "mixed" when neither whole.
    std::string wholeBuild(const std::string& oldBuild, Compared compared = Compared::withModes) const {
        const auto seen = [compared](const std::string& tree) {
            return compared == Compared::withModes ? tree : withoutModes(tree);
        };
        const std::string now = seen(build());
        return now == seen(oldBuild) ? "old" : now == seen(newBuild) ? "new" : "mixed";
    }

    // describeTree's lines without their second field, the mode.
    static std::string withoutModes(const std::string& tree) {
        std::string text;
        std::istringstream lines(tree);
        for (std::string line; std::getline(lines, line);) {
            const std::size_t first = line.find(' ');
            text += line.substr(0, first) + line.substr(line.find(' ', first + 1)) + "\n";
        }
        return text;
    }

    // What the kill left, for the table: the build number, which build, and a staging folder.
    std::string leftByTheKill(const std::string& oldBuild) const {
        const bool recorded = !InterruptedInstall::findIn(tree.pluginFolder()).empty();
        const std::string staging = recorded ? ", staging with record" : leftovers().empty() ? "" : ", leftovers";
        return fmt::format("build {} ({}{})", installedBuild(), wholeBuild(oldBuild), staging);
    }

    // The next start, and what it came to: one whole build, no record left, the window's ordinary
    // view of that build.
    std::string startAgain(const std::string& oldBuild, Compared compared = Compared::withModes) {
        updater.reset();
        const auto loaded = load();
        EXPECT_TRUE(loaded.result.data) << loaded.result.message.value_or("");
        const std::string whole = wholeBuild(oldBuild, compared);
        EXPECT_NE(whole, "mixed") << build();
        EXPECT_EQ(engine().state(), whole == "new" ? UpdateState::upToDate : UpdateState::updateAvailable);
        EXPECT_THAT(InterruptedInstall::findIn(tree.pluginFolder()), ::testing::IsEmpty());
        return whole;
    }

    // A row of a table of calls: the call's number from 1, the call, what stopping there left and
    // what the next start came to.
    std::string tableRow(std::size_t point, const Call& call, const std::string& left, const std::string& next) const {
        return fmt::format("{:>3} {:<58} {:<36} {}\n", point + 1, shown(call), left, next);
    }

    // A row of a table of one phase's calls: the phase, the call's number, what stopping there left
    // and what the next start came to.
    static std::string phaseRow(const char* phase, std::size_t number, const std::string& left,
                                const std::string& next) {
        return fmt::format("{} call {:>2}: {:<36} {}\n", phase, number, left, next);
    }

    std::size_t indexOf(const std::vector<Call>& calls, const std::string& name, const std::filesystem::path& path) {
        const auto found = std::find_if(calls.begin(), calls.end(),
                                        [&](const Call& call) { return call.name == name && call.path == path; });
        EXPECT_NE(found, calls.end()) << name << " " << path;
        return static_cast<std::size_t>(found - calls.begin());
    }

    // Ends an install, or the start after one, just before its file-system call of that number,
    // counting from 0, as a kill would end it; whether it ended there, not at its own end. Each
    // system kills in a process of its own.
    using Kill = std::function<bool(std::size_t point)>;

    // An install of build 6 on a fresh build 5, killed before each of its calls in turn: every name
    // is there after the kill, and the next start ends in a whole build. Prints the table.
    void killAtEveryCall(const Kill& killInstall) {
        const std::string oldBuild = build();
        const auto calls = installCalls();
        ASSERT_GT(calls.size(), 20u);
        std::string table;
        for (std::size_t point = 0; point < calls.size(); ++point) {
            SCOPED_TRACE(fmt::format("killed before call {}: {}", point + 1, shown(calls[point])));
            layOutBuild5();
            ASSERT_TRUE(killInstall(point));
            EXPECT_THAT(missingNames(), ::testing::IsEmpty()) << "every name is there, old or new";
            const std::string afterKill = leftByTheKill(oldBuild);
            table += tableRow(point, calls[point], afterKill, startAgain(oldBuild));
        }
        std::cout << table;
    }

    // The install's call of number failAt fails with EIO, and the put-back that follows is killed
    // before each of its calls in turn: the next start goes on with the undo once the record says it
    // is one. Prints the table.
    void killAtEveryPutBackCall(const std::function<bool(std::size_t point, std::size_t failAt)>& killInstall) {
        const std::string oldBuild = build();
        const auto calls = installCalls();
        const std::size_t failing = indexOf(calls, "rename", tree.pluginFolder() / "version.json");
        std::string table;
        for (std::size_t point = failing + 1;; ++point) {
            SCOPED_TRACE(fmt::format("killed at call {} of the put-back", point - failing));
            layOutBuild5();
            if (!killInstall(point, failing)) {
                break;
            }
            EXPECT_THAT(missingNames(), ::testing::IsEmpty());
            const std::string afterKill = leftByTheKill(oldBuild);
            table += phaseRow("put-back", point - failing, afterKill, startAgain(oldBuild));
            // Killed before its record says it is an undo, every new file still staged: finished.
            EXPECT_EQ(wholeBuild(oldBuild), point == failing + 1 ? "new" : "old");
        }
        EXPECT_GT(table.size(), 0u);
        std::cout << table;
    }

    // Killed before its last rename, and the next start killed in turn at each call of its
    // recovery: the start after that still ends in the whole new build. Prints the table.
    void killAtEveryRecoveryCall(const Kill& killInstall, const Kill& killStart) {
        const std::string oldBuild = build();
        const auto calls = installCalls();
        const std::size_t last = indexOf(calls, "rename", tree.pluginFolder() / "version.json");
        std::string table;
        for (std::size_t point = 0;; ++point) {
            SCOPED_TRACE(fmt::format("the next start killed at call {}", point + 1));
            layOutBuild5();
            ASSERT_TRUE(killInstall(last));
            updater.reset();
            if (!killStart(point)) {
                break;
            }
            EXPECT_THAT(missingNames(), ::testing::IsEmpty());
            const std::string afterKill = leftByTheKill(oldBuild);
            table += phaseRow("recovery", point + 1, afterKill, startAgain(oldBuild));
            EXPECT_EQ(wholeBuild(oldBuild), "new");
        }
        EXPECT_GT(table.size(), 0u);
        std::cout << table;
    }

    std::string newBuild;
};

} // namespace updater::test
