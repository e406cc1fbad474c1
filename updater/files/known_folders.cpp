/*
 * Numbers folders by their place in a vector. A map from parent number and name to that number
 * serves the way down, and the parent numbers serve the way back up when a path is built.
 */
#include "updater/files/known_folders.h"

#include "updater/files/utf8_path.h"

namespace updater {

std::string KnownFolders::keyOf(std::size_t folder, std::string_view name) {
    // The number ends at the first slash, so folder 1 with "2" gives "1/2" and no two pairs share
    // a key.
    return std::to_string(folder) + "/" + std::string(name);
}

std::optional<std::size_t> KnownFolders::find(std::size_t folder, std::string_view name) const {
    const auto found = byParentAndName.find(keyOf(folder, name));
    return found == byParentAndName.end() ? std::nullopt : std::optional(found->second);
}

std::size_t KnownFolders::add(std::size_t folder, std::string_view name) {
    // For a known pair emplace changes nothing: the old number is returned and the size offered as
    // the next index goes unused.
    const auto [added, isNew] = byParentAndName.emplace(keyOf(folder, name), folders.size());
    if (isNew) {
        folders.push_back({folder, std::string(name)});
    }
    return added->second;
}

std::filesystem::path KnownFolders::pathOf(std::size_t folder) const {
    std::vector<std::string_view> names;
    for (; folder != top; folder = folders[folder].parent) {
        names.push_back(folders[folder].name);
    }
    std::filesystem::path path;
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path /= pathFromUtf8(*name);
    }
    return path;
}

} // namespace updater
