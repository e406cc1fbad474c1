/*
 * Folds text one code point at a time through a table of runs searched by halves. The search needs
 * the runs sorted by their first code point and not overlapping.
 */
#include "updater/package/case_folding.h"

#include <utf8.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace updater {
namespace {

// Every step-th code point from first to last folds to itself plus delta.
struct FoldingRun {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t delta;
    std::uint32_t step;
};

constexpr FoldingRun foldingRuns[] = {
#include "updater/package/case_folding_table.inc"
};

std::uint32_t foldCodePoint(std::uint32_t code) {
    // This finds the first run starting past the code, so only the run before it can hold the
    // code.
    const auto* run = std::upper_bound(std::begin(foldingRuns), std::end(foldingRuns), code,
                                       [](std::uint32_t value, const FoldingRun& r) { return value < r.first; });
    if (run == std::begin(foldingRuns)) {
        return code;
    }
    --run;
    // In a run from 0x100 with step 2, 0x102 folds but 0x101, at offset 1, stays as it is.
    if (code > run->last || (code - run->first) % run->step != 0) {
        return code;
    }
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(code) + run->delta);
}

} // namespace

std::string foldCase(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    auto out = std::back_inserter(folded);
    // utf8::next moves the iterator on by a whole sequence, and throws on invalid UTF-8.
    for (auto at = utf8.begin(); at != utf8.end();) {
        out = utf8::append(foldCodePoint(utf8::next(at, utf8.end())), out);
    }
    return folded;
}

} // namespace updater
