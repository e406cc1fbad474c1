#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace updater {

struct ZipEntry {
    // What the archive says the entry is, from the Unix mode it stores; most archives store none.
    enum class StoredType { unknown, file, folder, other };

    std::uint64_t index = 0;
    std::string name;
    bool isDirectory = false;
    std::uint64_t declaredSize = 0;
    std::uint16_t compressionMethod = 0;
    bool encrypted = false;
    std::uint32_t crc = 0;
    StoredType storedType = StoredType::unknown;
};

// Why an entry's bytes cannot be read: the reason alone, for a message that names the entry.
class ZipEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A ZIP archive read from an open file, a piece at a time: only the directory and one entry's
// buffer are ever in memory, whatever the archive's size.
class ZipArchive {
public:
    using Sink = std::function<void(std::string_view chunk)>;

    // What a ZIP archive without its 64-bit extension can hold; more is taken for a damaged
    // package, so the directory in memory, and every plan made of it, stays bounded.
    static constexpr std::uint64_t maxEntries = 65535;

    // Takes the file over, closing it when done; reads it from its start. Throws when it is not a
    // readable archive, holds more than maxEntries entries, a name no file system takes or names
    // past their total, or its end records disagree with its directory: all found before the
    // directory is read.
    explicit ZipArchive(std::FILE* file);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<ZipEntry>& entries() const { return entryList; }

    // Hands the decompressed bytes to the sink chunk by chunk. Throws ZipEntryError when they
    // fail to decompress, outgrow or fall short of the declared size (so a forged header cannot
    // make an entry grow without bound) or fail their CRC; the sink has then seen bytes that must
    // not be used.
    void read(const ZipEntry& entry, const Sink& sink) const;

private:
    zip* archive = nullptr;
    std::vector<ZipEntry> entryList;
};

} // namespace updater
