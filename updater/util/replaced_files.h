#pragma once

#include "updater/util/staging_folder.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace updater {

// Raised when the installed file could not be moved aside, so it is still in place: on Windows,
// most often because another program holds it open.
class MoveAsideError : public ReplaceError {
public:
    using ReplaceError::ReplaceError;
};

// The files an install has renamed into place, each with the installed file it took the place of,
// which waits in the staging folder meanwhile, so that every rename can be undone and the folder
// is as it was before the install.
class ReplacedFiles {
public:
    explicit ReplacedFiles(StagingFolder& staging) : staging(staging) {}

    // Renames the staged file to the target. An installed file there first goes aside into the
    // staging folder: a rename, so it comes back with its bytes, permissions and times. Throws
    // MoveAsideError when that fails, else ReplaceError; what was moved by then is put back with
    // the rest.
    void replace(const std::string& stagedName, const std::filesystem::path& target, bool targetExists,
                 std::string shownName);

    // What putting back one file came to.
    struct PutBack {
        std::string shownName;
        // Whether an installed file came back, or the new file was taken away.
        bool hadOldFile = false;
        std::error_code error;
        // Where the installed file is kept when it could not go back.
        std::filesystem::path keptAt;
    };
    // Undoes the renames, newest first: each installed file is renamed back over the new one, each
    // new file without one goes back into the staging folder. One outcome per file.
    std::vector<PutBack> putBack();

private:
    struct Replacement {
        std::string stagedName;
        std::filesystem::path target;
        std::string shownName;
        bool hadOldFile;
        bool newFileIn;
    };
    static std::string asideName(const std::string& stagedName) { return stagedName + ".installed"; }
    PutBack undo(const Replacement& replacement);

    StagingFolder& staging;
    std::vector<Replacement> replacements;
};

} // namespace updater
