#include "foundation/CallbackGuard.h"

namespace callback {

void logCaught(logger::Level level, const char* category, std::string_view format, const char* what) noexcept {
    try {
        logger::log(level, category, format, what);
    } catch (...) {
        // The logger itself failed; there is nowhere left to report to.
    }
}

} // namespace callback
