#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace updater {

// The folders below one folder that a walk has already been through, each kept once as its own
// name under its parent: a path is then followed part by part in memory, and only the parts not
// known yet cost a system call. So a package of many deep names costs time with the length of its
// names, not with the square of their depth, and memory with its folders, not with their paths.
class KnownFolders {
public:
    // The folder that all the others lie in.
    static constexpr std::size_t top = 0;

    // The known folder of that name in the given one.
    std::optional<std::size_t> find(std::size_t folder, std::string_view name) const;
    std::size_t add(std::size_t folder, std::string_view name);
    // Relative to the top folder.
    std::filesystem::path pathOf(std::size_t folder) const;

private:
    static std::string keyOf(std::size_t folder, std::string_view name);

    struct Folder {
        std::size_t parent;
        std::string name;
    };
    std::vector<Folder> folders{{top, {}}};
    std::unordered_map<std::string, std::size_t> byParentAndName;
};

} // namespace updater
