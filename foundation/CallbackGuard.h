#pragma once

#include "foundation/Logger.h"

#include <exception>
#include <string_view>
#include <type_traits>

namespace callback {

// Logs what a guarded callback raised; never throws itself.
void logCaught(logger::Level level, const char* category, std::string_view format, const char* what) noexcept;

// What the simulator expects back from every call into the plug-in beyond the body's own work
// (its GL state): the plug-in installs the keeper once it can. Only the outermost guarded call
// keeps it, so nested guards cost nothing.
struct HostStateKeeper {
    void (*keep)() = nullptr;
    void (*giveBack)() = nullptr;
};
void installHostStateKeeper(HostStateKeeper keeper) noexcept;

class ScopedHostState {
public:
    ScopedHostState() noexcept;
    ~ScopedHostState();
    ScopedHostState(const ScopedHostState&) = delete;
    ScopedHostState& operator=(const ScopedHostState&) = delete;

private:
    bool kept = false;
};

// Runs the body of anything the simulator calls into. No exception may cross into the simulator:
// what the body raises is logged once with `format` ("... {}" takes the message) and `fallback`
// is returned instead.
template <typename Body, typename Result = std::invoke_result_t<Body>>
Result guard(logger::Level level, const char* category, std::string_view format, Result fallback,
             Body&& body) noexcept {
    ScopedHostState hostState;
    try {
        return body();
    } catch (const std::exception& error) {
        logCaught(level, category, format, error.what());
    } catch (...) {
        logCaught(level, category, format, "unknown exception");
    }
    return fallback;
}

template <typename Body>
void guard(logger::Level level, const char* category, std::string_view format, Body&& body) noexcept {
    guard(level, category, format, true, [&] {
        body();
        return true;
    });
}

} // namespace callback
