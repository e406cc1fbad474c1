#pragma once

#include <cstdint>
#include <cstdio>

namespace updater {

// Checks a ZIP archive's directory before any reader keeps it in memory, and returns the number of
// entries it holds, from the archive's own end records (the end-of-directory record and, where
// present, its ZIP64 one): the count must be within the cap, the two records must agree, and the
// directory must hold exactly that many entry records, each with a name within the bound that file
// systems set, their names together within their total.
// What the entries hold never counts. Reads the file from any position and leaves it anywhere;
// throws std::runtime_error with the message that the package is damaged.
void checkDirectoryRecords(std::FILE* file, std::uint64_t maxEntries);

} // namespace updater
