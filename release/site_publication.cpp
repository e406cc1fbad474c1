#include "release/site_publication.h"

#include "release/file_reading.h"
#include "release/publication_record.h"
#include "release/scratch_folder.h"
#include "release/site_path.h"
#include "release/stopped_publication.h"
#include "release/update_package.h"
#include "release/updater_reading.h"
#include "foundation/NativeFiles.h"
#include "updater/model/json/versions.h"
#include "updater/util/md5.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

updater::Versions readPublished(const fs::path& document) {
    updater::Versions versions;
    try {
        versions = updater::Versions::fromJson(readJsonFile(document));
    } catch (const std::exception& error) {
        throw std::runtime_error(fmt::format("The published versions document {} does not read as the updater reads "
                                             "it: {}",
                                             document.string(), error.what()));
    }
    for (std::size_t at = 0; at < versions.versions.size(); ++at) {
        const auto& version = versions.versions[at].version;
        if (!version || !version->buildNumber) {
            throw std::runtime_error(fmt::format("The published versions document {} has a record without a build "
                                                 "number (the {}. of its \"versions\"), which fails every user's "
                                                 "update: mend it first",
                                                 document.string(), at + 1));
        }
    }
    return versions;
}

std::int32_t newestBuild(const updater::Versions& versions) {
    std::int32_t newest = -1;
    for (const auto& package : versions.versions) {
        newest = std::max(newest, *package.version->buildNumber);
    }
    return newest;
}

std::uint64_t deviceOf(const fs::path& path) {
    std::error_code error;
    const std::uint64_t volume = native_files::volumeOf(path, error);
    if (error) {
        throw std::runtime_error("Cannot read " + path.string() + ": " + error.message());
    }
    return volume;
}

// Throws when a file stands where a folder of `target` must be.
void requireFolderRoom(const fs::path& target) {
    fs::path folder = target.parent_path();
    while (!fs::exists(fs::symlink_status(folder)) && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    if (!fs::is_directory(folder)) {
        throw std::runtime_error(
            fmt::format("{} is in the way of {}: it is not a folder", folder.string(), target.string()));
    }
}

// Removes the folders a run made, the deepest first; those that are not empty stay.
void removeFolders(std::vector<fs::path> folders) {
    std::sort(folders.begin(), folders.end(),
              [](const fs::path& a, const fs::path& b) { return a.native() > b.native(); });
    for (const auto& folder : folders) {
        native_files::removeFolder(folder);
    }
}

// Makes the folder `target` goes into, noting in `made` each one it makes, and refuses one the
// run cannot rename into.
void makeWritableFolderOf(const fs::path& target, const fs::path& scratch, std::vector<fs::path>& made) {
    const auto folder = target.parent_path();
    for (auto missing = folder; !fs::exists(fs::symlink_status(missing)) && missing.has_relative_path();
         missing = missing.parent_path()) {
        made.push_back(missing);
    }
    fs::create_directories(folder);
    if (!native_files::mayCreateIn(folder)) {
        throw std::runtime_error("The release tool may not write into " + folder.string());
    }
    if (deviceOf(folder) != deviceOf(scratch)) {
        throw std::runtime_error(fmt::format("{} is on another file system than the release tool's folder {}, so the "
                                             "finished files cannot be renamed into place",
                                             folder.string(), scratch.parent_path().string()));
    }
}

// Refuses, before anything is moved, every place a move would fail at or that holds what the
// move must not replace; makes the folders the moves need and returns them.
std::vector<fs::path> prepareTargets(const std::vector<fs::path>& targets, const fs::path& scratch) {
    for (std::size_t at = 0; at < targets.size(); ++at) {
        const auto status = fs::symlink_status(targets[at]);
        if (at == 0 && fs::exists(status)) {
            throw std::runtime_error("The site folder holds a package of that name already: " + targets[at].string());
        }
        if (fs::exists(status) && !fs::is_regular_file(status)) {
            throw std::runtime_error(fmt::format("{} is not a plain file (a folder or a link), so the new document "
                                                 "cannot take its place: move it away",
                                                 targets[at].string()));
        }
        requireFolderRoom(targets[at]);
    }
    std::vector<fs::path> made;
    try {
        for (const auto& target : targets) {
            makeWritableFolderOf(target, scratch, made);
        }
    } catch (...) {
        removeFolders(made);
        throw;
    }
    return made;
}

} // namespace

SitePublication::SitePublication(const ReleaseFolder& folder, PublicationRequest request, FileMove move)
    : folder(folder), request(std::move(request)), move(std::move(move)), work(this->request.site) {
    // Every place below the site is walked up to the root, which a relative path never reaches.
    this->request.site = fs::absolute(this->request.site).lexically_normal();
    if (this->request.changeLog && this->request.changeLogLink) {
        throw std::runtime_error("Give the change log as a text or as a link, not both");
    }
    if (this->request.changeLog) {
        requireUtf8Text(*this->request.changeLog, "The change log");
    }
    if (this->request.changeLogLink) {
        requireUtf8Text(*this->request.changeLogLink, "The change-log link");
    }
    if (this->request.publishedVersions) {
        previous = this->request.publishedVersions;
        if (!fs::is_regular_file(*previous)) {
            throw std::runtime_error("No published versions document at " + previous->string());
        }
    } else if (const auto inSite = this->request.site / sitePathOf(folder.addresses().versionsInfoLink);
               fs::exists(inSite)) {
        previous = inSite;
    }
}

std::string SitePublication::packageName() const {
    std::string name = "Korvid-" + *folder.version().version;
    std::replace_if(
        name.begin() + 7, name.end(),
        [](char c) { return !(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'); }, '-');
    return name + ".zip";
}

std::string SitePublication::packageAddress() const {
    const auto& versionsAddress = folder.addresses().versionsInfoLink;
    return versionsAddress.substr(0, versionsAddress.rfind('/') + 1) + packageName();
}

SitePublication::Places SitePublication::placesInSite() const {
    const auto& addresses = folder.addresses();
    const auto versionsPath = sitePathOf(addresses.versionsInfoLink);
    const auto updatePath = sitePathOf(addresses.updateInfoLink);
    if (versionsPath == updatePath) {
        throw std::runtime_error("\"updater.json\" names one address for both documents: " + addresses.updateInfoLink);
    }
    return {versionsPath.parent_path() / packageName(), versionsPath, updatePath};
}

std::vector<PublishedFile> SitePublication::publishedFiles(const Places& places) const {
    const auto& addresses = folder.addresses();
    return {{request.site / places.package, packageAddress()},
            {request.site / places.versions, addresses.versionsInfoLink},
            {request.site / places.update, addresses.updateInfoLink}};
}

bool SitePublication::settleStoppedRuns(const Places& places) {
    for (const auto& removed : work.removeLeftScratchFolders(request.site)) {
        settledSteps.push_back(fmt::format("Removed {}, the scratch folder of a stopped run", removed.string()));
    }
    const auto stopped = StoppedPublication::settle(work, request.site, move);
    if (!stopped) {
        return false;
    }
    settledSteps.push_back(stopped->said);
    const auto& record = stopped->record;
    return stopped->finished && record.buildNumber == folder.buildNumber() &&
           record.version == *folder.version().version && record.package.sitePath == places.package &&
           record.versions.sitePath == places.versions && record.update.sitePath == places.update;
}

std::vector<PublishedFile> SitePublication::publish() {
    const auto places = placesInSite();
    if (settleStoppedRuns(places)) {
        return publishedFiles(places);
    }
    updater::Versions versions = previous ? readPublished(*previous) : updater::Versions{};
    const auto newest = newestBuild(versions);
    if (folder.buildNumber() <= newest) {
        throw std::runtime_error(fmt::format("Build {} is not above the newest published build {}{}: raise "
                                             "KORVID_BUILD_NUMBER in CMakeLists.txt and build again",
                                             folder.buildNumber(), newest,
                                             previous ? " (in " + previous->string() + ")" : std::string()));
    }
    if (fs::exists(fs::symlink_status(request.site / places.package))) {
        throw std::runtime_error("The site folder holds a package of that name already: " +
                                 (request.site / places.package).string());
    }

    const ScratchFolder scratch(work.path(), SiteWorkFolder::kScratchPurpose);
    const std::vector<fs::path> staged = {scratch.path() / "package.zip", scratch.path() / "versions.json",
                                          scratch.path() / "update.json"};
    UpdatePackage::write(folder.path(), staged[0]);

    updater::PackageInfo record;
    record.version = folder.version();
    record.md5 = updater::PackageHashes{
        updater::md5HexOfFile(staged[0]), updater::md5HexOfFile(folder.path() / ReleaseFolder::kWindowsBinary),
        updater::md5HexOfFile(folder.path() / ReleaseFolder::kLinuxBinary), std::nullopt};
    record.link = packageAddress();
    record.changeLog = request.changeLog;
    record.changeLogLink = request.changeLogLink;
    versions.versions.push_back(record);
    const std::string versionsDocument = versions.toJson().dump(2) + "\n";
    requireReadableByUpdaters(versionsDocument);
    writeSyncedFile(staged[1], versionsDocument);
    writeSyncedFile(
        staged[2],
        nlohmann::json({{"buildNumber", folder.buildNumber()}, {"version", *folder.version().version}}).dump(2) + "\n");
    syncPath(staged[0]);

    const auto made = prepareTargets(
        {request.site / places.package, request.site / places.versions, request.site / places.update}, scratch.path());
    const PublicationRecord moves{folder.buildNumber(),
                                  *folder.version().version,
                                  RecordedFile::of(staged[0], places.package),
                                  RecordedFile::of(staged[1], places.versions),
                                  RecordedFile::of(staged[2], places.update),
                                  readFileBytes(staged[2])};
    try {
        moves.write(work.recordFile());
        return moveIntoSite(staged, places, moves);
    } catch (const PublicationStopped&) {
        throw;
    } catch (...) {
        removeFolders(made);
        throw;
    }
}

std::vector<PublishedFile> SitePublication::moveIntoSite(const std::vector<fs::path>& staged, const Places& places,
                                                         const PublicationRecord& moves) {
    const auto published = publishedFiles(places);
    try {
        for (std::size_t at = 0; at < staged.size(); ++at) {
            move(staged[at], published[at].file);
        }
    } catch (const std::exception& error) {
        std::vector<fs::path> left;
        for (const auto* file : {&moves.package, &moves.versions, &moves.update}) {
            if (file->isIn(request.site)) {
                left.push_back(request.site / file->sitePath);
            }
        }
        if (!left.empty()) {
            throw PublicationStopped(error.what(), left);
        }
        std::error_code ignored;
        fs::remove(work.recordFile(), ignored);
        throw;
    }
    fs::remove(work.recordFile());
    syncPath(work.path());
    return published;
}

} // namespace korvid::release
