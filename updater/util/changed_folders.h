#pragma once

#include "updater/util/install_calls.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// Writes to disk the names in the folders an install changed (a file renamed in, a folder made),
// each folder by itself, so a file system that a volume-wide sync does not reach (FUSE) holds
// them too before the install goes on.
class ChangedFolders {
public:
    ChangedFolders(std::filesystem::path pluginFolder, const InstallCalls& calls)
        : pluginFolder(std::move(pluginFolder)), calls(calls) {}

    // The folder that holds a changed name, relative to the plug-in folder, and every folder above
    // it down from the one that was there before the install (its first writtenLength bytes, 0
    // for the plug-in folder). A folder given twice in a row is written once. Throws
    // std::system_error.
    void flushFolderOf(std::string_view changed, std::size_t writtenLength);

private:
    void flush(std::string_view relative) const;

    std::filesystem::path pluginFolder;
    const InstallCalls& calls;
    std::string lastFolder;
    bool anyYet = false;
};

} // namespace updater
