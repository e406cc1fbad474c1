#pragma once

#include "updater/install/staging_folder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// What an install is about to change, written into its staging folder and flushed to disk before
// the first change to the plug-in folder, so that the next start can finish or undo an install
// that was killed, and tell its files from any others. One line a fact, names relative to the
// plug-in folder (they hold no control character); the last line marks the record whole.
class InstallRecord {
public:
    // The record's name in the staging folder; an install being undone renames it to undoName.
    static constexpr std::string_view fileName = "install-record.txt";
    static constexpr std::string_view undoName = "undo-record.txt";
    // Its name while it is written.
    static constexpr std::string_view partName = "install-record.part";
    // The longest name the record takes in the staging folder, for the path limits.
    static constexpr std::size_t longestName = std::max({fileName.size(), undoName.size(), partName.size()});

    // What a file holds: its size and MD5 digest.
    struct Content {
        std::uint64_t size = 0;
        std::array<unsigned char, 16> md5{};

        bool operator==(const Content&) const = default;
        // Of the regular file at the path, never through a link; nothing when there is none or it
        // cannot be read.
        static std::optional<Content> of(const std::filesystem::path& path);
    };

    struct File {
        // Relative to the plug-in folder, UTF-8 with "/".
        std::string target;
        // Its new file's name in the staging folder.
        std::string stagedNewName;
        // What the new file holds.
        Content newContent;
        // What the old file it replaces holds, kept under keptOldName meanwhile; nothing for a file
        // the install adds.
        std::optional<Content> oldContent;

        bool replacesOld() const { return oldContent.has_value(); }
        std::string keptOldName() const { return keptOldNameOf(stagedNewName); }
    };
    // The name of the copy that holds the old installed file, beside the staged new one.
    static std::string keptOldNameOf(const std::string& stagedNewName) { return stagedNewName + ".installed"; }

    // A run of folders the install makes: every one along the path below its first writtenLength
    // bytes, which name a folder that was there.
    struct Folders {
        std::size_t writtenLength = 0;
        std::string deepest;
    };

    // In the order they are renamed into place: the version file last.
    std::vector<File> files;
    // In the order they are made; runs may share folders.
    std::vector<Folders> folders;

    // Writes a record line by line, so what a large package's record holds is never in memory.
    class Writer {
    public:
        // Throws std::system_error, as each call does.
        explicit Writer(StagingFolder& staging);
        void folders(std::size_t writtenLength, std::string_view deepest);
        void file(std::string_view stagedNewName, const Content& newContent, const std::optional<Content>& oldContent,
                  std::string_view target);
        // Writes the end, then every file of the staging folder (the record too) and its names to
        // disk, and only then gives the record its name.
        void finishWithStagingOnDisk();

    private:
        void add(std::string_view line);

        StagingFolder& staging;
        NewFile record;
        std::string piece;
    };

    // Raised for a record that is there but cannot be read whole, or names what no install of
    // this updater writes.
    class Unreadable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    struct Found;
    // The record of the staging folder, or nothing when it has none. Throws Unreadable.
    static std::optional<Found> readFrom(const std::filesystem::path& stagingFolder);
};

struct InstallRecord::Found {
    InstallRecord record;
    // Read under undoName: the install was being undone.
    bool undoing = false;
};

} // namespace updater
