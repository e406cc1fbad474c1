/*
 * Starts the updater through startUpdaterProcess and logs the code and reason it hands back on
 * failure; the caller goes on either way.
 */
#include "plugin/UpdaterLaunch.h"

#include "foundation/Logger.h"
#include "foundation/Utilities.h"
#include "platform/windows/UpdaterStart.h"

namespace korvid {

void handOverToUpdater(const std::filesystem::path& updater) {
    if (const auto failure = startUpdaterProcess(updater)) {
        logger::log(logger::Level::error, "updater", "Cannot start the updater {}: error {}: {}",
                    util::Utf8FromPath(updater), failure->code, failure->reason);
    }
}

} // namespace korvid
