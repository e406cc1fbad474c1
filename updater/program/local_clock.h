#pragma once

#include <functional>

namespace updater {

// A moment in local time, already broken down, so log names and lines do not depend on the
// time zone of the machine that tests them.
struct LocalDateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int microsecond = 0;
};

using LocalClock = std::function<LocalDateTime()>;

LocalDateTime systemLocalNow();

} // namespace updater
