/*
 * Keeps the JSON record of the three files a run moves into the site, and tells whether the site
 * holds such a file. RecordedFile::of takes a file's size and digest, the record carries them
 * through JSON, and isIn later compares them with the site. One set of rules, problemOf, is
 * applied before writing and after reading. The update document's text travels inside the record
 * and must agree with the size and digest recorded for it.
 */
#include "release/publication_record.h"

#include "release/file_reading.h"
#include "release/site_path.h"
#include "release/synced_files.h"
#include "updater/files/utf8_path.h"
#include "updater/package/md5.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <stdexcept>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

// Upper-case digits are refused: digests are compared as plain strings, so they need one spelling.
bool isMd5(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Every rule a reader applies, so the writer refuses the same records; the reason, or empty.
std::string problemOf(const PublicationRecord& record) {
    for (const RecordedFile* file : {&record.package, &record.versions, &record.update}) {
        if (!pathInSite(updater::utf8Text(file->sitePath)) || !isMd5(file->md5)) {
            return fmt::format("\"{}\" is no file in the site with an MD5 digest", updater::utf8Text(file->sitePath));
        }
    }
    // Two entries with one path would make a later move replace the file of an earlier one.
    if (record.package.sitePath == record.versions.sitePath || record.package.sitePath == record.update.sitePath ||
        record.versions.sitePath == record.update.sitePath) {
        return "it names one file twice";
    }
    if (record.updateDocument.size() != record.update.bytes ||
        updater::md5Hex(record.updateDocument) != record.update.md5) {
        return "its update document is not the one it names";
    }
    if (record.version.empty() || !updater::isValidUtf8(record.version)) {
        return "it names no version";
    }
    return {};
}

nlohmann::json fileToJson(const RecordedFile& file) {
    return {{"path", updater::utf8Text(file.sitePath)}, {"bytes", file.bytes}, {"md5", file.md5}};
}

// A missing key or a value of the wrong type throws here; read catches that and reports it as the
// record's problem.
RecordedFile fileFromJson(const nlohmann::json& record, const char* name) {
    const auto& file = record.at(name);
    const auto path = file.at("path").get<std::string>();
    // Checked with the rest of the record by problemOf.
    return {updater::pathFromUtf8(path), file.at("bytes").get<std::uint64_t>(), file.at("md5").get<std::string>()};
}

} // namespace

// `file` is where the bytes are now, `sitePath` where they will stand in the site.
RecordedFile RecordedFile::of(const fs::path& file, fs::path sitePath) {
    return {std::move(sitePath), fs::file_size(file), updater::md5HexOfFile(file)};
}

bool RecordedFile::isIn(const fs::path& site) const {
    const auto file = site / sitePath;
    std::error_code failed;
    // symlink_status does not follow links, so a link to identical bytes does not count as the
    // file. The size is compared first, which spares computing the digest of a file that already
    // differs.
    return fs::is_regular_file(fs::symlink_status(file, failed)) && fs::file_size(file, failed) == bytes && !failed &&
           updater::md5HexOfFile(file) == md5;
}

PublicationRecord PublicationRecord::read(const fs::path& file) {
    PublicationRecord record;
    std::string problem;
    try {
        // Tested before the file is loaded. A missing file throws here as well and ends in the
        // same message.
        if (fs::file_size(file) > kMaxBytes) {
            throw std::runtime_error(fmt::format("it is larger than {} bytes", kMaxBytes));
        }
        const auto json = readJsonFile(file);
        record.buildNumber = json.at("buildNumber").get<std::int32_t>();
        record.version = json.at("version").get<std::string>();
        record.package = fileFromJson(json, "package");
        record.versions = fileFromJson(json, "versions");
        record.update = fileFromJson(json, "update");
        record.updateDocument = json.at("update").at("text").get<std::string>();
        // Broken rules and exceptions both end up in `problem`, so the one throw below serves them
        // all.
        problem = problemOf(record);
    } catch (const std::exception& error) {
        problem = error.what();
    }
    if (!problem.empty()) {
        throw std::runtime_error(fmt::format("The record of a stopped run, {}, does not read ({}): nothing was changed "
                                             "for it. Compare the site folder with it, then remove it",
                                             file.string(), problem));
    }
    return record;
}

void PublicationRecord::write(const fs::path& file) const {
    if (const auto problem = problemOf(*this); !problem.empty()) {
        throw std::runtime_error("Cannot record this run's moves: " + problem);
    }
    nlohmann::json json = {{"buildNumber", buildNumber},
                           {"version", version},
                           {"package", fileToJson(package)},
                           {"versions", fileToJson(versions)},
                           {"update", fileToJson(update)}};
    // Added after fileToJson, because only the update entry carries its text.
    json["update"]["text"] = updateDocument;
    const auto bytes = json.dump(2) + "\n";
    // The same limit as in read, on the very bytes to be written: 65536 pass both, 65537 are
    // refused here before a file exists.
    if (bytes.size() > kMaxBytes) {
        throw std::runtime_error("Cannot record this run's moves: the record would be too large");
    }
    // Appends to the name, so `record` becomes `record.new`. A stop during the write leaves that
    // file incomplete, not the one under the final name.
    const auto written = fs::path(file) += ".new";
    writeSyncedFile(written, bytes);
    renameSynced(written, file);
}

} // namespace korvid::release
