#pragma once

#include <filesystem>

namespace korvid {

// Whether the service publishes a newer build than this one: the reachability probe first, then
// one request for the update document, whose address the updater folder's "config.json" may set.
bool isUpdateAvailable(const std::filesystem::path& updaterFolder);

} // namespace korvid
