/*
 * Settles what a run left behind when it stopped partway, going by the run's record and by which
 * recorded files the site holds. A publication moves its package first, then its versions
 * document, then its update document, so the furthest file found tells how far the run came.
 * settlementOf turns that into one of four cases; settle acts on it through finish or undo, and
 * nextRun only puts it into words. Both use the same decision, so what nextRun foretells is what
 * settle does while the site stays as it is.
 */
#include "release/stopped_publication.h"

#include "release/file_reading.h"
#include "release/scratch_folder.h"
#include "release/site_path.h"
#include "release/site_work_folder.h"
#include "updater/model/json/versions.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

std::string shown(const RecordedFile& file) {
    return file.sitePath.generic_string();
}

std::string buildOf(const PublicationRecord& record) {
    return fmt::format("build {} ({})", record.buildNumber, record.version);
}

// What the site holds of a stopped run, which decides between finishing and undoing it.
enum class Settlement { whole, finish, undo, nothingMoved };

// Asks for the versions document first, since it alone decides between going forward and going
// back. With package and versions document in the site but no update document the answer is
// finish; with the package alone it is undo. The package is not looked for once the versions
// document is found.
Settlement settlementOf(const PublicationRecord& record, const fs::path& site) {
    if (record.versions.isIn(site)) {
        return record.update.isIn(site) ? Settlement::whole : Settlement::finish;
    }
    return record.package.isIn(site) ? Settlement::undo : Settlement::nothingMoved;
}

// Whether the versions document in the site names the package, as one changed by hand after the
// stop could; a document that does not read may, so it counts as naming it.
bool isNamedInSite(const fs::path& site, const PublicationRecord& record) {
    updater::Versions versions;
    try {
        versions = updater::Versions::fromJson(readJsonFile(site / record.versions.sitePath));
    } catch (const std::exception&) {
        // Tells a document that does not read from one that is absent: the first counts as naming
        // the package and so blocks the undo, the second names nothing and lets it go on.
        return fs::exists(site / record.versions.sitePath);
    }
    return std::any_of(versions.versions.begin(), versions.versions.end(), [&](const updater::PackageInfo& package) {
        // Caught for each record, so one link without a usable site path does not end the search
        // through the others.
        try {
            return package.link && sitePathOf(*package.link) == record.package.sitePath;
        } catch (const std::exception&) {
            return false;
        }
    });
}

// Takes the update document's bytes from the record, so finishing needs nothing from the release
// folder. The target is checked before anything is written.
void finish(const fs::path& site, const PublicationRecord& record, const FileMove& move,
            std::vector<std::string>& said) {
    const auto target = site / record.update.sitePath;
    // The status of the entry itself, not of what a link points to, so a link is refused like a
    // folder. A missing target passes, and so does a plain file, which the move replaces.
    const auto status = fs::symlink_status(target);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw std::runtime_error(fmt::format("A stopped run of build {} left its update document to move, but {} is "
                                             "not a plain file: move it away and run again",
                                             record.buildNumber, target.string()));
    }
    // Has to outlive the move below, which takes the file out of it.
    const ScratchFolder scratch(site, SiteWorkFolder::kPurpose);
    writeSyncedFile(scratch.path() / "update.json", record.updateDocument);
    std::vector<fs::path> made;
    makeFolders(target.parent_path(), made);
    const auto done = fmt::format("Finished the publication of {} that a stopped run left: moved {} into the site, "
                                  "after its package and versions document",
                                  buildOf(record), shown(record.update));
    // A move such as renameSynced renames and then flushes the folder, so it can throw with the
    // file already in place. The message is then kept for the caller, but the error still goes on
    // and settle does not return.
    try {
        move(scratch.path() / "update.json", target);
    } catch (...) {
        // Renamed, though what follows the rename failed.
        if (record.update.isIn(site)) {
            said.push_back(done);
        }
        throw;
    }
    said.push_back(done);
}

// Removes the package only after making sure that the site's versions document does not name it.
// That document is not the stopped run's own here, or the case would have been finish, yet it may
// list the package all the same.
void undo(const fs::path& site, const PublicationRecord& record, const fs::path& recordFile,
          std::vector<std::string>& said) {
    if (isNamedInSite(site, record)) {
        throw std::runtime_error(fmt::format("A stopped run of {} left {}, and {} names it although that run did not "
                                             "move it there: nothing was changed for it. Compare the site with {}, "
                                             "then remove that record",
                                             buildOf(record), shown(record.package), shown(record.versions),
                                             recordFile.string()));
    }
    fs::remove(site / record.package.sitePath);
    // Said before the flush, so a flush that throws does not hide a removal already made.
    said.push_back(fmt::format("Undid the publication of {} that a stopped run left: removed {}, which no published "
                               "document names",
                               buildOf(record), shown(record.package)));
    syncPath((site / record.package.sitePath).parent_path());
}

} // namespace

StoppedPublication StoppedPublication::settle(const fs::path& recordFile, const fs::path& site, const FileMove& move,
                                              std::vector<std::string>& said) {
    // Read before the site is looked at, so a bad record throws with nothing touched. `finished`
    // starts false and stays so where the run is undone or had moved nothing.
    StoppedPublication stopped{PublicationRecord::read(recordFile), false};
    const auto& record = stopped.record;
    switch (settlementOf(record, site)) {
    case Settlement::whole:
        said.push_back(fmt::format("A run that published {} stopped after its last move: its publication is whole",
                                   buildOf(record)));
        stopped.finished = true;
        break;
    case Settlement::finish:
        finish(site, record, move, said);
        // Reached only when finish returned, thus after the move and its flush both succeeded.
        stopped.finished = true;
        break;
    case Settlement::undo:
        undo(site, record, recordFile, said);
        break;
    case Settlement::nothingMoved:
        said.push_back(
            fmt::format("A run that was to publish {} stopped with none of its files in the site", buildOf(record)));
        break;
    }
    return stopped;
}

// Changes nothing in the site; it can be called as soon as a run has failed.
std::string StoppedPublication::nextRun(const PublicationRecord& record, const fs::path& site,
                                        const fs::path& recordFile) {
    switch (settlementOf(record, site)) {
    // A run can stop with every file in place when the last rename succeeded and the flush after
    // it did not.
    case Settlement::whole:
        return fmt::format("Every file of {} is in place, but the last move may not have reached the disk. The next "
                           "run into this site checks them against the run's record, {}, and with this release "
                           "folder prints what to upload.",
                           buildOf(record), recordFile.string());
    case Settlement::finish:
        return fmt::format("No user is offered {} yet: the versions document lists it, the update document does not "
                           "announce it. The next run into this site finishes this publication from the run's record, "
                           "{}: it moves {} into place, and with this release folder then prints what to upload.",
                           buildOf(record), recordFile.string(), shown(record.update));
    case Settlement::undo:
    case Settlement::nothingMoved:
        break;
    }
    return fmt::format("No published document names {}, so no user is offered anything new. The next run into this "
                       "site undoes this publication from the run's record, {}: it removes that package, then "
                       "publishes the build it is given.",
                       shown(record.package), recordFile.string());
}

} // namespace korvid::release
