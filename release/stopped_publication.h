#pragma once

#include "release/publication_record.h"
#include "release/site_work_folder.h"
#include "release/synced_files.h"

#include <filesystem>
#include <optional>
#include <string>

namespace korvid::release {

// What a run that stopped between its first and its last move left, settled by the next run
// before it publishes: a run that had moved its versions document is finished (its update
// document moved too), since every updater already reads its build; one that had not is undone
// (its package, which no document names, removed). Only files that are the stopped run's own, by
// size and digest, are touched.
struct StoppedPublication {
    PublicationRecord record;
    bool finished = false;
    // What was done, for the maintainer.
    std::string said;

    // Nothing when no run left a record; throws, changing nothing, for a record that does not read
    // or a place taken by something else.
    static std::optional<StoppedPublication> settle(const SiteWorkFolder& work, const std::filesystem::path& site,
                                                    const FileMove& move);
};

} // namespace korvid::release
