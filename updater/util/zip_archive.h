#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace updater {

struct ZipEntry {
    std::uint64_t index = 0;
    std::string name;
    bool isDirectory = false;
    std::uint64_t declaredSize = 0;
};

// A ZIP archive read from memory; the bytes must outlive the archive.
class ZipArchive {
public:
    // Throws when the bytes are not a readable archive.
    explicit ZipArchive(std::string_view bytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    const std::vector<ZipEntry>& entries() const { return entryList; }

    // The decompressed bytes; throws when they differ from the declared size or fail their CRC,
    // so a forged header cannot make an entry grow without bound.
    std::string read(const ZipEntry& entry) const;

private:
    zip* archive = nullptr;
    std::vector<ZipEntry> entryList;
};

} // namespace updater
