/*
 * Holds back termination signals during an update and delivers them afterwards. The constructor
 * saves the earlier actions and installs noteSignal, which records the signal in arrivedSignal;
 * interrupted and message read it, and the destructor restores and raises. This state is global,
 * as a signal handler gets no object.
 */
#include "updater/program/interruption_guard.h"

#include <fmt/format.h>

#include <array>
#include <csignal>

namespace updater {
namespace {

constexpr std::array<int, 3> guardedSignals = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t arrivedSignal = 0;
std::array<struct sigaction, guardedSignals.size()> earlierActions{};

// Only stores a number, since little else is allowed in a signal handler. A later signal replaces
// an earlier one.
extern "C" void noteSignal(int signal) {
    arrivedSignal = signal;
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

} // namespace

InterruptionGuard::InterruptionGuard() {
    arrivedSignal = 0;
    struct sigaction action {};
    action.sa_handler = noteSignal;
    sigfillset(&action.sa_mask);
    // System calls that a signal interrupts are restarted where the system supports it, instead of
    // failing with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < guardedSignals.size(); ++i) {
        sigaction(guardedSignals[i], nullptr, &earlierActions[i]);
        // Ignored from the start (SIGHUP under nohup): whoever started the program asked it to go on.
        if (earlierActions[i].sa_handler != SIG_IGN) {
            sigaction(guardedSignals[i], &action, nullptr);
        }
    }
}

InterruptionGuard::~InterruptionGuard() {
    for (std::size_t i = 0; i < guardedSignals.size(); ++i) {
        sigaction(guardedSignals[i], &earlierActions[i], nullptr);
    }
    // Raised only after the earlier actions are back; otherwise noteSignal would just record it
    // again.
    const int signal = arrivedSignal;
    arrivedSignal = 0;
    if (signal != 0) {
        std::raise(signal);
    }
}

bool InterruptionGuard::interrupted() const {
    return arrivedSignal != 0;
}

std::optional<std::string> InterruptionGuard::message() const {
    const int signal = arrivedSignal;
    if (signal == 0) {
        return std::nullopt;
    }
    return fmt::format("The update was interrupted by {}. Start the updater again to complete it.", signalName(signal));
}

} // namespace updater
