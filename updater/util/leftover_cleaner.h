#pragma once

#include "updater/util/install_calls.h"
#include "updater/util/update_logger.h"

#include <filesystem>

namespace updater {

// Finishes or undoes each install a kill stopped (a staging folder with a record), before anything
// else touches the plug-in folder; a record that cannot be read leaves its folder in place, named
// in the log. Returns how many it found.
int finishInterruptedInstalls(const std::filesystem::path& pluginFolder, UpdateLogger& logger,
                              const InstallCalls& calls);

// Removes what a killed update left in the plug-in folder once nothing of it is unfinished: staging
// folders without a record (their files, one level deep: new files that never went in, or old
// ones of an install that completed) and temporary ".part" files, found by the exact form of their
// names. Links are never followed; what cannot be removed is logged and left.
void removeLeftovers(const std::filesystem::path& pluginFolder, UpdateLogger& logger, const InstallCalls& calls);

} // namespace updater
