#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvid::release {

// Throws, naming the record and the reason, where an updater would refuse the versions document
// in `document`, whose last record is the one being published: larger than the updater reads,
// not reading as it reads it, or a link its link policy refuses (a change-log link of any record,
// the new record's package link). A record once published stays in every later document, so one
// the updater cannot read would fail every user's update from then on.
void requireReadableByUpdaters(const std::string& document);

// Throws, naming the record ("The record of build 11") and which link it is, for a link the
// updater's link policy refuses; nothing for none or an empty one.
void requireAllowedLink(const std::optional<std::string>& link, const std::string& record, const char* which);
std::string recordNameOf(std::int32_t buildNumber);

// Throws, naming `what`, unless the text is UTF-8, the only text the updater shows.
void requireUtf8Text(std::string_view text, const std::string& what);

} // namespace korvid::release
