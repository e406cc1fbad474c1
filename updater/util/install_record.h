#pragma once

#include "updater/util/staging_folder.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

// What an install is about to change, written into its staging folder and synced before the first
// change to the plug-in folder, so that the next start can finish or undo an install that was
// killed. One line a fact, names relative to the plug-in folder (they hold no control character);
// the last line marks the record whole.
class InstallRecord {
public:
    // The record's name in the staging folder; an install being undone renames it to undoName.
    static constexpr const char* fileName = "install-record.txt";
    static constexpr const char* undoName = "undo-record.txt";
    // The longest name the record takes in the staging folder, for the path limits.
    static constexpr std::size_t longestName = 19;

    struct File {
        // Relative to the plug-in folder, UTF-8 with "/".
        std::string target;
        // Its new file's name in the staging folder.
        std::string staged;
        // Whether an installed file is replaced; it is kept under keptName meanwhile.
        bool replacesOld = false;

        std::string keptName() const { return keptNameOf(staged); }
    };
    static std::string keptNameOf(const std::string& staged) { return staged + ".installed"; }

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
        void file(std::string_view staged, bool replacesOld, std::string_view target);
        // Writes the end and gives the record its name, only now that it is whole.
        void finish();

    private:
        void add(std::string_view line);

        StagingFolder& staging;
        NewFile record;
        std::string piece;
    };

    // Raised for a record that is there but cannot be read whole.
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
