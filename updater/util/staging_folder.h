#pragma once

#include "updater/util/file_replacer.h"
#include "updater/util/new_file.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace updater {

// A new hidden folder for the files of an update, made in the plug-in folder so that each file
// can later be renamed into place on the same file system. What is still in it when it goes is
// removed, one level deep, never recursively.
class StagingFolder {
public:
    // Throws when the folder cannot be made. Its files are renamed in and out with move.
    StagingFolder(const std::filesystem::path& parent, FileMover move);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::uint64_t volume() const { return folderVolume; }

    // A new file of that name in the folder, for the caller to fill and close.
    NewFile createFile(const std::string& name);
    // Renames one of its files over the target; throws ReplaceError when that fails, leaving
    // both as they were.
    void moveTo(const std::string& name, const std::filesystem::path& target);
    // Renames the file into the folder under that name, as one of its files; throws ReplaceError
    // when that fails, leaving the file where it was.
    void takeIn(const std::filesystem::path& file, const std::string& name);
    // The file stays when the folder goes, for the user to find.
    void keep(const std::string& name) { files.erase(name); }
    // Writes what the file system holds back, so renames never reach the disk before the bytes do.
    void sync() const;

    // Whether a folder name has the form of staging folders, which a killed update leaves.
    static bool isStagingName(std::string_view name);

private:
    std::filesystem::path folder;
    std::uint64_t folderVolume = 0;
    FileMover move;
    // Looked up at every rename, so a package of many entries does not take quadratic time.
    std::set<std::string> files;
};

} // namespace updater
