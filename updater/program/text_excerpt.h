#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace updater {

// What ends a text that was cut short.
inline constexpr std::string_view ellipsis = "...";

// The text whole when it holds at most maxBytes; else its start, at most maxBytes long and cut
// between two UTF-8 characters, followed by the ellipsis. A letter cut in half would make a reader
// take the ellipsis's first dot into its replacement character.
std::string excerpt(std::string_view text, std::size_t maxBytes);

} // namespace updater
