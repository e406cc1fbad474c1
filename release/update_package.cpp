/*
 * Packs a release folder into a new ZIP archive with libzip. filesOf walks the folder, refuses
 * what cannot be packed and sorts the rest; addFile then registers each file with its name, time
 * and mode. The contents are read only when zip_close writes the archive, so the files must stay
 * in place until then. An error before that discards the archive and leaves no file behind.
 */
#include "release/update_package.h"

#include "release/file_modes.h"

#include <fmt/format.h>
#include <zip.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

// 1 January 2020, 00:00 UTC: any fixed time does; the updater applies none.
constexpr std::time_t kEntryTime = 1577836800;

// A file on disk and its entry name: "data/a.txt" in the release folder becomes
// "Korvid/data/a.txt".
struct PackagedFile {
    fs::path file;
    std::string name;
};

// Why the package cannot hold what stands at `entry`, or empty: it holds plain files and the
// folders they are in, which is all the updater installs.
std::string refusalOf(const fs::directory_entry& entry) {
    // Asked first, because the two questions below follow links and would take a link to a file
    // for the file.
    if (entry.is_symlink()) {
        return "is a link; the package holds files and folders only: put the file itself there";
    }
    if (entry.is_directory()) {
        return fs::is_empty(entry.path()) ? "is an empty folder, which the package cannot carry: remove it" : "";
    }
    return entry.is_regular_file() ? "" : "is neither a file nor a folder";
}

// Folders get no entry of their own; they live on in the names of their files, which is why an
// empty one is refused.
std::vector<PackagedFile> filesOf(const fs::path& folder) {
    std::vector<PackagedFile> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (const auto refusal = refusalOf(entry); !refusal.empty()) {
            throw std::runtime_error(fmt::format("{} in the release folder {}", entry.path().string(), refusal));
        }
        if (entry.is_regular_file()) {
            // Forward slashes and UTF-8, as ZIP names need, whatever the platform's own form. The
            // characters are copied one by one since a u8string does not convert to a string.
            const std::u8string relative = entry.path().lexically_relative(folder).generic_u8string();
            files.push_back({entry.path(), std::string(UpdatePackage::kTopFolder) + "/" +
                                               std::string(relative.begin(), relative.end())});
        }
    }
    const std::string version = std::string(UpdatePackage::kTopFolder) + "/version.json";
    // The walk comes in no set order. False sorts before true, so "Korvid/version.json" follows
    // even "Korvid/z.txt", while a version.json in a subfolder keeps its place by name.
    std::sort(files.begin(), files.end(), [&](const PackagedFile& a, const PackagedFile& b) {
        return std::make_pair(a.name == version, a.name) < std::make_pair(b.name == version, b.name);
    });
    return files;
}

std::string zipErrorOf(zip_t* archive) {
    return zip_error_strerror(zip_get_error(archive));
}

// The file's release mode as a Unix archiver stores them, so a hand-unpacked updater can run and
// nothing unpacks group-writable.
zip_uint32_t unixAttributes(const fs::path& file) {
    const auto permissions = static_cast<zip_uint32_t>(releaseModeOf(file));
    // ZIP keeps the Unix mode in the upper 16 bits: a plain file with mode 0644 is 0100644, or
    // 0x81A4, stored as 0x81A40000.
    return (static_cast<zip_uint32_t>(S_IFREG) | permissions) << 16;
}

void addFile(zip_t* archive, const PackagedFile& packaged) {
    zip_source_t* source = zip_source_file(archive, packaged.file.c_str(), 0, -1);
    if (source == nullptr) {
        throw std::runtime_error(fmt::format("Cannot read {}: {}", packaged.file.string(), zipErrorOf(archive)));
    }
    const zip_int64_t index = zip_file_add(archive, packaged.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // The archive owns the source only once the add succeeds; until then it must be freed
        // here.
        zip_source_free(source);
        throw std::runtime_error(fmt::format("Cannot add {}: {}", packaged.name, zipErrorOf(archive)));
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, at, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(archive, at, kEntryTime, 0) != 0 ||
        zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, unixAttributes(packaged.file)) != 0) {
        throw std::runtime_error(fmt::format("Cannot add {}: {}", packaged.name, zipErrorOf(archive)));
    }
}

} // namespace

void UpdatePackage::write(const fs::path& folder, const fs::path& archivePath) {
    int error = 0;
    zip_t* opened = zip_open(archivePath.c_str(), ZIP_CREATE | ZIP_EXCL, &error);
    if (opened == nullptr) {
        // Without an archive there is only a code, so the reason is built from it, and its text
        // copied before zip_error_fini frees it.
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        throw std::runtime_error(fmt::format("Cannot make {}: {}", archivePath.string(), text));
    }
    // Any throw from here on drops the archive unwritten.
    std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, &zip_discard);
    for (const auto& packaged : filesOf(folder)) {
        addFile(archive.get(), packaged);
    }
    // The files are read and compressed here.
    if (zip_close(archive.get()) != 0) {
        throw std::runtime_error(fmt::format("Cannot write {}: {}", archivePath.string(), zipErrorOf(archive.get())));
    }
    // A successful close has already freed the archive; discarding it too would free it twice.
    archive.release();
}

} // namespace korvid::release
