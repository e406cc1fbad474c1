#include "updater/model/package_plan.h"

#include "updater/model/update_failure.h"
#include "foundation/NativeFiles.h"
#include "updater/util/case_folding.h"
#include "updater/util/utf8_path.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <set>

namespace updater {
namespace {

// Matched as a case-insensitive file system compares names: on exFAT "UPDATER/linux/Updater.json"
// is the updater's own settings file.
bool isUpdaterEntry(const std::string& name) {
    return foldCase(name).find("updater") != std::string::npos;
}

std::filesystem::path relativeTarget(const std::string& name) {
    std::filesystem::path relative = pathFromUtf8(name).lexically_normal();
    // A folder's name ends in "/"; without its empty last component, the walk would miss it.
    if (!relative.has_filename()) {
        relative = relative.parent_path();
    }
    return relative == "." ? std::filesystem::path() : relative;
}

// A relative path as a case-insensitive file system compares it.
std::string foldedKey(const std::filesystem::path& relative) {
    const std::string text = utf8Text(relative);
    return isValidUtf8(text) ? foldCase(text) : text;
}

// What NTFS and exFAT cannot hold in a name besides the separators, which nameProblem refuses.
std::optional<std::string> characterProblem(std::string_view name) {
    constexpr std::string_view reserved = "?*<>\"|";
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20) {
            return fmt::format("its name holds the control character {}, which NTFS and exFAT cannot hold",
                               printable(std::string_view(&c, 1)));
        }
        if (reserved.find(c) != std::string_view::npos) {
            return fmt::format("its name holds the character \"{}\", which NTFS and exFAT cannot hold", c);
        }
    }
    return std::nullopt;
}

bool isWindowsDevice(std::string_view component) {
    // "nul.txt" and "NUL .tar.gz" open the device too: only the part before the first dot counts.
    std::string stem(component.substr(0, component.find('.')));
    stem.erase(stem.find_last_not_of(' ') + 1);
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    if (std::find(plain.begin(), plain.end(), stem) != plain.end()) {
        return true;
    }
    return stem.size() == 4 && (stem.starts_with("COM") || stem.starts_with("LPT")) && stem[3] >= '1' && stem[3] <= '9';
}

std::vector<std::string_view> components(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        parts.push_back(name.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

} // namespace

std::optional<std::string> PackagePlan::nameProblem(std::string_view name) {
    if (name.empty()) {
        return "it has no name";
    }
    // Checked before anything else: no path can be made of it on Windows.
    if (!isValidUtf8(name)) {
        return "its name is not valid UTF-8";
    }
    if (name.front() == '/') {
        return "it is an absolute path";
    }
    if (name.find('\\') != std::string_view::npos) {
        return "it contains a backslash";
    }
    if (name.find(':') != std::string_view::npos) {
        return "it contains a colon";
    }
    // Counted component by component: a prefix test on strings would let "plugins-evil" pass.
    int depth = 0;
    for (const std::string_view component : components(name)) {
        if (component == "..") {
            if (--depth < 0) {
                return "it leaves the plug-ins folder";
            }
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
    }
    return std::nullopt;
}

std::optional<std::string> PackagePlan::windowsNameProblem(std::string_view name) {
    if (auto problem = characterProblem(name)) {
        return problem;
    }
    for (const std::string_view component : components(name)) {
        if (component.empty() || component == "." || component == "..") {
            continue;
        }
        // Windows drops such an ending, so the file would land under another name, or on another entry's.
        if (component.back() == '.' || component.back() == ' ') {
            return "its name has a part that ends in a dot or a blank, which Windows cannot hold";
        }
        if (isWindowsDevice(component)) {
            return fmt::format("its name has the part \"{}\", which Windows reads as a device", printable(component));
        }
    }
    return std::nullopt;
}

PackagePlan::PackagePlan(const ZipArchive& archive, const std::filesystem::path& pluginsFolder,
                         const std::filesystem::path& versionFile, UpdateLogger& logger)
    : pluginsFolder(pluginsFolder), logger(logger) {
    std::uint64_t declaredBytes = 0;
    std::size_t files = 0;
    const std::string versionKey =
        foldedKey(versionFile.lexically_normal().lexically_relative(pluginsFolder.lexically_normal()));
    for (const ZipEntry& entry : archive.entries()) {
        checkEntry(entry, declaredBytes);
        PlannedEntry next;
        next.entry = &entry;
        next.relative = relativeTarget(entry.name);
        next.skipped = isUpdaterEntry(entry.name);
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
    for (PlannedEntry& entry : planned) {
        if (!entry.skipped) {
            checkTarget(entry);
        }
    }
}

void PackagePlan::checkEntry(const ZipEntry& entry, std::uint64_t& declaredBytes) {
    if (auto problem = nameProblem(entry.name)) {
        refuseEntry(entry, *problem);
    }
    if (auto problem = windowsNameProblem(entry.name)) {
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

void PackagePlan::checkSameNames() {
    // Keyed as a case-insensitive file system sees names, so "A.txt" and "a.txt" are one file on
    // every system: the package must unpack the same everywhere.
    std::map<std::string, const PlannedEntry*> files;
    std::set<std::string> folders;
    for (const PlannedEntry& entry : planned) {
        if (entry.skipped) {
            continue;
        }
        for (auto folder = entry.relative.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            folders.insert(foldedKey(folder));
        }
        const std::string key = foldedKey(entry.relative);
        if (entry.entry->isDirectory) {
            folders.insert(key);
        } else if (const auto [earlier, added] = files.emplace(key, &entry); !added) {
            refuseDamaged(*entry.entry, fmt::format("its name equals that of the entry \"{}\" but for letter case",
                                                    printable(earlier->second->entry->name)));
        }
    }
    for (const auto& [key, entry] : files) {
        if (folders.contains(key)) {
            refuseEntry(*entry->entry,
                        fmt::format("the package also has a folder \"{}\"", printable(entry->relative.string())));
        }
    }
}

void PackagePlan::checkTarget(PlannedEntry& planned) {
    const std::string name = printable(planned.entry->name);
    const bool isFolder = planned.entry->isDirectory;
    std::filesystem::path current = pluginsFolder;
    std::filesystem::path shown;
    std::error_code error;
    if (!std::filesystem::is_directory(pluginsFolder, error)) {
        fail(fmt::format("Cannot install {}: the plug-ins folder cannot be read ({}).", name,
                         error ? error.message() : "not a folder"));
    }
    planned.writtenFolder = pluginsFolder;
    std::size_t left = std::distance(planned.relative.begin(), planned.relative.end());
    for (const auto& component : planned.relative) {
        current /= component;
        shown /= component;
        const bool last = --left == 0;
        using native_files::Kind;
        const Kind kind = native_files::kindAt(current, error);
        if (error) {
            fail(fmt::format("Cannot install {}: {} cannot be read ({}).", name, printable(shown.string()),
                             error.message()));
        }
        if (kind == Kind::missing) {
            break;
        }
        if (kind == Kind::link) {
            fail(fmt::format("Cannot install {}: {} is a link, which the updater never writes through.", name,
                             printable(shown.string())));
        }
        if (!last && kind != Kind::folder) {
            fail(fmt::format("Cannot install {}: {} is not a folder.", name, printable(shown.string())));
        }
        if (!last) {
            planned.writtenFolder = current;
            continue;
        }
        planned.targetExists = true;
        if (isFolder && kind != Kind::folder) {
            fail(fmt::format("Cannot create the folder {}: something else is in its place.", name));
        }
        if (!isFolder && kind != Kind::file) {
            fail(fmt::format("Cannot replace {}: it is not a regular file.", name));
        }
        if (!isFolder && !native_files::mayReplaceIn(current, planned.writtenFolder)) {
            fail(fmt::format("Error deleting {} for update. The file might be in use, please make sure that X-Plane "
                             "is not running.",
                             name));
        }
    }
    if (planned.relative.empty() && !isFolder) {
        fail(fmt::format("Cannot replace {}: it is not a regular file.", name));
    }
    // A new file or folder is a new name in the written folder.
    if (!planned.targetExists && !native_files::mayCreateIn(planned.writtenFolder)) {
        fail(fmt::format("Cannot install {}: the folder {} is not writable.", name,
                         printable(planned.writtenFolder.lexically_relative(pluginsFolder).string())));
    }
}

void PackagePlan::requireVolume(std::uint64_t volume, const std::filesystem::path& stagingFolder) const {
    for (const PlannedEntry& entry : planned) {
        if (entry.skipped) {
            continue;
        }
        std::error_code error;
        if (native_files::volumeOf(entry.writtenFolder, error) != volume || error) {
            const std::string text = fmt::format(
                "Cannot install {}: the folder {} is not on the file system of {}, so its files cannot be renamed "
                "into place.",
                printable(entry.entry->name), printable(entry.writtenFolder.string()),
                printable(stagingFolder.string()));
            failLogged(logger, text, text);
        }
    }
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
