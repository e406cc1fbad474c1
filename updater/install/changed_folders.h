#pragma once

#include "updater/files/known_folders.h"
#include "updater/install/install_calls.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// Writes to disk the names in the folders an install changed (a file renamed in, a folder made),
// each folder by itself, so a file system that a volume-wide sync does not reach (FUSE) holds
// them too before the install goes on. One object is one pass: each folder is written once in it,
// however many changed names it holds and in whatever order they come.
class ChangedFolders {
public:
    ChangedFolders(std::filesystem::path pluginFolder, const InstallCalls& calls)
        : pluginFolder(std::move(pluginFolder)), calls(calls) {}

    // The folder that holds a changed name, relative to the plug-in folder, and every folder above
    // it down from the one that was there before the install (its first writtenLength bytes, 0
    // for the plug-in folder), each unless this pass wrote it already. Throws std::system_error.
    void flushFolderOf(std::string_view changed, std::size_t writtenLength);

private:
    void flushOnce(std::size_t folder, std::string_view relative);

    std::filesystem::path pluginFolder;
    const InstallCalls& calls;
    // Every folder the pass went through, and which of them it wrote, indexed alike.
    KnownFolders walked;
    std::vector<bool> written;
};

} // namespace updater
