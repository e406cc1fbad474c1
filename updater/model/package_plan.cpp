#include "updater/model/package_plan.h"

#include "foundation/NativeFiles.h"
#include "updater/files/plain_path.h"
#include "updater/files/utf8_path.h"
#include "updater/install/install_record.h"
#include "updater/install/staging_folder.h"
#include "updater/install/target_walk.h"
#include "updater/model/update_failure.h"
#include "updater/package/case_folding.h"
#include "updater/package/name_bounds.h"
#include "updater/package/package_names.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <map>

namespace updater {
namespace {

// The name normalised, with "/" between its parts and none at its end; empty for the folder
// the package is unpacked in.
std::string normalName(const std::string& name) {
    const std::u8string generic = pathFromUtf8(name).lexically_normal().generic_u8string();
    std::string normal(generic.begin(), generic.end());
    // A folder's name ends in "/"; without its empty last part, the walk would miss it.
    if (normal.ends_with('/')) {
        normal.pop_back();
    }
    return normal == "." ? std::string() : normal;
}

constexpr const char* sameNameAsFolder = "the package also has a folder of that name, letter case aside";

// A name as a case-insensitive file system compares it.
std::string foldedKey(const std::string& name) {
    return isValidUtf8(name) ? foldCase(name) : name;
}

} // namespace

PackagePlan::PackagePlan(const ZipArchive& archive, const std::filesystem::path& pluginFolder,
                         const std::filesystem::path& versionFile, UpdateLogger& logger)
    : pluginFolder(pluginFolder), folderName(folderNameOf(pluginFolder)), logger(logger), targets(pluginFolder) {
    std::uint64_t declaredBytes = 0;
    std::size_t files = 0;
    const std::u8string versionName =
        versionFile.lexically_normal().lexically_relative(pluginFolder.lexically_normal()).generic_u8string();
    const std::string versionKey = foldedKey(std::string(versionName.begin(), versionName.end()));
    for (const ZipEntry& entry : archive.entries()) {
        checkEntry(entry, declaredBytes);
        PlannedEntry next;
        next.entry = &entry;
        next.relative = placeInPluginFolder(entry);
        next.skipped = package_names::isUpdaterName(entry.name);
        // Found in any letter case: on NTFS or exFAT "VERSION.json" is the version file.
        next.isVersionFile = !entry.isDirectory && foldedKey(next.relative) == versionKey;
        files += !next.skipped && !entry.isDirectory;
        planned.push_back(std::move(next));
    }
    // Without this an empty download whose digest matches would end in "Update successful.".
    if (files == 0) {
        fail("The downloaded package is damaged: it holds no file to install.");
    }
    checkSameNames();
    const std::size_t partLimit = partLimitHere();
    for (PlannedEntry& entry : planned) {
        if (!entry.skipped) {
            checkLengthsHere(entry, partLimit);
            checkTarget(entry);
        }
    }
    checkStagingLengths();
}

// The staging folder holds each new file, a second name of each file it replaces and the install's
// record; on Windows every one of their paths must be within the limit too.
void PackagePlan::checkStagingLengths() {
    std::size_t longest = InstallRecord::longestName;
    for (const PlannedEntry& entry : planned) {
        if (!entry.skipped && !entry.entry->isDirectory && entry.targetExists) {
            longest = std::max(longest, InstallRecord::keptOldNameOf(std::to_string(entry.entry->index)).size());
        }
    }
    const std::size_t folder = pluginFolder.native().size() + 1 + StagingFolder::nameLength;
    const std::size_t file = folder + 1 + longest;
    if (folder > name_bounds::maxFolderPathLength || file > name_bounds::maxFilePathLength) {
        fail(fmt::format("Cannot install the update: the files it keeps in {} while it installs would have paths of "
                         "{} {}, more than the {} this system takes.",
                         shownPath({}), file, name_bounds::nativeUnits, name_bounds::maxFilePathLength));
    }
}

// Every folder written is on the plug-in folder's file system (requireVolume), so its limit holds
// for each new part, in an existing folder or one the package makes.
std::size_t PackagePlan::partLimitHere() {
    std::error_code error;
    const std::size_t limit = native_files::maxPartLength(pluginFolder, error);
    if (error) {
        fail(fmt::format("Cannot install the update: the file system of {} cannot be asked for its name limit ({}).",
                         shownPath({}), error.message()));
    }
    return limit;
}

void PackagePlan::checkLengthsHere(const PlannedEntry& planned, std::size_t partLimit) {
    const std::string name = printable(planned.entry->name);
    for (const std::string_view part : package_names::components(planned.relative)) {
        if (const std::size_t length = pathFromUtf8(part).native().size(); length > partLimit) {
            fail(fmt::format("Cannot install {}: its name has a part of {} {}, more than the {} the file system of {} "
                             "holds.",
                             name, length, name_bounds::nativeUnits, partLimit, shownPath({})));
        }
    }
    const std::filesystem::path target = pluginFolder / planned.relativePath();
    const auto tooLong = [&](const std::filesystem::path& path, std::size_t limit) {
        if (path.native().size() > limit) {
            fail(fmt::format("Cannot install {}: its full path here would be {} {} long, more than the {} this system "
                             "takes.",
                             name, path.native().size(), name_bounds::nativeUnits, limit));
        }
    };
    if (planned.entry->isDirectory) {
        tooLong(target, name_bounds::maxFolderPathLength);
    } else {
        tooLong(target, name_bounds::maxFilePathLength);
        tooLong(target.parent_path(), name_bounds::maxFolderPathLength);
    }
}

void PackagePlan::checkEntry(const ZipEntry& entry, std::uint64_t& declaredBytes) {
    if (auto problem = package_names::partLengthProblem(entry.name)) {
        refuseDamaged(entry, *problem);
    }
    if (auto problem = package_names::nameProblem(entry.name)) {
        refuseEntry(entry, *problem);
    }
    if (auto problem = package_names::windowsNameProblem(entry.name)) {
        refuseDamaged(entry, *problem);
    }
    declaredBytes += entry.declaredSize;
    if (entry.declaredSize > maxUnpackedBytes || declaredBytes > maxUnpackedBytes) {
        const std::string line =
            fmt::format("Invalid package: its entries declare more than {} bytes", maxUnpackedBytes);
        failLogged(logger, line, "The update package is invalid: it is larger than 1 GiB unpacked.");
    }
    if (entry.encrypted) {
        refuseEntry(entry, "it is encrypted");
    }
    if (entry.compressionMethod != ZIP_CM_STORE && entry.compressionMethod != ZIP_CM_DEFLATE) {
        refuseEntry(entry, fmt::format("it uses compression method {}, which the updater does not unpack",
                                       entry.compressionMethod));
    }
    using Type = ZipEntry::StoredType;
    if (entry.storedType == Type::other) {
        refuseEntry(entry, "it is stored as a link or a special file");
    }
    if ((entry.storedType == Type::folder && !entry.isDirectory) ||
        (entry.storedType == Type::file && entry.isDirectory)) {
        refuseEntry(entry, "its name and its stored type disagree");
    }
}

std::string PackagePlan::placeInPluginFolder(const ZipEntry& entry) {
    const std::string normal = normalName(entry.name);
    const std::size_t slash = normal.find('/');
    const std::string top = normal.substr(0, slash);
    // The first entry names the package's plug-in folder: a file at the top, or the folder the
    // package is unpacked in, lies outside any.
    const bool inAFolder = !normal.empty() && (slash != std::string::npos || entry.isDirectory);
    if (!packageFolder && inAFolder) {
        packageFolder = top;
        packageFolderKey = foldedKey(top);
    }
    // Compared as a case-insensitive file system does, as every other name is.
    if (!inAFolder || foldedKey(top) != packageFolderKey) {
        const std::string folder = packageFolder ? fmt::format(" \"{}\"", printable(*packageFolder)) : "";
        refuseEntry(entry, fmt::format("it lies outside the package's plug-in folder{}, which is all an update "
                                       "installs, into the updater's own plug-in folder",
                                       folder));
    }
    return slash == std::string::npos ? std::string() : normal.substr(slash + 1);
}

void PackagePlan::checkSameNames() {
    // Keyed as a case-insensitive file system sees names, so "A.txt" and "a.txt" are one file on
    // every system: the package must unpack the same everywhere. Only each entry's own name is
    // kept; the folders above it are found among the names sorted after a file's, so memory and
    // time grow with the names alone, however deep they are.
    std::map<std::string, const PlannedEntry*> names;
    for (const PlannedEntry& entry : planned) {
        if (entry.skipped) {
            continue;
        }
        const auto [earlier, added] = names.emplace(foldedKey(entry.relative), &entry);
        const PlannedEntry& other = *earlier->second;
        if (added || (entry.entry->isDirectory && other.entry->isDirectory)) {
            continue;
        }
        if (!entry.entry->isDirectory && !other.entry->isDirectory) {
            refuseDamaged(*entry.entry, fmt::format("its name equals that of the entry \"{}\" but for letter case",
                                                    printable(other.entry->name)));
        }
        refuseEntry(entry.entry->isDirectory ? *other.entry : *entry.entry, sameNameAsFolder);
    }
    for (const auto& [key, entry] : names) {
        // Every name inside a folder sorts right after the folder's name and a slash.
        const std::string inside = key + "/";
        const auto next = names.lower_bound(inside);
        if (!entry->entry->isDirectory && next != names.end() && next->first.starts_with(inside)) {
            refuseEntry(*entry->entry, sameNameAsFolder);
        }
    }
}

void PackagePlan::checkTarget(PlannedEntry& planned) {
    const std::string name = printable(planned.entry->name);
    const bool isFolder = planned.entry->isDirectory;
    std::error_code error;
    if (!std::filesystem::is_directory(pluginFolder, error)) {
        fail(fmt::format("Cannot install {}: the plug-in folder cannot be read ({}).", name,
                         error ? error.message() : "not a folder"));
    }
    const TargetWalk::Found found = targets.walk(planned.relative);
    const std::string shown = shownPath(pathFromUtf8(found.at));
    switch (found.problem) {
    case TargetWalk::Problem::unreadable:
        fail(fmt::format("Cannot install {}: {} cannot be read ({}).", name, shown, found.error.message()));
    case TargetWalk::Problem::link:
        fail(fmt::format("Cannot install {}: {} is a link, which the updater never writes through.", name, shown));
    case TargetWalk::Problem::notAFolder:
        fail(fmt::format("Cannot install {}: {} is not a folder.", name, shown));
    case TargetWalk::Problem::none:
        break;
    }
    using native_files::Kind;
    planned.writtenFolderLength = found.folderLength;
    planned.targetExists = found.kind != Kind::missing;
    if (planned.targetExists && isFolder && found.kind != Kind::folder) {
        fail(fmt::format("Cannot create the folder {}: something else is in its place.", name));
    }
    if (planned.targetExists && !isFolder && found.kind != Kind::file) {
        fail(fmt::format("Cannot replace {}: it is not a regular file.", name));
    }
    const std::filesystem::path writtenFolder = pluginFolder / planned.writtenFolder();
    if (planned.targetExists && !isFolder &&
        !native_files::mayReplaceIn(pluginFolder / planned.relativePath(), writtenFolder)) {
        fail(fmt::format("Error deleting {} for update. The file might be in use, please make sure that X-Plane "
                         "is not running.",
                         name));
    }
    // A new file or folder is a new name in the written folder.
    if (!planned.targetExists && !native_files::mayCreateIn(writtenFolder)) {
        fail(
            fmt::format("Cannot install {}: the folder {} is not writable.", name, shownPath(planned.writtenFolder())));
    }
}

void PackagePlan::requireVolume(std::uint64_t volume, const std::filesystem::path& stagingFolder) const {
    std::optional<std::string_view> checked;
    for (const PlannedEntry& entry : planned) {
        const std::string_view written = std::string_view(entry.relative).substr(0, entry.writtenFolderLength);
        // Entries of one folder follow each other: its volume is asked once.
        if (entry.skipped || written == checked) {
            continue;
        }
        checked = written;
        const std::filesystem::path folder = pluginFolder / entry.writtenFolder();
        std::error_code error;
        if (native_files::volumeOf(folder, error) != volume || error) {
            const std::string text = fmt::format(
                "Cannot install {}: the folder {} is not on the file system of {}, so its files cannot be renamed "
                "into place.",
                printable(entry.entry->name), printable(utf8Text(folder)), printable(utf8Text(stagingFolder)));
            failLogged(logger, text, text);
        }
    }
}

std::string PackagePlan::shownPath(const std::filesystem::path& inPluginFolder) const {
    return printable(utf8Text(inPluginFolder.empty() ? folderName : folderName / inPluginFolder));
}

void PackagePlan::refuseEntry(const ZipEntry& entry, const std::string& problem) {
    const std::string name = printable(entry.name);
    failLogged(logger, fmt::format("Invalid package entry \"{}\": {}", name, problem),
               fmt::format("The update package is invalid: its entry \"{}\" cannot be unpacked ({}).", name, problem));
}

void PackagePlan::refuseDamaged(const ZipEntry& entry, const std::string& problem) {
    const std::string name = printable(entry.name);
    failLogged(
        logger, fmt::format("Damaged package entry \"{}\": {}", name, problem),
        fmt::format("The downloaded package is damaged: its entry \"{}\" cannot be unpacked ({}).", name, problem));
}

void PackagePlan::fail(const std::string& text) {
    failLogged(logger, text, text);
}

} // namespace updater
