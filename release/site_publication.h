#pragma once

#include "release/publication_record.h"
#include "release/release_folder.h"
#include "release/scratch_folder.h"
#include "release/site_work_folder.h"
#include "release/synced_files.h"
#include "updater/model/json/package_info.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvid::release {

// What the maintainer asks for besides the folder.
struct PublicationRequest {
    // The folder the upload is made from; its folders follow the paths of the addresses.
    std::filesystem::path site;
    // The versions document published last; without it, the one in the site folder, if any.
    std::optional<std::filesystem::path> publishedVersions;
    std::optional<std::string> changeLog;
    std::optional<std::string> changeLogLink;
};

// One file written into the site folder and the address it must be served at.
struct PublishedFile {
    std::filesystem::path file;
    std::string address;
};

// A publication that failed after it had moved files into the site: those files, and what the next
// run into the site does about them.
struct PublicationStopped : std::runtime_error {
    PublicationStopped(const std::string& reason, std::vector<std::filesystem::path> moved, std::string nextRun)
        : std::runtime_error(reason), moved(std::move(moved)), nextRun(std::move(nextRun)) {}
    std::vector<std::filesystem::path> moved;
    std::string nextRun;
};

// What a build's release publishes, made from its folder: the update package, the versions
// document (the published one with this build's record added: its version, the digests of the
// package and of each system's binary, the package's address, its change log) and the update
// document that the plug-in's update check reads. One run at a time publishes into a site (the
// constructor takes the lock). A change-log link is fetched as every updater fetches it, and every
// file is made and read back as every updater reads it in the run's work folder, and every place
// in the site is checked, before the first move; the moves go package, versions document, update
// document, so the site is whole between any two of them, and the next run settles a run that
// stopped in between.
class SitePublication {
public:
    SitePublication(const ReleaseFolder& folder, PublicationRequest request, FileMove move = renameSynced);

    // Writes the files and returns them in the order they must be uploaded (the package first,
    // the update document last, so no user is offered a build whose files are not there yet).
    // Throws PublicationStopped once files are in the site, anything else before.
    std::vector<PublishedFile> publish();
    // Whether publish found this very build published whole in the site, and wrote nothing.
    bool wasPublishedBefore() const { return publishedBefore; }

    // Where the versions document came from, or empty for a first release.
    const std::optional<std::filesystem::path>& previousDocument() const { return previous; }
    // What this run did, before its own publication, about what stopped runs left.
    const std::vector<std::string>& settled() const { return settledSteps; }

private:
    struct Places {
        std::filesystem::path package;
        std::filesystem::path versions;
        std::filesystem::path update;
    };

    std::string packageName() const;
    std::string packageAddress() const;
    Places placesInSite() const;
    std::vector<PublishedFile> publishedFiles(const Places& places) const;
    // Whether a stopped run of this very build was finished, so there is nothing left to publish.
    bool settleStoppedRuns(const Places& places);
    // Settles the record in a stopped run's work folder, if it holds one; whether that finished
    // this very build.
    bool settleRecordIn(const std::filesystem::path& workFolder, const Places& places);
    updater::PackageInfo recordOf(const std::filesystem::path& package) const;
    // Whether the site holds this record's publication whole: its package, the record in the
    // versions document, the update document announcing it.
    bool isPublishedWhole(const updater::PackageInfo& record, const std::string& updateDocument,
                          const Places& places) const;
    std::vector<PublishedFile> moveIntoSite(const std::vector<std::filesystem::path>& staged, const Places& places,
                                            const PublicationRecord& moves, ScratchFolder& work);
    std::vector<std::filesystem::path> movedFiles(const PublicationRecord& moves) const;

    const ReleaseFolder& folder;
    PublicationRequest request;
    FileMove move;
    SiteWorkFolder work;
    std::optional<std::filesystem::path> previous;
    std::vector<std::string> settledSteps;
    bool publishedBefore = false;
};

} // namespace korvid::release
