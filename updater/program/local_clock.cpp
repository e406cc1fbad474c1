/*
 * Breaks the system clock's current time down into local calendar fields plus microseconds.
 */
#include "updater/program/local_clock.h"

#include <chrono>
#include <ctime>

namespace updater {

LocalDateTime systemLocalNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    const auto sinceSecond = now - system_clock::from_time_t(seconds);
    // tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024. The
    // microseconds are what the whole seconds leave over.
    return LocalDateTime{local.tm_year + 1900,
                         local.tm_mon + 1,
                         local.tm_mday,
                         local.tm_hour,
                         local.tm_min,
                         local.tm_sec,
                         static_cast<int>(duration_cast<microseconds>(sinceSecond).count() % 1000000)};
}

} // namespace updater
