/*
 * Checks plug-in folders and merges a Linux and a Windows one into a release folder. layOut
 * compares the two builds, merges both trees in a scratch folder beside the target, and has the
 * constructor check the result like any other release. Only then is the folder swapped in by
 * renaming. A failure before the swap leaves the target untouched, and a failed swap moves the old
 * folder back.
 */
#include "release/release_folder.h"

#include "release/file_modes.h"
#include "release/file_reading.h"
#include "release/scratch_folder.h"

#include <fmt/format.h>

#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

// Stops at the first missing file; `hint` ends each message with what the user should do.
void requireFiles(const fs::path& folder, const std::vector<const char*>& files, const std::string& hint) {
    if (!fs::is_directory(folder)) {
        throw std::runtime_error(fmt::format("No plug-in folder at {}: {}", folder.string(), hint));
    }
    for (const char* file : files) {
        if (!fs::is_regular_file(folder / file)) {
            throw std::runtime_error(fmt::format("{} has no {}: {}", folder.string(), file, hint));
        }
    }
}

updater::VersionInfo readVersion(const fs::path& folder) {
    const auto file = folder / "version.json";
    try {
        auto version = updater::VersionInfo::fromJson(readJsonFile(file));
        // Both fields are optional in the JSON, but buildNumber() and the messages dereference
        // them untested; this check is what allows that.
        if (!version.buildNumber || !version.version) {
            throw std::runtime_error("it names no \"buildNumber\" or no \"version\"");
        }
        return version;
    } catch (const std::exception& error) {
        throw std::runtime_error(fmt::format("{} does not name a build: {}", file.string(), error.what()));
    }
}

// Each tree lists the libraries its own binaries carry: the release's index lists those of both,
// each once, under the one heading both trees write.
void mergeLicenceIndex(const fs::path& from, const fs::path& into) {
    // Both files are read before `into` is truncated below. The text of `from` has to end with a
    // line break, or its last line would join the heading of `into`.
    std::istringstream lines(readFileBytes(from) + readFileBytes(into));
    std::string heading;
    std::getline(lines, heading);
    // The set sorts and drops duplicates: entries b, a from one tree and c, b from the other come
    // out as a, b, c.
    std::set<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        // Drops the second file's heading, which stands in the middle of the joined text.
        if (!line.empty() && line != heading) {
            entries.insert(line);
        }
    }
    std::ofstream out(into, std::ios::binary | std::ios::trunc);
    out << heading << '\n';
    for (const auto& entry : entries) {
        out << entry << '\n';
    }
    // Flushed here because a write error that only shows in the destructor would go unreported.
    if (!out.flush()) {
        throw std::runtime_error("Cannot write " + into.string());
    }
}

// Copies every file of `from` into `into` but `left`, in the release's modes; one that is there
// already must have the same bytes.
void mergeFiles(const fs::path& from, const fs::path& into, const fs::path& left = {}) {
    for (const auto& entry : fs::recursive_directory_iterator(from)) {
        const auto relative = entry.path().lexically_relative(from);
        // The default `left` is an empty path, which equals no entry, so nothing is skipped. The
        // whole relative path is compared: a file of the same name in a subfolder is still copied.
        if (relative == left) {
            continue;
        }
        const auto target = into / relative;
        if (entry.is_directory()) {
            fs::create_directories(target);
            // Set explicitly, since the umask limits the mode of a newly created folder.
            fs::permissions(target, kReleaseFolderMode);
            continue;
        }
        if (!entry.is_regular_file()) {
            throw std::runtime_error(entry.path().string() + " is neither a file nor a folder");
        }
        // Must come before the same-bytes test below, which would refuse two indexes that rightly
        // differ.
        if (fs::exists(target) && relative == ReleaseFolder::kLicenceIndex) {
            mergeLicenceIndex(entry.path(), target);
            continue;
        }
        if (fs::exists(target)) {
            // Whatever is there already came from the tree merged first, so a difference means
            // that the two trees disagree.
            if (readFileBytes(target) != readFileBytes(entry.path())) {
                throw std::runtime_error(fmt::format("The Linux and the Windows folder differ in {}: build both trees "
                                                     "from the same sources",
                                                     entry.path().lexically_relative(from).generic_string()));
            }
            continue;
        }
        fs::copy_file(entry.path(), target);
        // copy_file brings the source's mode along; this replaces it with the release's.
        fs::permissions(target, releaseModeOf(target));
    }
}

// Puts the finished folder where the old one was: the old one is first moved aside, so `into`
// only ever holds a whole folder.
void replaceFolder(const fs::path& finished, const fs::path& into, const fs::path& aside) {
    const bool hadOne = fs::exists(into);
    if (hadOne) {
        // A folder cannot be renamed onto one that has files in it, so the old one has to move
        // away first.
        fs::rename(into, aside);
    }
    try {
        fs::rename(finished, into);
    } catch (...) {
        if (hadOne) {
            // The old folder goes back to its place before the original error is passed on.
            fs::rename(aside, into);
        }
        throw;
    }
}

} // namespace

// The parameter has the member's name and is moved from, so the body must say `this->folder`.
ReleaseFolder::ReleaseFolder(fs::path folder) : folder(std::move(folder)) {
    requireFiles(this->folder,
                 {"version.json", "updater.json", kLinuxBinary, kWindowsBinary, "updater/linux/korvid_updater",
                  "updater/windows/korvid_updater.exe"},
                 "lay out the release folder from both trees first (./korvid release)");
    installedVersion = readVersion(this->folder);
    const auto settings = this->folder / "updater.json";
    try {
        updaterSettings = updater::UpdaterConfig::fromJson(readJsonFile(settings));
    } catch (const std::exception& error) {
        throw std::runtime_error(fmt::format("{} cannot be read: {}", settings.string(), error.what()));
    }
}

ReleaseFolder ReleaseFolder::layOut(const fs::path& linuxFolder, const fs::path& windowsFolder, const fs::path& into,
                                    UpdaterSettings settings) {
    // "updater.json" is not asked of either tree here; the constructor requires it of the merged
    // folder.
    requireFiles(linuxFolder, {"version.json", kLinuxBinary, "updater/linux/korvid_updater"},
                 "build the Linux tree first");
    requireFiles(windowsFolder, {"version.json", kWindowsBinary, "updater/windows/korvid_updater.exe"},
                 "build the Windows tree first");
    const auto linuxBuild = readVersion(linuxFolder);
    const auto windowsBuild = readVersion(windowsFolder);
    // The whole JSON is compared, so trees with equal build numbers but another differing field
    // are refused too.
    if (linuxBuild.toJson() != windowsBuild.toJson()) {
        throw std::runtime_error(fmt::format("The Linux tree holds build {} ({}), the Windows tree build {} ({}): "
                                             "build both again",
                                             *linuxBuild.buildNumber, *linuxBuild.version, *windowsBuild.buildNumber,
                                             *windowsBuild.version));
    }
    // A bare name such as `out` has an empty parent, which stands for the current folder. Scratch
    // space beside the target also keeps the renames within one folder, where they need no
    // copying.
    const auto parent = into.parent_path().empty() ? fs::path(".") : into.parent_path();
    ScratchFolder scratch(parent, into.filename().string() + ".layout");
    const auto staged = scratch.path() / "new";
    fs::create_directories(staged);
    fs::permissions(staged, kReleaseFolderMode);
    const fs::path settingsFile = "updater.json";
    // For `linux` the Windows tree's settings are left out, for `windows` the Linux tree's. For
    // `same` both take part, so mergeFiles demands equal bytes.
    mergeFiles(linuxFolder, staged, settings == UpdaterSettings::windows ? settingsFile : fs::path());
    mergeFiles(windowsFolder, staged, settings == UpdaterSettings::linux ? settingsFile : fs::path());
    // Reads version and settings while the folder is still staged, so an incomplete result throws
    // before `into` is touched.
    ReleaseFolder checked(staged);
    replaceFolder(staged, into, scratch.path() / "old");
    // The staged path no longer exists after the swap, and path() has to give the final place.
    checked.folder = into;
    return checked;
}

} // namespace korvid::release
