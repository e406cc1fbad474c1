#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace updater::test {

// Builds ZIP archives with any entry names, including ones the updater must refuse. Files are
// deflated, unless added as stored.
class ZipBuilder {
public:
    ZipBuilder& file(std::string name, std::string bytes);
    ZipBuilder& stored(std::string name, std::string bytes);
    ZipBuilder& folder(std::string name);
    std::string bytes() const;

private:
    struct Entry {
        std::string name;
        std::string bytes;
        bool isFolder;
        bool isStored = false;
    };
    std::vector<Entry> entries;
};

enum class EntryFlaw { badCrc, encrypted, unknownMethod, inflatesPastDeclaredSize };

// The archive with one entry's local and central headers changed alike to carry the flaw, as a
// forged or broken archive would.
std::string withFlaw(std::string archive, const std::string& name, EntryFlaw flaw);

// The archive with its end records replaced by one end-of-directory record that gives this entry
// count, its directory left as it was: a count that disagrees with the directory, or one that is
// the true count modulo 65536, as some tools write it for larger archives.
std::string withEntryCount(std::string archive, std::uint16_t count);

// The archive with ZIP64 end records before its end-of-directory record: the ZIP64 one gives
// this count, the other one its own count, or 0xffff (see the ZIP64 one) when none is given.
std::string withZip64EndRecords(std::string archive, std::uint64_t count,
                                std::optional<std::uint16_t> thirtyTwoBitCount = std::nullopt);

// An archive without entries: only the end-of-directory record, 22 bytes.
std::string emptyArchive();

// A temporary file holding the bytes, open at its start, as ZipArchive takes one.
std::FILE* openAsFile(const std::string& bytes);

} // namespace updater::test
