/*
 * Measures peak memory by resetting the kernel's high-water mark under /proc/self and reading it
 * back after the work; peakGrowthOf does this in a forked child, which sends the figure home on
 * the line before the body's output.
 */
#include "PeakMemory.h"

#include "ChildProcess.h"

#include <fstream>
#include <malloc.h>
#include <stdexcept>

namespace updater::test {
namespace {

std::int64_t statusKilobytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key + ":")) {
            // stoll skips the blanks after the colon and stops at the unit, so "VmHWM:   2048 kB"
            // gives 2048.
            return std::stoll(line.substr(key.size() + 1));
        }
    }
    return -1;
}

} // namespace

PeakMark::PeakMark() {
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    before = statusKilobytes("VmRSS");
}

std::int64_t PeakMark::growthKilobytes() const {
    return statusKilobytes("VmHWM") - before;
}

PeakGrowth peakGrowthOf(const std::function<std::string()>& body) {
    ChildProcess child([&body] {
        // Memory the parent freed but kept (building a large package, say) is handed back first.
        const PeakMark mark;
        const std::string output = body();
        return std::to_string(mark.growthKilobytes()) + "\n" + output;
    });
    if (child.wait() != 0) {
        throw std::runtime_error("the measured child failed: " + child.output());
    }
    const std::string& text = child.output();
    // Only the first newline parts the number from the output, so newlines in the body's own text
    // survive.
    const std::size_t lineEnd = text.find('\n');
    return PeakGrowth{std::stoll(text.substr(0, lineEnd)), text.substr(lineEnd + 1)};
}

} // namespace updater::test
