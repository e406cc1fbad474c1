#pragma once

#include "updater/util/staging_folder.h"

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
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

    // In the order they are renamed into place: the version file last.
    std::vector<File> files;
    // The folders the install makes, each after its parent.
    std::vector<std::string> folders;

    // Writes it whole under fileName. Throws std::system_error.
    void writeTo(StagingFolder& staging) const;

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
