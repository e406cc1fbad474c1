/*
 * Checks a ZIP file's directory using only plain file reads, before a library loads it.
 * directoryOf finds the end record in the file's tail, follows a ZIP64 locator if one stands
 * before it, and returns what the records claim as a Directory. checkDirectoryRecords compares the
 * claimed count with the cap, and checkRecords then walks the directory itself and holds it to the
 * claimed place, size and count. Each mismatch throws through damaged, and the steps share the
 * file's position, so each one seeks before it reads.
 */
#include "updater/package/zip_directory_check.h"

#include "updater/package/name_bounds.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace updater {
namespace {

constexpr std::string_view endSignature("PK\x05\x06", 4);
constexpr std::string_view zip64LocatorSignature("PK\x06\x07", 4);
constexpr std::string_view zip64EndSignature("PK\x06\x06", 4);
constexpr std::string_view entrySignature("PK\x01\x02", 4);
// The sizes of the records' fixed parts; the comment, names and extra fields that may follow are
// counted separately.
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t zip64LocatorSize = 20;
constexpr std::size_t zip64EndSize = 56;
constexpr std::size_t entryRecordSize = 46;
constexpr std::size_t maxCommentSize = 0xffff;

std::runtime_error damaged(const std::string& reason) {
    return std::runtime_error(fmt::format("The downloaded package is damaged: {}", reason));
}

// Reads a little-endian number by starting at its last, most significant byte. The bytes 2A 01
// give 0x01 first, then 0x01 << 8 | 0x2A = 298. The caller must keep at + size within bytes and
// size at most 8. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended.
std::uint64_t little(std::string_view bytes, std::size_t at, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

bool seekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Leaves the position at the file's end, so whoever reads next has to seek.
std::uint64_t sizeOf(std::FILE* file) {
#ifdef _WIN32
    const bool atEnd = _fseeki64(file, 0, SEEK_END) == 0;
    const auto size = _ftelli64(file);
#else
    const bool atEnd = fseeko(file, 0, SEEK_END) == 0;
    const auto size = ftello(file);
#endif
    if (!atEnd || size < 0) {
        throw damaged("it cannot be read.");
    }
    return static_cast<std::uint64_t>(size);
}

// Exactly that many bytes from the offset, or nothing.
std::optional<std::string> bytesAt(std::FILE* file, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    if (!seekTo(file, offset) || std::fread(bytes.data(), 1, size, file) != size) {
        return std::nullopt;
    }
    return bytes;
}

// What the end records say of the directory.
struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    // Where the end records begin, which is where the directory must end.
    std::uint64_t end = 0;
};

// The one end-of-directory record whose comment reaches the file's end, as a strict reader takes
// it; with two such, readers could choose differently, so that is damaged too.
std::uint64_t endRecordOffset(const std::string& tail, std::uint64_t tailOffset) {
    std::optional<std::uint64_t> found;
    for (std::size_t at = tail.find(endSignature); at != std::string::npos; at = tail.find(endSignature, at + 1)) {
        // The signature may also occur by chance, inside a comment for instance, so a match counts
        // only if its 22 bytes and the comment length stored at 20 end exactly at the tail's end.
        // In a tail of 132 bytes, a match at 100 needs a comment length of 10. The first test
        // keeps little from reading past the tail.
        if (at + endRecordSize > tail.size() || at + endRecordSize + little(tail, at + 20, 2) != tail.size()) {
            continue;
        }
        if (found) {
            throw damaged("it has more than one end-of-directory record.");
        }
        found = tailOffset + at;
    }
    if (!found) {
        throw damaged("it has no end-of-directory record.");
    }
    return *found;
}

// Each field of the end record must be the ZIP64 record's, or the value that sends a reader there.
Directory zip64Directory(std::FILE* file, const std::string& endRecord, std::uint64_t locatorOffset,
                         const std::string& locator) {
    const std::uint64_t recordOffset = little(locator, 8, 8);
    // The first comparison keeps the subtraction from wrapping below zero; the second leaves room
    // for the whole 56-byte record before the locator.
    const bool beforeLocator = recordOffset <= locatorOffset && locatorOffset - recordOffset >= zip64EndSize;
    const auto record = beforeLocator ? bytesAt(file, recordOffset, zip64EndSize) : std::nullopt;
    if (!record || !record->starts_with(zip64EndSignature)) {
        throw damaged("its ZIP64 end record cannot be read.");
    }
    struct Field {
        std::size_t thirtyTwoBit;
        std::size_t sixtyFourBit;
        std::size_t size;
    };
    // Pairs each field's place in the end record with its place in the ZIP64 record: entries on
    // this disk, entries in all, directory size, directory offset. A 2-byte count of 0xffff only
    // points to the ZIP64 record and is not compared, while a count of 12 must be 12 there too.
    for (const Field field : {Field{8, 24, 2}, Field{10, 32, 2}, Field{12, 40, 4}, Field{16, 48, 4}}) {
        const std::uint64_t value = little(endRecord, field.thirtyTwoBit, field.size);
        const std::uint64_t escape = field.size == 2 ? 0xffff : 0xffffffff;
        if (value != escape && value != little(*record, field.sixtyFourBit, 8)) {
            throw damaged("its ZIP64 end record and its end record disagree.");
        }
    }
    // With ZIP64 the directory ends where the ZIP64 record begins, not at the plain end record.
    return {little(*record, 32, 8), little(*record, 40, 8), little(*record, 48, 8), recordOffset};
}

Directory directoryOf(std::FILE* file) {
    const std::uint64_t fileSize = sizeOf(file);
    // A comment holds at most 65535 bytes, so the end record starts within the last 65557 bytes. A
    // shorter file is taken whole: min then gives fileSize and the offset is 0.
    const std::uint64_t tailOffset = fileSize - std::min<std::uint64_t>(fileSize, endRecordSize + maxCommentSize);
    const auto tail = bytesAt(file, tailOffset, static_cast<std::size_t>(fileSize - tailOffset));
    if (!tail) {
        throw damaged("it cannot be read.");
    }
    const std::uint64_t endOffset = endRecordOffset(*tail, tailOffset);
    const std::string endRecord = tail->substr(static_cast<std::size_t>(endOffset - tailOffset), endRecordSize);
    // A locator can only stand directly before the end record. Without this test, an end record in
    // the first 20 bytes would make the subtraction wrap.
    if (endOffset >= zip64LocatorSize) {
        const std::uint64_t locatorOffset = endOffset - zip64LocatorSize;
        if (const auto locator = bytesAt(file, locatorOffset, zip64LocatorSize);
            locator && locator->starts_with(zip64LocatorSignature)) {
            return zip64Directory(file, endRecord, locatorOffset, *locator);
        }
    }
    return {little(endRecord, 10, 2), little(endRecord, 12, 4), little(endRecord, 16, 4), endOffset};
}

// Goes through the directory's records without keeping any; each must be whole and within it.
void checkRecords(std::FILE* file, const Directory& directory) {
    // The order matters: only after offset <= end is the difference meaningful. An offset of 1000
    // and an end of 1300 demand a size of exactly 300, so nothing can lie between the directory
    // and its end record.
    if (directory.offset > directory.end || directory.end - directory.offset != directory.size ||
        !seekTo(file, directory.offset)) {
        throw damaged("its end record and its directory disagree on where the directory lies.");
    }
    std::uint64_t left = directory.size;
    std::uint64_t found = 0;
    std::uint64_t namesBytes = 0;
    std::array<char, entryRecordSize> header{};
    while (left > 0) {
        // Tested before the next record is read, so the walk stops after the claimed number of
        // records, however large the directory is.
        if (found == directory.entries) {
            throw damaged(
                fmt::format("its directory holds more entries than its end record counts ({}).", directory.entries));
        }
        if (left < entryRecordSize || std::fread(header.data(), 1, header.size(), file) != header.size() ||
            !std::string_view(header.data(), header.size()).starts_with(entrySignature)) {
            throw damaged("its directory holds something other than entry records.");
        }
        const std::string_view fields(header.data(), header.size());
        const std::uint64_t nameSize = little(fields, 28, 2);
        // The name, extra field and comment follow the fixed part, each with a 2-byte length, so
        // the sum is at most 196605 and fits the long that fseek takes.
        const std::uint64_t tailSize = nameSize + little(fields, 30, 2) + little(fields, 32, 2);
        if (nameSize > name_bounds::maxNameBytes) {
            throw damaged(fmt::format("it has an entry name of {} bytes, longer than any path a file system the "
                                      "updater installs to takes ({} bytes).",
                                      nameSize, name_bounds::maxNameBytes));
        }
        namesBytes += nameSize;
        if (namesBytes > name_bounds::maxNamesTotalBytes) {
            throw damaged(
                fmt::format("its entry names take more than {} bytes together.", name_bounds::maxNamesTotalBytes));
        }
        // left is at least 46 here, so the subtraction cannot wrap. Seeking past a file's end can
        // succeed, so it is the comparison with left that keeps a record within the directory.
        if (left - entryRecordSize < tailSize || std::fseek(file, static_cast<long>(tailSize), SEEK_CUR) != 0) {
            throw damaged("its directory holds something other than entry records.");
        }
        left -= entryRecordSize + tailSize;
        ++found;
    }
    // More records than claimed already threw inside the loop, so only too few remain to be
    // caught. An empty archive, with size 0 and count 0, passes.
    if (found < directory.entries) {
        throw damaged(
            fmt::format("its directory holds fewer entries than its end record counts ({}).", directory.entries));
    }
}

} // namespace

void checkDirectoryRecords(std::FILE* file, std::uint64_t maxEntries) {
    const Directory directory = directoryOf(file);
    // Comes before the walk, so a claimed count over the cap is refused without reading any entry
    // record.
    if (directory.entries > maxEntries) {
        throw damaged(fmt::format("it holds more than {} entries.", maxEntries));
    }
    checkRecords(file, directory);
}

} // namespace updater
