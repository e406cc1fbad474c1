#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace updater::test {

// How far resident memory rose over where it stood when the body began, and what the body returned.
struct PeakGrowth {
    std::int64_t kilobytes = 0;
    std::string output;
};

// Runs the body in a forked child of its own, whose high-water mark is reset to its resident size
// before the body starts, so only the body's own peak counts. Throws when the child fails.
PeakGrowth peakGrowthOf(const std::function<std::string()>& body);

} // namespace updater::test
