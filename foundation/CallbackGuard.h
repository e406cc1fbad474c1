#pragma once

#include "foundation/Logger.h"

#include <exception>
#include <string_view>
#include <type_traits>

namespace callback {

// Logs what a guarded callback raised; never throws itself.
void logCaught(logger::Level level, const char* category, std::string_view format, const char* what) noexcept;

// Runs the body of anything the simulator calls into. No exception may cross into the simulator:
// what the body raises is logged once with `format` ("... {}" takes the message) and `fallback`
// is returned instead.
template <typename Body, typename Result = std::invoke_result_t<Body>>
Result guard(logger::Level level, const char* category, std::string_view format, Result fallback,
             Body&& body) noexcept {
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
