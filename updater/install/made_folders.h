#pragma once

#include "updater/files/known_folders.h"
#include "updater/install/install_calls.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace updater {

// The folders an install makes below a base folder before it changes anything else. Unless kept,
// they go again with the object (emptied of nothing: only what it made, newest first), so a
// failure before the first rename leaves the tree as it was. Each folder is made or found once,
// however many entries lie in it.
class MadeFolders {
public:
    // Messages name the folders from shownBase, the base's name as the user knows it.
    MadeFolders(std::filesystem::path base, std::filesystem::path shownBase, const InstallCalls& calls);
    ~MadeFolders();
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;

    // Makes every missing folder of the relative path; a real folder that is there already is
    // found. Throws std::system_error naming the folder (from the base) and the system's reason.
    void make(const std::filesystem::path& relative);
    // From here on the folders stay.
    void keep() { made.clear(); }

    struct Removal {
        // From the base, as the user knows it.
        std::filesystem::path shown;
        std::error_code error;
    };
    // Removes the folders it made, newest first, each only while it is an empty folder, and
    // forgets them. One outcome per folder.
    std::vector<Removal> removeMade();

private:
    std::filesystem::path base;
    std::filesystem::path shownBase;
    const InstallCalls& calls;
    KnownFolders known;
    std::vector<std::size_t> made;
};

} // namespace updater
