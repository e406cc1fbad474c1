/*
 * Makes a hidden, randomly named folder under a parent and deletes it with its contents on
 * destruction, unless `keep` or a successful `remove` has given up ownership first.
 */
#include "release/scratch_folder.h"

#include "updater/files/temporary_names.h"

#include <fmt/format.h>

#include <random>
#include <stdexcept>

namespace korvid::release {

ScratchFolder::ScratchFolder(const std::filesystem::path& parent, const std::string& purpose) {
    std::filesystem::create_directories(parent);
    std::random_device seed;
    std::mt19937_64 random(static_cast<std::uint64_t>(seed()) << 32 | seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
        const auto candidate = parent / fmt::format(".{}.{:016x}", purpose, random());
        // False means a folder of that name exists already, so another run's folder is not taken
        // over and a new name is drawn.
        if (std::filesystem::create_directory(candidate)) {
            folder = candidate;
            return;
        }
    }
    throw std::runtime_error("Cannot make a temporary folder in " + parent.string());
}

bool ScratchFolder::isNamedFor(const std::filesystem::path& candidate, const std::string& purpose) {
    const std::string name = candidate.filename().string();
    const std::string start = "." + purpose + ".";
    return name.starts_with(start) && updater::isRandomPart(std::string_view(name).substr(start.size()));
}

void ScratchFolder::remove() {
    // Ownership ends only after the removal succeeded; when this throws, the destructor tries once
    // more.
    std::filesystem::remove_all(folder);
    owned = false;
}

ScratchFolder::~ScratchFolder() {
    if (owned) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

} // namespace korvid::release
