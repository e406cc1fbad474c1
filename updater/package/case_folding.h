#pragma once

#include <string>
#include <string_view>

namespace updater {

// The text with every code point replaced by its Unicode simple case folding, so two names that a
// case-insensitive file system (NTFS, exFAT, FAT) takes for one compare equal. The text must be
// valid UTF-8.
std::string foldCase(std::string_view utf8);

} // namespace updater
