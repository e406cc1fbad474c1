#include "updater/model/package_installer.h"

#include "updater/model/update_failure.h"
#include "updater/util/file_replacer.h"

#include <fmt/format.h>

namespace updater {

PackageInstaller::PackageInstaller(std::filesystem::path pluginsFolder, UpdateLogger& logger,
                                   std::function<void(double)> onExtractProgress)
    : pluginsFolder(std::move(pluginsFolder)), logger(logger), onExtractProgress(std::move(onExtractProgress)) {}

std::optional<std::string> PackageInstaller::nameProblem(std::string_view name) {
    if (name.empty()) {
        return "it has no name";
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
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view component = name.substr(start, end - start);
        if (component == "..") {
            if (--depth < 0) {
                return "it leaves the plug-ins folder";
            }
        } else if (!component.empty() && component != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return std::nullopt;
}

void PackageInstaller::install(const ZipArchive& archive) {
    check(archive);
    const auto& entries = archive.entries();
    int count = 0;
    for (const ZipEntry& entry : entries) {
        if (entry.name.find("updater") != std::string::npos) {
            logger.info(fmt::format("Skipping {} : updater package", printable(entry.name)));
            continue;
        }
        if (entry.isDirectory) {
            makeFolder(entry);
        } else {
            writeFile(archive, entry);
        }
        ++count;
        if (onExtractProgress) {
            onExtractProgress(static_cast<double>(count) / static_cast<double>(entries.size()) * 100.0);
        }
    }
}

void PackageInstaller::check(const ZipArchive& archive) {
    std::uint64_t declaredBytes = 0;
    for (const ZipEntry& entry : archive.entries()) {
        if (auto problem = nameProblem(entry.name)) {
            fail(fmt::format("Invalid package entry \"{}\": {}", printable(entry.name), *problem),
                 fmt::format("The update package is invalid: its entry \"{}\" cannot be unpacked ({}).",
                             printable(entry.name), *problem));
        }
        declaredBytes += entry.declaredSize;
        if (entry.declaredSize > maxUnpackedBytes || declaredBytes > maxUnpackedBytes) {
            fail(fmt::format("Invalid package: its entries declare more than {} bytes", maxUnpackedBytes),
                 "The update package is invalid: it is larger than 1 GiB unpacked.");
        }
    }
}

void PackageInstaller::writeFile(const ZipArchive& archive, const ZipEntry& entry) {
    const std::string name = printable(entry.name);
    logger.info(fmt::format("Processing {}", name));
    const std::filesystem::path target = targetOf(entry);
    std::filesystem::create_directories(target.parent_path());
    const auto status = std::filesystem::symlink_status(target);
    const bool existed = std::filesystem::exists(status);
    if (existed && !std::filesystem::is_regular_file(status)) {
        const std::string text = fmt::format("Cannot replace {}: it is not a regular file.", name);
        fail(text, text);
    }
    const std::string bytes = archive.read(entry);
    try {
        replaceFile(target, bytes);
    } catch (const ReplaceError&) {
        if (!existed) {
            throw;
        }
        const std::string text = fmt::format(
            "Error deleting {} for update. The file might be in use, please make sure that X-Plane is not running.",
            name);
        fail(text, text);
    }
}

void PackageInstaller::makeFolder(const ZipEntry& entry) {
    const std::string name = printable(entry.name);
    logger.info(fmt::format("Processing directory {}", name));
    const std::filesystem::path target = targetOf(entry);
    const auto status = std::filesystem::symlink_status(target);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        const std::string text = fmt::format("Cannot create the folder {}: something else is in its place.", name);
        fail(text, text);
    }
    std::filesystem::create_directories(target);
}

std::filesystem::path PackageInstaller::targetOf(const ZipEntry& entry) const {
    std::filesystem::path target = (pluginsFolder / entry.name).lexically_normal();
    // A folder's name ends in "/"; without its last component trimmed, checks would follow a link.
    return target.has_filename() ? target : target.parent_path();
}

void PackageInstaller::fail(const std::string& logLine, const std::string& message) {
    logger.severe(logLine);
    throw UpdateFailure(message);
}

} // namespace updater
