#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace simhost {

// Writes RGBA8 pixels stored bottom row first (as GL reads them) as a PNG, top row first.
bool WriteBottomUpPng(const std::filesystem::path& file, int width, int height,
                      const std::vector<std::uint8_t>& rgba);

} // namespace simhost
