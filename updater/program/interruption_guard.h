#pragma once

#include <optional>
#include <string>

namespace updater {

// While an update runs, SIGTERM, SIGINT and SIGHUP only mark it as interrupted, so it can stop at
// a point where no file is half-written. When the guard ends, the earlier handling comes back and
// a signal that arrived is raised again, so the program still ends as it was asked to. A signal
// the program was started with ignored stays ignored.
// One guard at a time. On Windows no signal reaches a windowed program, and the guard marks nothing.
class InterruptionGuard {
public:
    InterruptionGuard();
    ~InterruptionGuard();
    InterruptionGuard(const InterruptionGuard&) = delete;
    InterruptionGuard& operator=(const InterruptionGuard&) = delete;

    bool interrupted() const;
    // The text the error view shows for the interruption, or nothing while there is none.
    std::optional<std::string> message() const;
};

} // namespace updater
