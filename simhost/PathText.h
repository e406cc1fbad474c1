#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace simhost {

// Paths and the UTF-8 text the command line, scenarios, reports and the plug-in interface carry.
// On Windows the narrow path constructor reads the ANSI code page, so every such path goes through
// these. simhost keeps its own pair: its symbols must not meet the plug-in's.
std::filesystem::path pathFromUtf8(std::string_view text);
std::string utf8FromPath(const std::filesystem::path& path);

// The path in the system's own form (its separators), as the simulator hands paths to plug-ins.
std::string nativePathText(const std::filesystem::path& path);

} // namespace simhost
