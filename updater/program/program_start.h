#pragma once

#include "updater/program/update_logger.h"

#include <string_view>

namespace updater {

// Before anything loads a library: on Windows libraries come only from the system folder and the
// program's own, never from the working directory or PATH. Nothing on Linux.
void restrictLibrarySearch();

// A start that failed: the reason goes to the log and, since the simulator has quit and no
// console may be watching, to the user (`showStartFailure`).
void reportStartFailure(UpdateLogger& logger, std::string_view reason);

// On stderr on Linux; in a message box on Windows, whose windowed program has no console.
void showStartFailure(std::string_view message);

} // namespace updater
