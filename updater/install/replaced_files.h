#pragma once

#include "updater/install/staging_folder.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace updater {

// The files an install has renamed into place, each over the installed file it replaces, whose
// second name in the staging folder keeps it meanwhile, so that every rename can be undone and the
// folder is as it was before the install.
class ReplacedFiles {
public:
    explicit ReplacedFiles(StagingFolder& staging) : staging(staging) {}

    // Renames the staged file over the target, in one step, so the target's name is never missing.
    // An installed file there must be kept under keptName already. Throws ReplaceError, leaving
    // both as they were.
    void replace(const std::string& stagedName, const std::string& keptName, const std::filesystem::path& target,
                 bool replacesOld, std::string shownName);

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
        std::string keptName;
        std::filesystem::path target;
        std::string shownName;
        bool hadOldFile;
    };
    PutBack undo(const Replacement& replacement);

    StagingFolder& staging;
    std::vector<Replacement> replacements;
};

} // namespace updater
