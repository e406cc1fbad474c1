/*
 * Makes ZIP archives for tests and then alters their bytes. The builder gathers entries in order,
 * has libzip write them to a scratch file and hands back that file's content as a string. The
 * functions after it work on such strings without libzip, through little-endian reads and writes
 * at fixed offsets. Those that replace the end records first ask directoryOf where the records
 * begin, cut the archive there and append new ones, so entries and directory keep their places.
 */
#include "ZipBuilder.h"

#include "TemporaryTree.h"

#include "updater/files/utf8_path.h"

#include <cstdint>
#include <stdexcept>
#include <zip.h>

namespace updater::test {

ZipBuilder& ZipBuilder::file(std::string name, std::string bytes) {
    entries.push_back({std::move(name), std::move(bytes), false});
    return *this;
}

ZipBuilder& ZipBuilder::stored(std::string name, std::string bytes) {
    entries.push_back({std::move(name), std::move(bytes), false, true});
    return *this;
}

ZipBuilder& ZipBuilder::folder(std::string name) {
    entries.push_back({std::move(name), {}, true});
    return *this;
}

// Nothing is kept between calls, so more entries can be added afterwards and a later call writes
// the whole archive anew.
std::string ZipBuilder::bytes() const {
    TemporaryFolder scratch;
    const auto path = scratch.path() / "package.zip";
    int error = 0;
    zip_t* archive = zip_open(utf8Text(path).c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create a test archive");
    }
    for (const Entry& entry : entries) {
        // A name that is not UTF-8 goes in as its bytes, marked as no encoding.
        const zip_flags_t encoding = isValidUtf8(entry.name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW;
        zip_int64_t added = -1;
        if (entry.isFolder) {
            added = zip_dir_add(archive, entry.name.c_str(), encoding);
        } else {
            // The final 0 leaves the buffer with the entry. libzip reads it only in zip_close, so
            // the entries must stay unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
            // With ZIP_FL_OVERWRITE a second file of the same name replaces the first. Folders are
            // added without it, so a repeated folder name fails.
            added = zip_file_add(archive, entry.name.c_str(), source, encoding | ZIP_FL_OVERWRITE);
            if (added < 0) {
                // A source that was added belongs to the archive; only a rejected one is still
                // ours to free.
                zip_source_free(source);
            } else {
                zip_set_file_compression(archive, static_cast<zip_uint64_t>(added),
                                         entry.isStored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
            }
        }
        if (added < 0) {
            // The text belongs to the archive, so it is copied before zip_discard frees both.
            std::string text = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot add test entry " + entry.name + ": " + text);
        }
    }
    // The data is compressed and written here, so errors can still appear. A failed close leaves
    // the archive open, hence the discard. With no entries libzip writes no file.
    if (zip_close(archive) != 0) {
        std::string text = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write the test archive: " + text);
    }
    return readFile(path);
}

namespace {

std::uint16_t read16(const std::string& bytes, std::size_t at) {
    // Without the unsigned casts a byte from 0x80 up would be sign-extended and spoil the upper
    // bits. Bytes 34 12 give 0x1234.
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1])
                                                                                  << 8);
}

std::uint32_t read32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

std::uint64_t read64(const std::string& bytes, std::size_t at) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    return std::uint64_t{read32(bytes, at + 4)} << 32 | read32(bytes, at);
}

void write16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void write32(std::string& bytes, std::size_t at, std::uint32_t value) {
    write16(bytes, at, static_cast<std::uint16_t>(value & 0xffff));
    write16(bytes, at + 2, static_cast<std::uint16_t>(value >> 16));
}

void write64(std::string& bytes, std::size_t at, std::uint64_t value) {
    write32(bytes, at, static_cast<std::uint32_t>(value & 0xffffffff));
    write32(bytes, at + 4, static_cast<std::uint32_t>(value >> 32));
}

// What the end records of an archive made here (no comment) say, and where they begin.
struct Directory {
    std::uint64_t entries;
    std::uint64_t size;
    std::uint64_t offset;
    std::size_t endRecordsStart;
};

Directory directoryOf(const std::string& archive) {
    const std::size_t end = archive.size() - 22;
    if (archive.compare(end, 4, "PK\x05\x06", 4) != 0) {
        throw std::runtime_error("no end-of-directory record at the archive's end");
    }
    // A ZIP64 locator, if present, is the 20 bytes just before the end record, and its byte 8
    // holds the ZIP64 record's offset. That offset becomes endRecordsStart, so cutting there drops
    // all three records.
    if (end >= 20 && archive.compare(end - 20, 4, "PK\x06\x07", 4) == 0) {
        const std::size_t zip64 = read64(archive, end - 20 + 8);
        return {read64(archive, zip64 + 32), read64(archive, zip64 + 40), read64(archive, zip64 + 48), zip64};
    }
    return {read16(archive, end + 10), read32(archive, end + 12), read32(archive, end + 16), end};
}

std::string endRecord(std::uint16_t entries, const Directory& directory) {
    std::string record(22, '\0');
    record.replace(0, 4, "PK\x05\x06");
    write16(record, 8, entries);
    write16(record, 10, entries);
    write32(record, 12, static_cast<std::uint32_t>(directory.size));
    write32(record, 16, static_cast<std::uint32_t>(directory.offset));
    return record;
}

// Offsets of the fields in the local header and in the central directory record.
struct Field {
    std::size_t local;
    std::size_t central;
};
// Central offsets are two higher because that record has one more two-byte field after its
// signature.
constexpr Field flags{6, 8};
constexpr Field method{8, 10};
constexpr Field crc{14, 16};
constexpr Field size{22, 24};

} // namespace

std::string withFlaw(std::string archive, const std::string& name, EntryFlaw flaw) {
    const std::string signature("PK\x01\x02", 4);
    for (std::size_t central = archive.find(signature); central != std::string::npos;
         central = archive.find(signature, central + 1)) {
        const std::size_t nameLength =
            static_cast<unsigned char>(archive[central + 28]) | static_cast<unsigned char>(archive[central + 29]) << 8;
        // The whole stored name must equal the one asked for; a mere prefix does not match.
        if (archive.compare(central + 46, nameLength, name) != 0) {
            continue;
        }
        const std::size_t local = read32(archive, central + 42);
        auto set16 = [&](Field field, std::uint16_t value) {
            write16(archive, local + field.local, value);
            write16(archive, central + field.central, value);
        };
        auto set32 = [&](Field field, std::uint32_t value) {
            write32(archive, local + field.local, value);
            write32(archive, central + field.central, value);
        };
        switch (flaw) {
        case EntryFlaw::badCrc:
            set32(crc, read32(archive, central + crc.central) ^ 1u);
            break;
        case EntryFlaw::encrypted:
            // read32 also picks up the two bytes after the flags, which the cast drops. Only the
            // encryption bit changes; the data stays as it was.
            set16(flags, static_cast<std::uint16_t>(read32(archive, central + flags.central) | 1u));
            break;
        case EntryFlaw::unknownMethod:
            set16(method, 77);
            break;
        case EntryFlaw::inflatesPastDeclaredSize:
            // An entry of 400 bytes now declares 100, while its compressed data still yields 400.
            // The content needs at least one byte for the sizes to differ.
            set32(size, read32(archive, central + size.central) / 4);
            break;
        }
        return archive;
    }
    throw std::runtime_error("no entry " + name + " to flaw");
}

std::string withEntryCount(std::string archive, std::uint16_t count) {
    const Directory directory = directoryOf(archive);
    archive.resize(directory.endRecordsStart);
    return archive + endRecord(count, directory);
}

std::string withZip64EndRecords(std::string archive, std::uint64_t count,
                                std::optional<std::uint16_t> thirtyTwoBitCount) {
    const Directory directory = directoryOf(archive);
    archive.resize(directory.endRecordsStart);
    std::string zip64(56, '\0');
    zip64.replace(0, 4, "PK\x06\x06");
    // The size field leaves out the signature and itself, 12 bytes: 56 - 12 = 44.
    write64(zip64, 4, zip64.size() - 12);
    write16(zip64, 12, 45);
    write16(zip64, 14, 45);
    write64(zip64, 24, count);
    write64(zip64, 32, count);
    write64(zip64, 40, directory.size);
    write64(zip64, 48, directory.offset);
    std::string locator(20, '\0');
    locator.replace(0, 4, "PK\x06\x07");
    // Taken after the cut and before appending, the size is where the ZIP64 record will start. If
    // 300 bytes remain, the record is at 300, the locator at 356 and the end record at 376.
    write64(locator, 8, archive.size());
    write32(locator, 16, 1);
    return archive + zip64 + locator + endRecord(thirtyTwoBitCount.value_or(0xffff), directory);
}

// The caller owns the file and must fclose it, which also deletes it.
std::FILE* openAsFile(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        throw std::runtime_error("cannot write a temporary archive file");
    }
    std::rewind(file);
    return file;
}

// All counts, sizes and offsets are zero, and directoryOf accepts it with the end record at 0.
std::string emptyArchive() {
    std::string record(22, '\0');
    record.replace(0, 4, "PK\x05\x06");
    return record;
}

} // namespace updater::test
