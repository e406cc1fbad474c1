#pragma once

#include "updater/files/utf8_path.h"
#include "updater/install/target_walk.h"
#include "updater/package/zip_archive.h"
#include "updater/program/update_logger.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// One entry of a package and where it goes.
struct PlannedEntry {
    const ZipEntry* entry = nullptr;
    // Normalised, below the package's plug-in folder, so relative to the plug-in folder it goes
    // into; UTF-8 with "/" between its parts. Kept as text, as small as the name however deep it
    // is; the path is made of it where it is needed.
    std::string relative;
    // The updater's own files are never written.
    bool skipped = false;
    bool targetExists = false;
    // The file that says which build is installed, so it goes in last.
    bool isVersionFile = false;
    // How much of relative names the folder that gets a new name: the target's, or the first one
    // that must be made for it; 0 for the plug-in folder itself.
    std::size_t writtenFolderLength = 0;

    std::filesystem::path relativePath() const { return pathFromUtf8(relative); }
    // Relative to the plug-in folder.
    std::filesystem::path writtenFolder() const {
        return pathFromUtf8(std::string_view(relative).substr(0, writtenFolderLength));
    }
};

// Everything about a package and the tree it goes into that is checked before anything changes:
// each entry's name, kind, size, method and encryption; that it lies in the package's plug-in
// folder (the one folder at its top, which goes into the plug-in folder the updater belongs to,
// whatever the user named that); files and folders of the same name; and each target's path from
// the plug-in folder down (no link anywhere, folders only, a regular file or nothing at the end,
// writable).
class PackagePlan {
public:
    static constexpr std::uint64_t maxUnpackedBytes = std::uint64_t{1} << 30;

    // Throws UpdateFailure, already logged, naming what stops the update.
    PackagePlan(const ZipArchive& archive, const std::filesystem::path& pluginFolder,
                const std::filesystem::path& versionFile, UpdateLogger& logger);

    // In archive order.
    const std::vector<PlannedEntry>& entries() const { return planned; }
    // The plug-in folder's own name, as the user gave it, for messages.
    const std::filesystem::path& pluginFolderName() const { return folderName; }
    std::size_t archiveSize() const { return planned.size(); }

    // Renames work only within one volume: every written folder must be on the staging folder's.
    // Throws UpdateFailure, already logged.
    void requireVolume(std::uint64_t volume, const std::filesystem::path& stagingFolder) const;

private:
    void checkEntry(const ZipEntry& entry, std::uint64_t& declaredBytes);
    // The entry's place below the package's plug-in folder; the first entry names that folder.
    std::string placeInPluginFolder(const ZipEntry& entry);
    void checkSameNames();
    // The longest part a name may have on the plug-in folder's file system.
    std::size_t partLimitHere();
    // Each part and the whole path, as written, within what the file system and the system take.
    void checkLengthsHere(const PlannedEntry& planned, std::size_t partLimit);
    void checkTarget(PlannedEntry& planned);
    void checkStagingLengths();
    // A path in the plug-in folder as messages show it: from the plug-ins folder, under the name
    // the user gave the plug-in folder.
    std::string shownPath(const std::filesystem::path& inPluginFolder) const;
    [[noreturn]] void refuseEntry(const ZipEntry& entry, const std::string& problem);
    [[noreturn]] void refuseDamaged(const ZipEntry& entry, const std::string& problem);
    [[noreturn]] void fail(const std::string& text);

    std::filesystem::path pluginFolder;
    std::filesystem::path folderName;
    UpdateLogger& logger;
    std::vector<PlannedEntry> planned;
    // The folder at the top of the package, as its first entry names it, and folded.
    std::optional<std::string> packageFolder;
    std::string packageFolderKey;
    // Each real folder along the targets, checked once for all the entries in it.
    TargetWalk targets;
};

} // namespace updater
