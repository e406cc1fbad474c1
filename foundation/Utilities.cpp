#include "foundation/Utilities.h"

#include <fmt/chrono.h>

#include <ctime>
#include <stdexcept>

namespace util {

std::string GetLocalTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr) {
        throw std::runtime_error("cannot convert the current time to local time");
    }
    return fmt::format("{:%Y.%m.%d-%H.%M.%S}", local);
}

} // namespace util
