#pragma once

#include "updater/files/new_file.h"
#include "updater/install/install_calls.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace updater {

// A new hidden folder for the files of an update, made in the plug-in folder so that each file
// can later be renamed into place on the same file system. What is still in it when it goes is
// removed, one level deep, never recursively, unless it is kept for the next start.
class StagingFolder {
public:
    // The length of a staging folder's name, for the path limits.
    static constexpr std::size_t nameLength = 32;

    // Throws when the folder cannot be made.
    StagingFolder(const std::filesystem::path& parent, const InstallCalls& calls);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    std::uint64_t volume() const { return folderVolume; }

    // A new file of that name in the folder, for the caller to fill and close with close.
    NewFile createFile(const std::string& name);
    // Throws std::system_error when its last bytes could not be written.
    void close(NewFile& file) const;
    // Renames one of its files over the target; throws ReplaceError when that fails, leaving
    // both as they were.
    void moveTo(const std::string& name, const std::filesystem::path& target);
    // Renames the file into the folder under that name, as one of its files; throws ReplaceError
    // when that fails, leaving the file where it was.
    void takeIn(const std::filesystem::path& file, const std::string& name);
    // Gives the file a second name in the folder; throws ReplaceError when that fails.
    void keepCopy(const std::filesystem::path& file, const std::string& name);
    // Renames one of its files to another name in it.
    void rename(const std::string& from, const std::string& to);
    // Throws std::system_error when it cannot.
    void remove(const std::string& name);
    // Writes its names, then whatever else the volume holds, to disk, so renames never reach the
    // disk before the files do.
    void sync() const;
    // Every file in it (new files, kept copies, the record) and its names written to disk, each by
    // itself, so no file system holds the names before the bytes.
    void writeToDisk() const;
    // Everything in it stays when the object goes, for the next start to finish or undo.
    void keepAll() { kept = true; }
    // Removes its files and itself, unless kept; the first error, what is left being cleared by
    // the next update.
    std::error_code removeAll();

    // Whether a folder name has the form of staging folders, which a killed update leaves.
    static bool isStagingName(std::string_view name);
    // The name of an entry's new file in the folder, and whether a name is one of those.
    static std::string stagedNameOf(std::size_t entryIndex);
    static bool isStagedName(std::string_view name);
    // Removes a staging folder through the install's calls: the files in it, one level deep and
    // never through a link, then the folder, which a folder inside keeps. The first error.
    static std::error_code removeFolder(const std::filesystem::path& folder, const InstallCalls& calls);

private:
    std::filesystem::path folder;
    std::uint64_t folderVolume = 0;
    const InstallCalls& calls;
    bool kept = false;
};

} // namespace updater
