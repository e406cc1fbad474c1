#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvid::release {

// The path of an address below its host ("Korvid/versions.json"), where the site folder holds
// the file served there; throws for an address without one.
std::filesystem::path sitePathOf(const std::string& address);

// The text as a path inside the site folder: relative, "/" between its parts, none of them
// empty, "." or ".."; nothing when it is not one.
std::optional<std::filesystem::path> pathInSite(std::string_view text);

} // namespace korvid::release
