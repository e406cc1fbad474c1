#include "updater/install/install_record.h"

#include "updater/files/no_link_reading.h"
#include "updater/package/case_folding.h"
#include "updater/package/md5.h"
#include "updater/package/md5_digest.h"
#include "updater/package/package_names.h"
#include "updater/program/update_logger.h"

#include <fmt/format.h>

#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace updater {
namespace {

constexpr std::string_view firstLine = "korvid install record 2";
constexpr std::string_view lastLine = "end";
// Written in pieces, so the record of a large package is never held whole.
constexpr std::size_t pieceBytes = 64 * 1024;

using OpenFile = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string readAll(std::FILE* file) {
    std::string text;
    char buffer[64 * 1024];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        text.append(buffer, got);
    }
    return text;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// A decimal number without leading zeros that fits the type; nothing otherwise.
std::optional<std::uint64_t> numberOf(std::string_view text) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string_view::npos ||
        (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    return std::stoull(std::string(text));
}

std::optional<std::array<unsigned char, 16>> digestOf(std::string_view text) {
    constexpr std::string_view digits = "0123456789abcdef";
    std::array<unsigned char, 16> digest{};
    if (text.size() != 2 * digest.size() || text.find_first_not_of(digits) != std::string_view::npos) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < digest.size(); ++i) {
        digest[i] = static_cast<unsigned char>(digits.find(text[2 * i]) * 16 + digits.find(text[2 * i + 1]));
    }
    return digest;
}

std::optional<InstallRecord::Content> contentOf(std::string_view size, std::string_view digest) {
    const auto bytes = numberOf(size);
    const auto md5 = digestOf(digest);
    if (!bytes || !md5) {
        return std::nullopt;
    }
    return InstallRecord::Content{*bytes, *md5};
}

std::string written(const InstallRecord::Content& content) {
    return fmt::format("{}\t{}", content.size, md5HexOf(content.md5));
}

// Every name is one this updater's plan and staging folder could have written, so what the next
// start does with a record stays inside the plug-in folder and the record's own staging folder.
void checkName(std::string_view name) {
    if (auto problem = package_names::recordedNameProblem(name)) {
        throw InstallRecord::Unreadable(
            fmt::format("it names \"{}\", which no install writes: {}", printable(name), *problem));
    }
}

InstallRecord::Folders foldersOf(const std::vector<std::string_view>& fields) {
    const auto length = numberOf(fields[1]);
    const std::string_view deepest = fields[2];
    checkName(deepest);
    // The folder that was there ends at a slash: none at all, or a whole folder of the path.
    if (!length || *length >= deepest.size() || (*length > 0 && deepest[*length] != '/')) {
        throw InstallRecord::Unreadable("a run of its folders does not begin at a folder");
    }
    return InstallRecord::Folders{static_cast<std::size_t>(*length), std::string(deepest)};
}

InstallRecord::File fileOf(const std::vector<std::string_view>& fields) {
    const bool replaces = fields[4] == "replaces";
    const auto newContent = contentOf(fields[2], fields[3]);
    const auto oldContent = replaces ? contentOf(fields[5], fields[6]) : std::nullopt;
    if (!newContent || (replaces && !oldContent)) {
        throw InstallRecord::Unreadable("a file of it has no size or digest");
    }
    if (!StagingFolder::isStagedName(fields[1])) {
        throw InstallRecord::Unreadable(
            fmt::format("it names \"{}\" in the staging folder, which no install makes there", printable(fields[1])));
    }
    const std::string_view target = fields.back();
    checkName(target);
    return InstallRecord::File{std::string(target), std::string(fields[1]), *newContent, oldContent};
}

bool isFileLine(const std::vector<std::string_view>& fields) {
    return fields[0] == "file" &&
           ((fields.size() == 6 && fields[4] == "new") || (fields.size() == 8 && fields[4] == "replaces"));
}

// Each target once, compared as a case-insensitive file system compares names, as the plan
// compared the package's, and each staged name once: two moves onto one name, or two from one
// file, are nothing an install does.
// The names are views into the record's text, which outlives the sets.
void checkNamedOnce(std::string_view target, std::string_view stagedName, std::unordered_set<std::string>& targets,
                    std::unordered_set<std::string_view>& staged) {
    if (!targets.insert(foldCase(target)).second) {
        throw InstallRecord::Unreadable(fmt::format("it names \"{}\" twice", printable(target)));
    }
    if (!staged.insert(stagedName).second) {
        throw InstallRecord::Unreadable(
            fmt::format("it names \"{}\" in the staging folder twice", printable(stagedName)));
    }
}

InstallRecord parse(std::string_view text) {
    InstallRecord record;
    std::unordered_set<std::string> targets;
    std::unordered_set<std::string_view> staged;
    bool whole = false;
    bool first = true;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos || whole) {
            throw InstallRecord::Unreadable("it is cut short or runs on past its end");
        }
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        const auto fields = fieldsOf(line);
        if (first) {
            if (line != firstLine) {
                throw InstallRecord::Unreadable("it does not begin as a record of this updater does");
            }
            first = false;
        } else if (line == lastLine) {
            whole = true;
        } else if (fields.size() == 3 && fields[0] == "folders") {
            record.folders.push_back(foldersOf(fields));
        } else if (isFileLine(fields)) {
            record.files.push_back(fileOf(fields));
            checkNamedOnce(fields.back(), fields[1], targets, staged);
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

std::optional<InstallRecord::Content> InstallRecord::Content::of(const std::filesystem::path& path) {
    try {
        OpenFile file(openForReadingNoLink(path), std::fclose);
        Md5Digest digest;
        Content content;
        char buffer[64 * 1024];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) {
            digest.add(buffer, got);
            content.size += got;
        }
        if (std::ferror(file.get())) {
            return std::nullopt;
        }
        content.md5 = digest.finish();
        return content;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

InstallRecord::Writer::Writer(StagingFolder& staging)
    : staging(staging), record(staging.createFile(std::string(partName))) {
    add(fmt::format("{}\n", firstLine));
}

void InstallRecord::Writer::folders(std::size_t writtenLength, std::string_view deepest) {
    add(fmt::format("folders\t{}\t{}\n", writtenLength, deepest));
}

// The new file's content first; after "replaces", that of the old installed file it keeps.
void InstallRecord::Writer::file(std::string_view stagedNewName, const Content& newContent,
                                 const std::optional<Content>& oldContent, std::string_view target) {
    if (oldContent) {
        add(fmt::format("file\t{}\t{}\treplaces\t{}\t{}\n", stagedNewName, written(newContent), written(*oldContent),
                        target));
    } else {
        add(fmt::format("file\t{}\t{}\tnew\t{}\n", stagedNewName, written(newContent), target));
    }
}

void InstallRecord::Writer::add(std::string_view line) {
    piece += line;
    if (piece.size() >= pieceBytes) {
        record.write(piece);
        piece.clear();
    }
}

void InstallRecord::Writer::finishWithStagingOnDisk() {
    add(fmt::format("{}\n", lastLine));
    record.write(piece);
    piece.clear();
    staging.close(record);
    // It and every file it names on disk first, so a power cut never leaves a record that speaks of
    // files the disk does not hold.
    staging.writeToDisk();
    // Under its name only once whole, so a record that is there was meant to be read.
    staging.rename(std::string(partName), std::string(fileName));
    staging.sync();
}

std::optional<InstallRecord::Found> InstallRecord::readFrom(const std::filesystem::path& stagingFolder) {
    const auto isThere = [&stagingFolder](std::string_view name) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(stagingFolder / name, error));
    };
    // An install renames its record in one step when its put-back begins: one of them, never both.
    if (isThere(fileName) && isThere(undoName)) {
        throw Unreadable(fmt::format("the staging folder holds both \"{}\" and \"{}\", which no install leaves",
                                     fileName, undoName));
    }
    for (const bool undoing : {false, true}) {
        const std::filesystem::path path = stagingFolder / (undoing ? undoName : fileName);
        if (!isThere(undoing ? undoName : fileName)) {
            continue;
        }
        OpenFile file(nullptr, std::fclose);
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
