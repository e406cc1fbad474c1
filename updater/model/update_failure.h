#pragma once

#include "updater/program/update_logger.h"

#include <stdexcept>
#include <string>

namespace updater {

// An update failure whose SEVERE line is already in the log, so it is not written twice.
class UpdateFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Logs the line as SEVERE and ends the attempt with the message.
[[noreturn]] inline void failLogged(UpdateLogger& logger, const std::string& logLine, const std::string& message) {
    logger.severe(logLine);
    throw UpdateFailure(message);
}

} // namespace updater
