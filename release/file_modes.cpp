/*
 * Chooses a file's mode from its first bytes, not from its name or its present permission bits.
 */
#include "release/file_modes.h"

#include <array>
#include <fstream>
#include <string_view>

namespace fs = std::filesystem;

namespace korvid::release {
namespace {

// Two literals, because E is a hex digit and would otherwise be read as part of the escape.
constexpr std::string_view kElfMagic = "\x7f" "ELF";
constexpr std::string_view kPeMagic = "MZ";

bool isProgram(const fs::path& file) {
    std::array<char, 4> start{};
    std::ifstream in(file, std::ios::binary);
    in.read(start.data(), start.size());
    // Covers only the bytes read: an empty or unopened file gives an empty view, matches neither
    // magic and gets 0644.
    const std::string_view read(start.data(), static_cast<std::size_t>(in.gcount()));
    return read.starts_with(kElfMagic) || read.starts_with(kPeMagic);
}

} // namespace

fs::perms releaseModeOf(const fs::path& file) {
    return static_cast<fs::perms>(isProgram(file) ? 0755 : 0644);
}

} // namespace korvid::release
