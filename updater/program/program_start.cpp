/*
 * Reports a failed start, first to the logger and then directly to the user.
 */
#include "updater/program/program_start.h"

#include <string>

namespace updater {

void reportStartFailure(UpdateLogger& logger, std::string_view reason) {
    const std::string message = "The updater cannot start: " + std::string(reason);
    logger.severe(message);
    showStartFailure(message);
}

} // namespace updater
