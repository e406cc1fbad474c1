#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <system_error>

namespace korvid::release {

// The whole file; throws naming the file and the reason when it cannot be read.
std::string readFileBytes(const std::filesystem::path& file);
// The whole file, or nothing and the reason.
std::string readFileBytes(const std::filesystem::path& file, std::error_code& error);

// The file decoded as JSON; throws naming the file and the parser's reason.
nlohmann::json readJsonFile(const std::filesystem::path& file);

} // namespace korvid::release
