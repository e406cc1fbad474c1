#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace korvid::release {

// One file a run moves into the site: where, and what it is, so a later run can tell it from any
// other file standing there.
struct RecordedFile {
    std::filesystem::path sitePath;
    std::uint64_t bytes = 0;
    std::string md5;

    static RecordedFile of(const std::filesystem::path& file, std::filesystem::path sitePath);
    // Whether the site holds this very file at its place.
    bool isIn(const std::filesystem::path& site) const;
};

// What a run is about to move into the site, written in its work folder before its first move and
// removed after its last: the package, the versions document and the update document, in the
// order they are moved. The next run reads it to finish or undo a run that stopped in between;
// the update document's text is kept, so finishing needs nothing but the record.
struct PublicationRecord {
    std::int32_t buildNumber = 0;
    std::string version;
    RecordedFile package;
    RecordedFile versions;
    RecordedFile update;
    std::string updateDocument;

    // Throws, naming the file and the reason, for a record that is not whole or names a file
    // outside the site; such a record is never acted on.
    static PublicationRecord read(const std::filesystem::path& file);
    // Refuses what `read` refuses; the record reaches the disk before this returns.
    void write(const std::filesystem::path& file) const;

    // Far above a record's size, so reading one never takes much memory.
    static constexpr std::uintmax_t kMaxBytes = 64 * 1024;
};

} // namespace korvid::release
