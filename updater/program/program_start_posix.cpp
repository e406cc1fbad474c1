/*
 * The POSIX side: library lookup stays unchanged, and start failures go to stderr.
 */
#include "updater/program/program_start.h"

#include <fmt/format.h>

#include <cstdio>

namespace updater {

void restrictLibrarySearch() {}

void showStartFailure(std::string_view message) {
    fmt::print(stderr, "korvid_updater: {}\n", message);
}

} // namespace updater
