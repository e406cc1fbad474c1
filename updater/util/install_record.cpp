/*
 * Writes the tab-separated record of an install and reads it back. The writer opens a file under a
 * provisional name, gathers lines into pieces and must be ended with finish, which adds the end
 * line, closes the file and renames it. Reading looks under the normal name, then under the undo
 * name, and parses strictly: an unknown line, a missing end or text after the end raises
 * Unreadable instead of giving a partial record.
 */
#include "updater/util/install_record.h"

#include "updater/util/no_link_reading.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <system_error>

namespace updater {
namespace {

constexpr std::string_view firstLine = "korvid install record 1";
constexpr std::string_view lastLine = "end";
constexpr const char* partName = "install-record.part";
// Written in pieces, so the record of a large package is never held whole.
constexpr std::size_t pieceBytes = 64 * 1024;

std::string readAll(std::FILE* file) {
    std::string text;
    char buffer[64 * 1024];
    // fread returns 0 at the end of the file and on an error alike, so the caller has to ask
    // ferror afterwards, while the file is still open.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    return text;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        // For the last field tab is npos, and npos minus start is still a huge count, which substr
        // cuts to what is left.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// A written length that is a number and names a part of the path: its start, or up to a slash.
bool isLength(std::string_view text, std::size_t pathLength) {
    // At most nine digits keep the value within even a 32-bit unsigned long, so stoul cannot
    // throw.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    // Strictly less, so some of the path is left to create: for "a/b" a length of 1 passes and 3
    // does not.
    return std::stoul(std::string(text)) < pathLength;
}

InstallRecord parse(std::string_view text) {
    InstallRecord record;
    bool whole = false;
    bool first = true;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        // Every line needs its newline, the end line too, and nothing may follow the end line, not
        // even an empty line.
        if (end == std::string_view::npos || whole) {
            throw InstallRecord::Unreadable("it is cut short or runs on past its end");
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const auto fields = fieldsOf(line);
        if (first) {
            if (line != firstLine) {
                throw InstallRecord::Unreadable("it does not begin as a record does");
            }
            first = false;
        } else if (line == lastLine) {
            whole = true;
        } else if (fields.size() == 3 && fields[0] == "folders" && !fields[2].empty() &&
                   isLength(fields[1], fields[2].size())) {
            record.folders.push_back(
                InstallRecord::Folders{std::stoul(std::string(fields[1])), std::string(fields[2])});
        } else if (fields.size() == 4 && fields[0] == "file" && !fields[1].empty() && !fields[3].empty() &&
                   (fields[2] == "new" || fields[2] == "replaces")) {
            // The line holds the staged name, the kind and then the target, while File begins with
            // the target, hence the swapped indices.
            record.files.push_back(
                InstallRecord::File{std::string(fields[3]), std::string(fields[1]), fields[2] == "replaces"});
        } else {
            throw InstallRecord::Unreadable("a line of it has no meaning");
        }
    }
    if (!whole) {
        throw InstallRecord::Unreadable("it is cut short");
    }
    return record;
}

} // namespace

InstallRecord::Writer::Writer(StagingFolder& staging) : staging(staging), record(staging.createFile(partName)) {
    add(fmt::format("{}\n", firstLine));
}

void InstallRecord::Writer::folders(std::size_t writtenLength, std::string_view deepest) {
    add(fmt::format("folders\t{}\t{}\n", writtenLength, deepest));
}

void InstallRecord::Writer::file(std::string_view staged, bool replacesOld, std::string_view target) {
    add(fmt::format("file\t{}\t{}\t{}\n", staged, replacesOld ? "replaces" : "new", target));
}

void InstallRecord::Writer::add(std::string_view line) {
    piece += line;
    // Lines are not split, so a piece can pass the limit by part of a line; what stays below it
    // waits for finish.
    if (piece.size() >= pieceBytes) {
        record.write(piece);
        piece.clear();
    }
}

void InstallRecord::Writer::finish() {
    add(fmt::format("{}\n", lastLine));
    record.write(piece);
    piece.clear();
    staging.close(record);
    // Under its name only once whole, so a record that is there was meant to be read.
    staging.rename(partName, fileName);
}

std::optional<InstallRecord::Found> InstallRecord::readFrom(const std::filesystem::path& stagingFolder) {
    // The normal name is tried first and wins if both are there; the name that was found decides
    // undoing.
    for (const bool undoing : {false, true}) {
        const std::filesystem::path path = stagingFolder / (undoing ? undoName : fileName);
        std::error_code error;
        // symlink_status looks at the entry itself, so a link whose target is gone still counts as
        // a record that is there.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            continue;
        }
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, std::fclose);
        try {
            file.reset(openForReadingNoLink(path));
        } catch (const std::system_error& failure) {
            throw Unreadable(failure.code().message());
        }
        const std::string text = readAll(file.get());
        if (std::ferror(file.get())) {
            throw Unreadable("it cannot be read");
        }
        return Found{parse(text), undoing};
    }
    return std::nullopt;
}

} // namespace updater
