#pragma once

#include "updater/util/update_logger.h"

#include <filesystem>

namespace updater {

// Removes what a killed update left in the plug-in folder: staging folders (their files, one
// level deep) and temporary ".part" files, found by the exact form of their names. Links are
// never followed; what cannot be removed is logged and left.
void removeLeftovers(const std::filesystem::path& pluginFolder, UpdateLogger& logger);

} // namespace updater
