#pragma once

#include "updater/install/staging_folder.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace updater {

// The files an install has renamed into place, each over the old installed file it replaces, whose
// second name in the staging folder keeps it meanwhile, so that every rename can be undone and the
// folder is as it was before the install.
class ReplacedFiles {
public:
    explicit ReplacedFiles(StagingFolder& staging) : staging(staging) {}

    // Renames the staged file over the target, in one step, so the target's name is never missing.
    // An old file there must be kept under keptOldName already. Throws ReplaceError, leaving both
    // as they were.
    void replace(const std::string& stagedNewName, const std::string& keptOldName, const std::filesystem::path& target,
                 bool replacesOld, std::string shownName);

    // What putting back one file came to.
    struct PutBack {
        std::string shownName;
        // Whether the old file came back, or the new file was taken away.
        bool hadOldFile = false;
        std::error_code error;
        // Where the old file is kept when it could not go back.
        std::filesystem::path keptOldAt;
    };
    // Undoes the renames, newest first: each old file is renamed back over the new one, each
    // new file without one goes back into the staging folder. One outcome per file.
    std::vector<PutBack> putBack();

private:
    struct Replacement {
        std::string stagedNewName;
        std::string keptOldName;
        std::filesystem::path target;
        std::string shownName;
        bool hadOldFile;
    };
    PutBack undo(const Replacement& replacement);

    StagingFolder& staging;
    std::vector<Replacement> replacements;
};

} // namespace updater
