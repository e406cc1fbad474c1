#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// MD5 digests as 32 lowercase hexadecimal digits.
std::string md5Hex(std::string_view bytes);
// A digest's 16 bytes as its 32 digits.
std::string md5HexOf(const std::array<unsigned char, 16>& digest);
// Throws when the file cannot be read.
std::string md5HexOfFile(const std::filesystem::path& path);
// Of what is left in an open file, read to its end. Throws when it cannot be read.
std::string md5HexOfOpenFile(std::FILE* file);

} // namespace updater
