#pragma once

#include "release/publication_record.h"
#include "release/synced_files.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korvid::release {

// What a run that stopped between its first and its last move left, settled by the next run
// before it publishes: a run that had moved its versions document is finished (its update
// document moved too), since every updater already reads its build; one that had not is undone
// (its package, which no document names, removed). Only files that are the stopped run's own, by
// size and digest, are touched.
struct StoppedPublication {
    PublicationRecord record;
    // Whether the stopped run's publication is whole now.
    bool finished = false;

    // Settles the record a stopped run left at `recordFile`, adding to `said` what it changed as
    // soon as it has; throws, changing nothing for it, for a record that does not read or a place
    // taken by something else. The caller removes the record.
    static StoppedPublication settle(const std::filesystem::path& recordFile, const std::filesystem::path& site,
                                     const FileMove& move, std::vector<std::string>& said);

    // What the next run does about a run that stopped now with files in the site, for the
    // maintainer.
    static std::string nextRun(const PublicationRecord& record, const std::filesystem::path& site,
                               const std::filesystem::path& recordFile);
};

} // namespace korvid::release
