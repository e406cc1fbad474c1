#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace korvid::release {

// The whole file; throws naming the file when it cannot be read.
std::string readFileBytes(const std::filesystem::path& file);

// The file decoded as JSON; throws naming the file and the parser's reason.
nlohmann::json readJsonFile(const std::filesystem::path& file);

} // namespace korvid::release
