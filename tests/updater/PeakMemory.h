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

// This process's high-water mark, reset to its resident size when made, so what it reports is the
// peak of what ran since. Memory freed before but kept by the allocator goes back to the system
// first, so it cannot be reused unseen.
class PeakMark {
public:
    PeakMark();
    // How far resident memory rose over where it stood when the mark was made.
    std::int64_t growthKilobytes() const;

private:
    std::int64_t before = 0;
};

// Runs the body in a forked child of its own, whose high-water mark is reset to its resident size
// before the body starts, so only the body's own peak counts. Throws when the child fails.
PeakGrowth peakGrowthOf(const std::function<std::string()>& body);

} // namespace updater::test
