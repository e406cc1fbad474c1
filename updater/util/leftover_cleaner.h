#pragma once

#include "updater/util/install_calls.h"
#include "updater/util/update_logger.h"

#include <filesystem>

namespace updater {

// Removes what a killed update left in the plug-in folder once nothing of it is unfinished: staging
// folders without a record (their files, one level deep: new files that never went in, or old
// ones of an install that completed) and temporary ".part" files, found by the exact form of their
// names. A staging folder with a record is finished or undone first, or left with its record.
// Links are never followed; what cannot be removed is logged and left.
void removeLeftovers(const std::filesystem::path& pluginFolder, UpdateLogger& logger, const InstallCalls& calls);

} // namespace updater
