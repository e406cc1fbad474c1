#include "release/stopped_publication.h"

#include "release/file_reading.h"
#include "release/scratch_folder.h"
#include "release/site_path.h"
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

// Whether the versions document in the site names the package, as one changed by hand after the
// stop could; a document that does not read may, so it counts as naming it.
bool isNamedInSite(const fs::path& site, const PublicationRecord& record) {
    updater::Versions versions;
    try {
        versions = updater::Versions::fromJson(readJsonFile(site / record.versions.sitePath));
    } catch (const std::exception&) {
        return fs::exists(site / record.versions.sitePath);
    }
    return std::any_of(versions.versions.begin(), versions.versions.end(), [&](const updater::PackageInfo& package) {
        try {
            return package.link && sitePathOf(*package.link) == record.package.sitePath;
        } catch (const std::exception&) {
            return false;
        }
    });
}

void finish(const SiteWorkFolder& work, const fs::path& site, const PublicationRecord& record, const FileMove& move) {
    const auto target = site / record.update.sitePath;
    const auto status = fs::symlink_status(target);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        throw std::runtime_error(fmt::format("A stopped run of build {} left its update document to move, but {} is "
                                             "not a plain file: move it away and run again",
                                             record.buildNumber, target.string()));
    }
    const ScratchFolder scratch(work.path(), SiteWorkFolder::kScratchPurpose);
    writeSyncedFile(scratch.path() / "update.json", record.updateDocument);
    fs::create_directories(target.parent_path());
    move(scratch.path() / "update.json", target);
}

} // namespace

std::optional<StoppedPublication> StoppedPublication::settle(const SiteWorkFolder& work, const fs::path& site,
                                                             const FileMove& move) {
    if (!fs::exists(fs::symlink_status(work.recordFile()))) {
        return std::nullopt;
    }
    StoppedPublication stopped{PublicationRecord::read(work.recordFile()), false, {}};
    const auto& record = stopped.record;
    const std::string build = fmt::format("build {} ({})", record.buildNumber, record.version);
    stopped.finished = record.versions.isIn(site);
    if (stopped.finished && record.update.isIn(site)) {
        stopped.said =
            fmt::format("A run that published {} stopped after its last move: its publication is whole", build);
    } else if (stopped.finished) {
        finish(work, site, record, move);
        stopped.said = fmt::format("Finished the publication of {} that a stopped run left: moved {} into the site, "
                                   "after its package and versions document",
                                   build, shown(record.update));
    } else if (record.package.isIn(site) && isNamedInSite(site, record)) {
        throw std::runtime_error(fmt::format("A stopped run of {} left {}, and {} names it although that run did not "
                                             "move it there: nothing was changed for it. Compare the site with {}, "
                                             "then remove that record",
                                             build, shown(record.package), shown(record.versions),
                                             work.recordFile().string()));
    } else if (record.package.isIn(site)) {
        fs::remove(site / record.package.sitePath);
        syncPath((site / record.package.sitePath).parent_path());
        stopped.said = fmt::format("Undid the publication of {} that a stopped run left: removed {}, which no "
                                   "published document names",
                                   build, shown(record.package));
    } else {
        stopped.said = fmt::format("A run that was to publish {} stopped with none of its files in the site", build);
    }
    fs::remove(work.recordFile());
    syncPath(work.path());
    return stopped;
}

} // namespace korvid::release
