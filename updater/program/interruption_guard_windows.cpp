#include "updater/program/interruption_guard.h"

namespace updater {

// Windows ends a windowed program by closing its window, which waits for the running update,
// or by terminating it, which nothing can catch: no signal arrives to mark.
InterruptionGuard::InterruptionGuard() = default;

InterruptionGuard::~InterruptionGuard() = default;

bool InterruptionGuard::interrupted() const {
    return false;
}

std::optional<std::string> InterruptionGuard::message() const {
    return std::nullopt;
}

} // namespace updater
