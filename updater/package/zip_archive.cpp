/*
 * Opens a downloaded package as a ZIP archive through libzip and streams its entries. The
 * constructor has checkDirectoryRecords go through the directory straight from the file, and only
 * then lets libzip load it and copies each entry's header into entryList. read takes such an
 * entry, opens it by its index and passes its bytes through one fixed buffer, holding their number
 * and CRC against the copied values. The libzip handle stays open from constructor to destructor,
 * since read needs it.
 */
#include "updater/package/zip_archive.h"

#include "updater/package/zip_directory_check.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace updater {
namespace {

std::string errorText(zip_error_t* error) {
    return zip_error_strerror(error);
}

std::runtime_error unreadable(const std::string& reason) {
    return std::runtime_error(
        fmt::format("The downloaded package is damaged: it is not a readable ZIP archive ({}).", reason));
}

// The upper 16 bits of the attributes are a Unix mode only when the entry was made on Unix; other
// systems' attributes count as unknown. For example, 0x81A40000 shifts to 0x81A4, octal 100644,
// whose type bits are S_IFREG: a file. Links and devices end up as other.
ZipEntry::StoredType storedType(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 || system != ZIP_OPSYS_UNIX) {
        return ZipEntry::StoredType::unknown;
    }
    const mode_t mode = attributes >> 16;
    switch (mode & S_IFMT) {
    case 0:
        return ZipEntry::StoredType::unknown;
    case S_IFREG:
        return ZipEntry::StoredType::file;
    case S_IFDIR:
        return ZipEntry::StoredType::folder;
    default:
        return ZipEntry::StoredType::other;
    }
}

} // namespace

// A constructor that throws gets no destructor call, so the failure paths release by hand what
// they hold at that point.
ZipArchive::ZipArchive(std::FILE* file) {
    try {
        checkDirectoryRecords(file, maxEntries);
        std::rewind(file);
    } catch (const std::exception&) {
        std::fclose(file);
        throw;
    }
    zip_error_t error;
    zip_error_init(&error);
    // On success the source owns the file and closes it when freed, so fclose appears only on the
    // paths before that. Length -1 means up to the file's end.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    if (source == nullptr) {
        std::fclose(file);
        const std::string text = errorText(&error);
        zip_error_fini(&error);
        throw unreadable(text);
    }
    // On success the archive owns the source; on failure the source is still ours to free.
    archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        zip_source_free(source);
        const std::string text = errorText(&error);
        zip_error_fini(&error);
        throw unreadable(text);
    }
    zip_error_fini(&error);

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        constexpr zip_uint64_t needed =
            ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
        const auto index = static_cast<zip_uint64_t>(i);
        // The stored bytes of the name, so the name check sees them; a guess would turn any name
        // that is not UTF-8 into one read as code page 437.
        if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0 || (stat.valid & needed) != needed) {
            zip_discard(archive);
            throw unreadable(fmt::format("entry {} has no complete header", i));
        }
        ZipEntry entry;
        entry.index = index;
        entry.name = stat.name;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
        entry.declaredSize = stat.size;
        entry.compressionMethod = stat.comp_method;
        entry.encrypted = stat.encryption_method != ZIP_EM_NONE;
        entry.crc = stat.crc;
        entry.storedType = storedType(archive, index);
        entryList.push_back(std::move(entry));
    }
}

ZipArchive::~ZipArchive() {
    zip_discard(archive);
}

void ZipArchive::read(const ZipEntry& entry, const Sink& sink) const {
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, entry.index, 0), zip_fclose);
    if (!file) {
        throw ZipEntryError(fmt::format("it cannot be opened: {}", zip_strerror(archive)));
    }
    std::uint64_t received = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    std::array<char, 64 * 1024> buffer{};
    while (true) {
        const zip_int64_t got = zip_fread(file.get(), buffer.data(), buffer.size());
        if (got < 0) {
            throw ZipEntryError(fmt::format("it does not decompress: {}", zip_file_strerror(file.get())));
        }
        if (got == 0) {
            break;
        }
        received += static_cast<std::uint64_t>(got);
        // Tested before the sink is called, so the sink never gets more than declaredSize bytes.
        // With 70000 declared, a first chunk of 65536 passes; a second of 5000 makes 70536 and
        // throws without being handed on.
        if (received > entry.declaredSize) {
            throw ZipEntryError("it is larger than its declared size");
        }
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
        sink(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
    if (received != entry.declaredSize) {
        throw ZipEntryError("it is smaller than its declared size");
    }
    if (crc != entry.crc) {
        throw ZipEntryError("it fails its CRC check");
    }
}

} // namespace updater
