#pragma once

#include "updater/util/update_logger.h"
#include "updater/util/zip_archive.h"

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
    // Normalised, relative to the plug-ins folder; the target is made of it where it is needed,
    // since a package may have tens of thousands of entries.
    std::filesystem::path relative;
    // The updater's own files are never written.
    bool skipped = false;
    bool targetExists = false;
    // The file that says which build is installed, so it goes in last.
    bool isVersionFile = false;
    // The folder that gets a new name: the target's, or the first one that must be made for it.
    std::filesystem::path writtenFolder;
};

// Everything about a package and the tree it goes into that is checked before anything changes:
// each entry's name, kind, size, method and encryption; files and folders of the same name; and
// each target's path from the plug-ins folder down (no link anywhere, folders only, a regular
// file or nothing at the end, writable).
class PackagePlan {
public:
    static constexpr std::uint64_t maxUnpackedBytes = std::uint64_t{1} << 30;

    // Throws UpdateFailure, already logged, naming what stops the update.
    PackagePlan(const ZipArchive& archive, const std::filesystem::path& pluginsFolder,
                const std::filesystem::path& versionFile, UpdateLogger& logger);

    // In archive order.
    const std::vector<PlannedEntry>& entries() const { return planned; }
    std::size_t archiveSize() const { return planned.size(); }

    // Renames work only within one volume: every written folder must be on the staging folder's.
    // Throws UpdateFailure, already logged.
    void requireVolume(std::uint64_t volume, const std::filesystem::path& stagingFolder) const;

    // Why an entry's name may not be unpacked, or nothing when it may.
    static std::optional<std::string> nameProblem(std::string_view name);
    // Why a name may not be unpacked because Windows or its file systems (NTFS, exFAT) could not hold
    // it as it is, or nothing. Refused on every system, so a package unpacks the same everywhere.
    static std::optional<std::string> windowsNameProblem(std::string_view name);

private:
    void checkEntry(const ZipEntry& entry, std::uint64_t& declaredBytes);
    void checkSameNames();
    void checkTarget(PlannedEntry& planned);
    [[noreturn]] void refuseEntry(const ZipEntry& entry, const std::string& problem);
    [[noreturn]] void refuseDamaged(const ZipEntry& entry, const std::string& problem);
    [[noreturn]] void fail(const std::string& text);

    std::filesystem::path pluginsFolder;
    UpdateLogger& logger;
    std::vector<PlannedEntry> planned;
};

} // namespace updater
