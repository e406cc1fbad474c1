#pragma once

#include "updater/util/update_logger.h"
#include "updater/util/zip_archive.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

// Unpacks a downloaded package over the plug-in's files in the simulator's plug-ins folder.
class PackageInstaller {
public:
    static constexpr std::uint64_t maxUnpackedBytes = std::uint64_t{1} << 30;

    PackageInstaller(std::filesystem::path pluginsFolder, UpdateLogger& logger,
                     std::function<void(double)> onExtractProgress);

    // Checks every entry before writing anything; throws UpdateFailure (already logged) for a
    // package that must not be unpacked or a target that must not be replaced.
    void install(const ZipArchive& archive);

    // Why an entry's name may not be unpacked, or nothing when it may.
    static std::optional<std::string> nameProblem(std::string_view name);

private:
    void check(const ZipArchive& archive);
    void writeFile(const ZipArchive& archive, const ZipEntry& entry);
    void makeFolder(const ZipEntry& entry);
    std::filesystem::path targetOf(const ZipEntry& entry) const;
    [[noreturn]] void fail(const std::string& logLine, const std::string& message);

    std::filesystem::path pluginsFolder;
    UpdateLogger& logger;
    std::function<void(double)> onExtractProgress;
};

} // namespace updater
