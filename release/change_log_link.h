#pragma once

#include <cstdint>
#include <string>

namespace korvid::release {

// Throws, naming the link and the reason, unless fetching it as every user's updater fetches a
// change log (the updater's own client, link policy, redirects, time-outs and size limit) gives a
// change log the updater shows: a text answer with status 200, UTF-8. Every user's load fetches
// every record's change log and fails with any one that fails, so a link that does not would
// block every user's update from then on.
void requireChangeLogAt(const std::string& link, std::int32_t buildNumber);

} // namespace korvid::release
