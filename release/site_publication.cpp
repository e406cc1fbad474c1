/*
 * Publishes one build into a site folder as a package, a versions document and an update document.
 * The constructor locks the site and picks the versions document to extend; `publish` then settles
 * stopped runs, compares build numbers, makes the files in a scratch folder, checks their targets,
 * records the moves and renames the files into place. The record has to exist from before the
 * first rename until after the last, since the next run works from it. Staged files, targets and
 * the returned list share one order and are matched by index.
 */
#include "release/site_publication.h"

#include "foundation/NativeFiles.h"
#include "release/change_log_link.h"
#include "release/file_reading.h"
#include "release/publication_record.h"
#include "release/scratch_folder.h"
#include "release/site_path.h"
#include "release/stopped_publication.h"
#include "release/update_package.h"
#include "release/updater_reading.h"
#include "updater/model/json/versions.h"
#include "updater/package/md5.h"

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
    // `newestBuild` dereferences both optionals without a check, so every record has to pass here
    // first.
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

// An empty list gives -1, so a first release is above it with any build number from 0 up; builds
// 7, 12 and 9 give 12.
std::int32_t newestBuild(const updater::Versions& versions) {
    std::int32_t newest = -1;
    for (const auto& package : versions.versions) {
        newest = std::max(newest, *package.version->buildNumber);
    }
    return newest;
}

// The refusal of a build that is not above the newest published one.
std::runtime_error notAbove(std::int32_t build, std::int32_t newest, const std::optional<fs::path>& previous) {
    const auto in = previous ? " (in " + previous->string() + ")" : std::string();
    if (build == newest) {
        return std::runtime_error(fmt::format("Build {} is the newest published build already{}, and this site does "
                                              "not hold its publication from these same files: to publish them, "
                                              "raise KORVID_BUILD_NUMBER in CMakeLists.txt and build again",
                                              build, in));
    }
    return std::runtime_error(fmt::format("Build {} is not above the newest published build {}{}: raise "
                                          "KORVID_BUILD_NUMBER in CMakeLists.txt and build again",
                                          build, newest, in));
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
    // Climbs past missing folders to the nearest entry that exists: for site/a/b/file with only
    // site there, it stops at site. A dangling link stops the climb too and is then refused,
    // because `is_directory` follows links; a link to a folder passes.
    while (!fs::exists(fs::symlink_status(folder)) && folder.has_relative_path()) {
        folder = folder.parent_path();
    }
    if (!fs::is_directory(folder)) {
        throw std::runtime_error(
            fmt::format("{} is in the way of {}: it is not a folder", folder.string(), target.string()));
    }
}

// Makes the folder `target` goes into, noting in `made` each one it makes, and refuses one the
// run cannot rename into.
void makeWritableFolderOf(const fs::path& target, const fs::path& work, std::vector<fs::path>& made) {
    const auto folder = target.parent_path();
    // Comes before the checks because they need an existing folder. What it makes stays noted in
    // `made` when a check throws, so the caller can undo it.
    makeFolders(folder, made);
    if (!native_files::mayCreateIn(folder)) {
        throw std::runtime_error("The release tool may not write into " + folder.string());
    }
    // A rename cannot cross file systems, and a folder inside the site can be a link or a mount
    // point leading to another one.
    if (deviceOf(folder) != deviceOf(work)) {
        throw std::runtime_error(fmt::format("{} is on another file system than the site folder {}, so the finished "
                                             "files cannot be renamed into place",
                                             folder.string(), work.parent_path().string()));
    }
}

// Refuses, before anything is moved, every place a move would fail at or that holds what the
// move must not replace; makes the folders the moves need and returns them.
std::vector<fs::path> prepareTargets(const std::vector<fs::path>& targets, const fs::path& work) {
    // Looks at every target before making a folder, so a refusal in this loop changes nothing.
    // Index 0 is the package, which must be new; the documents may replace a plain file. The
    // status is that of the entry itself, so a link is refused even when it leads to a plain file.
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
            makeWritableFolderOf(target, work, made);
        }
    } catch (...) {
        removeFolders(made);
        throw;
    }
    return made;
}

} // namespace

// Members are initialised in the order of their declaration, so `work` has to read the site from
// `this->request`: the parameter has been moved from by then. `folder` is held by reference and
// must outlive this object.
SitePublication::SitePublication(const ReleaseFolder& folder, PublicationRequest request, FileMove move)
    : folder(folder), request(std::move(request)), move(std::move(move)), work(this->request.site) {
    // The folder locked, by the path every run into it works on.
    this->request.site = work.site();
    if (this->request.changeLog && this->request.changeLogLink) {
        throw std::runtime_error("Give the change log as a text or as a link, not both");
    }
    if (this->request.changeLog) {
        requireUtf8Text(*this->request.changeLog, "The change log");
    }
    if (this->request.changeLogLink) {
        requireUtf8Text(*this->request.changeLogLink, "The change-log link");
    }
    // A document named in the request must exist, while a missing one in the site is accepted and
    // leaves `previous` empty.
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
    // The version must be set. The 7 skips "Korvid-", so "1.2 beta/3" gives
    // "Korvid-1.2-beta-3.zip". Different versions can share a name, as "1.2 a" and "1.2/a" do; the
    // later one is then refused while the first package is in the site.
    std::string name = "Korvid-" + *folder.version().version;
    std::replace_if(
        name.begin() + 7, name.end(),
        [](char c) { return !(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_'); }, '-');
    return name + ".zip";
}

std::string SitePublication::packageAddress() const {
    // Keeps the address up to its last slash, so the package is served beside the versions
    // document, where `placesInSite` puts it: /Korvid/versions.json leads to
    // /Korvid/Korvid-1.2.zip.
    const auto& versionsAddress = folder.addresses().versionsInfoLink;
    return versionsAddress.substr(0, versionsAddress.rfind('/') + 1) + packageName();
}

SitePublication::Places SitePublication::placesInSite() const {
    const auto& addresses = folder.addresses();
    const auto versionsPath = sitePathOf(addresses.versionsInfoLink);
    const auto updatePath = sitePathOf(addresses.updateInfoLink);
    // With one path for both, the last move would replace the versions document with the update
    // document.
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
    bool finished = false;
    for (const auto& earlier : work.earlierFolders()) {
        // The call stands before `finished` so that `||` cannot skip it once an earlier record has
        // finished this build. The folder is removed only afterwards, so a throw while settling
        // does not delete the record.
        finished = settleRecordIn(earlier, places) || finished;
        fs::remove_all(earlier);
        settledSteps.push_back(fmt::format("Removed {}, where an earlier version of the release tool kept its lock "
                                           "beside the site folder",
                                           earlier.string()));
        syncPath(earlier.parent_path());
    }
    const auto left = work.leftFolders();
    for (const auto& folder : left) {
        const bool recorded = fs::exists(fs::symlink_status(SiteWorkFolder::recordIn(folder)));
        finished = settleRecordIn(folder, places) || finished;
        fs::remove_all(folder);
        if (!recorded) {
            settledSteps.push_back(fmt::format("Removed {}, the work folder of a stopped run", folder.string()));
        }
    }
    if (!left.empty()) {
        syncPath(request.site);
    }
    return finished;
}

bool SitePublication::settleRecordIn(const fs::path& workFolder, const Places& places) {
    const auto recordFile = SiteWorkFolder::recordIn(workFolder);
    if (!fs::exists(fs::symlink_status(recordFile))) {
        return false;
    }
    const auto stopped = StoppedPublication::settle(recordFile, request.site, move, settledSteps);
    const auto& record = stopped.record;
    // A finished run of another build, or of this one at other paths, does not count, and
    // `publish` goes on with its own files.
    return stopped.finished && record.buildNumber == folder.buildNumber() &&
           record.version == *folder.version().version && record.package.sitePath == places.package &&
           record.versions.sitePath == places.versions && record.update.sitePath == places.update;
}

updater::PackageInfo SitePublication::recordOf(const fs::path& package) const {
    updater::PackageInfo record;
    record.version = folder.version();
    // The package digest is read from the staged archive, which therefore has to be complete
    // before this is called.
    record.md5 = updater::PackageHashes{
        updater::md5HexOfFile(package), updater::md5HexOfFile(folder.path() / ReleaseFolder::kWindowsBinary),
        updater::md5HexOfFile(folder.path() / ReleaseFolder::kLinuxBinary), std::nullopt};
    record.link = packageAddress();
    record.changeLog = request.changeLog;
    record.changeLogLink = request.changeLogLink;
    return record;
}

bool SitePublication::isPublishedWhole(const updater::PackageInfo& record, const std::string& updateDocument,
                                       const Places& places) const {
    const auto package = request.site / places.package;
    if (!fs::is_regular_file(fs::symlink_status(package)) || updater::md5HexOfFile(package) != record.md5->package) {
        return false;
    }
    std::error_code unread;
    // `||` evaluates left to right, so `unread` is tested after the read has set it; an unreadable
    // document counts as not published.
    if (readFileBytes(request.site / places.update, unread) != updateDocument || unread) {
        return false;
    }
    try {
        const auto published = updater::Versions::fromJson(readJsonFile(request.site / places.versions));
        // Records are compared as the JSON they are written as, so a difference in any written
        // field makes this another publication, which `publish` refuses.
        return std::any_of(published.versions.begin(), published.versions.end(),
                           [&](const updater::PackageInfo& other) { return other.toJson() == record.toJson(); });
    } catch (const std::exception&) {
        return false;
    }
}

std::vector<PublishedFile> SitePublication::publish() {
    const auto places = placesInSite();
    if (request.changeLogLink) {
        requireChangeLogAt(*request.changeLogLink, folder.buildNumber());
    }
    if (settleStoppedRuns(places)) {
        return publishedFiles(places);
    }
    updater::Versions versions = previous ? readPublished(*previous) : updater::Versions{};
    const auto newest = newestBuild(versions);
    if (folder.buildNumber() < newest) {
        throw notAbove(folder.buildNumber(), newest, previous);
    }
    // Finds a taken name before the work of building the archive. An equal build passes, as its
    // package is expected to be there for `isPublishedWhole`.
    if (folder.buildNumber() > newest && fs::exists(fs::symlink_status(request.site / places.package))) {
        throw std::runtime_error("The site folder holds a package of that name already: " +
                                 (request.site / places.package).string());
    }

    // A killed run leaves this folder behind, and `leftFolders` recognises it by the purpose in
    // its name.
    ScratchFolder scratch(request.site, SiteWorkFolder::kPurpose);
    // Its name on the disk before the record in it.
    syncPath(request.site);
    const std::vector<fs::path> staged = {scratch.path() / "package.zip", scratch.path() / "versions.json",
                                          scratch.path() / "update.json"};
    UpdatePackage::write(folder.path(), staged[0]);
    setPublishedMode(staged[0]);
    const auto record = recordOf(staged[0]);
    // `isPublishedWhole` compares this text byte for byte, so changing the indent, the keys or the
    // final newline would make builds published earlier fail that comparison.
    const std::string updateDocument =
        nlohmann::json({{"buildNumber", folder.buildNumber()}, {"version", *folder.version().version}}).dump(2) + "\n";
    // A rerun of a publication that is whole, as after one that failed past its last move.
    if (folder.buildNumber() == newest) {
        if (!isPublishedWhole(record, updateDocument, places)) {
            throw notAbove(folder.buildNumber(), newest, previous);
        }
        publishedBefore = true;
        return publishedFiles(places);
    }
    versions.versions.push_back(record);
    const std::string versionsDocument = versions.toJson().dump(2) + "\n";
    requireReadableByUpdaters(versionsDocument);
    writeSyncedFile(staged[1], versionsDocument);
    writeSyncedFile(staged[2], updateDocument);
    syncPath(staged[0]);

    const auto made = prepareTargets(
        {request.site / places.package, request.site / places.versions, request.site / places.update}, scratch.path());
    // Describes the files while they are still staged, each with its place in the site, so that
    // `movedFiles` can tell later which have arrived.
    const PublicationRecord moves{folder.buildNumber(),
                                  *folder.version().version,
                                  RecordedFile::of(staged[0], places.package),
                                  RecordedFile::of(staged[1], places.versions),
                                  RecordedFile::of(staged[2], places.update),
                                  updateDocument};
    try {
        // Has to precede the first move: a run killed between two moves would otherwise leave the
        // next run nothing to settle.
        moves.write(SiteWorkFolder::recordIn(scratch.path()));
        return moveIntoSite(staged, places, moves, scratch);
    } catch (const PublicationStopped&) {
        // Files already lie in the folders made for them, so those stay; after other failures
        // nothing has been moved and they are taken back.
        throw;
    } catch (...) {
        removeFolders(made);
        throw;
    }
}

// Asks each recorded file whether it is in the site instead of counting the moves that returned,
// so a move that threw after its rename is still counted.
std::vector<fs::path> SitePublication::movedFiles(const PublicationRecord& moves) const {
    std::vector<fs::path> moved;
    for (const auto* file : {&moves.package, &moves.versions, &moves.update}) {
        if (file->isIn(request.site)) {
            moved.push_back(request.site / file->sitePath);
        }
    }
    return moved;
}

// `work` is the run's scratch folder here and hides the member of that name.
std::vector<PublishedFile> SitePublication::moveIntoSite(const std::vector<fs::path>& staged, const Places& places,
                                                         const PublicationRecord& moves, ScratchFolder& work) {
    const auto published = publishedFiles(places);
    try {
        for (std::size_t at = 0; at < staged.size(); ++at) {
            move(staged[at], published[at].file);
        }
    } catch (const std::exception& error) {
        const auto moved = movedFiles(moves);
        // Nothing arrived, so this is an ordinary failure: the scratch folder goes with its
        // record, and `publish` removes the folders it made.
        if (moved.empty()) {
            throw;
        }
        // The record stays for the next run, and nothing else of this one.
        for (const auto& file : staged) {
            std::error_code ignored;
            fs::remove(file, ignored);
        }
        // Must come before the throw, or the scratch folder's destructor would delete the record,
        // which is not among the staged files removed above.
        work.keep();
        throw PublicationStopped(
            error.what(), moved,
            StoppedPublication::nextRun(moves, request.site, SiteWorkFolder::recordIn(work.path())));
    }
    try {
        // This deletes the record, so it waits until every move is done. A failure still becomes
        // `PublicationStopped`, because the caller must learn that the files are in the site.
        work.remove();
        syncPath(request.site);
    } catch (const std::exception& error) {
        throw PublicationStopped(
            error.what(), movedFiles(moves),
            fmt::format("Every file of build {} ({}) is in place; only the removal of the run's work folder {} failed "
                        "or may not have reached the disk. The next run into this site removes it, and with this "
                        "release folder prints what to upload.",
                        moves.buildNumber, moves.version, work.path().string()));
    }
    return published;
}

} // namespace korvid::release
