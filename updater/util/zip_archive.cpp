/*
 * Reads a ZIP archive held in memory through libzip. The constructor opens it read-only with extra
 * consistency checks and lists its entries with their names and declared sizes; read later unpacks
 * one entry by its index and holds it to that size. Failures are thrown as std::runtime_error.
 */
#include "updater/util/zip_archive.h"

#include <fmt/format.h>
#include <zip.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace updater {
namespace {

std::string errorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

} // namespace

ZipArchive::ZipArchive(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        // Copied into a string first, because zip_error_fini frees the text the error holds.
        const std::string text = errorText(&error);
        zip_error_fini(&error);
        throw std::runtime_error(fmt::format("Cannot read the update archive: {}", text));
    }
    archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        // A failed open leaves the source with the caller, so it is freed here. After a successful
        // one it belongs to the archive.
        zip_source_free(source);
        const std::string text = errorText(&error);
        zip_error_fini(&error);
        throw std::runtime_error(fmt::format("Cannot read the update archive: {}", text));
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            // The destructor does not run when the constructor throws, so the archive is released
            // by hand.
            zip_discard(archive);
            throw std::runtime_error(fmt::format("Cannot read entry {} of the update archive", i));
        }
        std::string name = stat.name;
        // A ZIP marks a folder by its name alone: "a/b/" is a folder, "a/b" a file.
        const bool isDirectory = !name.empty() && name.back() == '/';
        entryList.push_back(ZipEntry{static_cast<std::uint64_t>(i), std::move(name), isDirectory, stat.size});
    }
}

ZipArchive::~ZipArchive() {
    zip_discard(archive);
}

std::string ZipArchive::read(const ZipEntry& entry) const {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, entry.index, 0),
                                                            zip_fclose);
    if (!file) {
        throw std::runtime_error(fmt::format("Cannot open archive entry {}: {}", entry.index,
                                             zip_strerror(archive)));
    }
    std::string bytes;
    std::array<char, 64 * 1024> buffer{};
    // Reads on until libzip reports the end instead of stopping at the declared size, since the
    // CRC is checked there and a mismatch comes back as a negative count.
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            throw std::runtime_error(fmt::format("Cannot decompress archive entry {}: {}", entry.index,
                                                 zip_file_strerror(file.get())));
        }
        if (got == 0) {
            break;
        }
        // Checked before appending, so the result never outgrows the declared size. With 100000
        // declared, reads of 65536 and 34464 bytes fit, and one byte more throws.
        if (bytes.size() + static_cast<std::uint64_t>(got) > entry.declaredSize) {
            throw std::runtime_error(
                fmt::format("Archive entry {} is larger than its declared size", entry.index));
        }
        bytes.append(buffer.data(), static_cast<std::size_t>(got));
    }
    if (bytes.size() != entry.declaredSize) {
        throw std::runtime_error(fmt::format("Archive entry {} is smaller than its declared size", entry.index));
    }
    return bytes;
}

} // namespace updater
