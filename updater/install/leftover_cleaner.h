#pragma once

#include "updater/install/install_calls.h"
#include "updater/program/update_logger.h"

#include <filesystem>
#include <string>
#include <vector>

namespace updater {

// A staging folder whose record stays, since its install could be neither finished nor undone,
// and the sentence for the window that says why.
struct KeptRecord {
    std::filesystem::path stagingFolder;
    std::string sentence;
};

// Recovers, then removes what a killed update left in the plug-in folder: a staging folder with a
// record is finished or undone first, or left with its record (those are returned); then staging
// folders without a record (their files, one level deep: new files that never went in, or old ones
// of an install that completed) and temporary ".part" files, found by the exact form of their names,
// are removed. Links are never followed; what cannot be removed is logged and left.
std::vector<KeptRecord> recoverAndRemoveLeftovers(const std::filesystem::path& pluginFolder, UpdateLogger& logger,
                                                  const InstallCalls& calls);

// Once an install has completed over the plug-in folder, which then holds one whole build, the
// records that were left as they were are needed no more: each staging folder goes, its record
// first, through the install's calls, and the log says so. The ones that could not go.
std::vector<KeptRecord> retireKeptRecords(const std::vector<KeptRecord>& kept, UpdateLogger& logger,
                                          const InstallCalls& calls);

} // namespace updater
