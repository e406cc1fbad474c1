#include "foundation/CallbackGuard.h"

namespace callback {

namespace {

HostStateKeeper installedKeeper;
int guardDepth = 0;

} // namespace

void installHostStateKeeper(HostStateKeeper keeper) noexcept {
    installedKeeper = keeper;
}

// A keeper installed inside a guard gives back only what a later guard kept.
ScopedHostState::ScopedHostState() noexcept {
    if (guardDepth++ == 0 && installedKeeper.keep != nullptr) {
        installedKeeper.keep();
        kept = true;
    }
}

ScopedHostState::~ScopedHostState() {
    --guardDepth;
    if (kept && installedKeeper.giveBack != nullptr) {
        installedKeeper.giveBack();
    }
}

void logCaught(logger::Level level, const char* category, std::string_view format, const char* what) noexcept {
    try {
        logger::log(level, category, format, what);
    } catch (...) {
        // The logger itself failed; there is nowhere left to report to.
    }
}

} // namespace callback
