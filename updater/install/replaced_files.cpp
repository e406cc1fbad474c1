/*
 * Moves staged files onto their targets and keeps a list of the moves, from which putBack reverses
 * them in the opposite order. The staging folder is used by reference and must still hold the kept
 * old files when putBack runs.
 */
#include "updater/install/replaced_files.h"

namespace updater {

void ReplacedFiles::replace(const std::string& stagedNewName, const std::string& keptOldName,
                            const std::filesystem::path& target, bool replacesOld, std::string shownName) {
    staging.moveTo(stagedNewName, target);
    // Recorded only after the move succeeded: moveTo throws on failure, so putBack never touches a
    // target that was not changed.
    replacements.push_back(Replacement{stagedNewName, keptOldName, target, std::move(shownName), replacesOld});
}

std::vector<ReplacedFiles::PutBack> ReplacedFiles::putBack() {
    std::vector<PutBack> outcomes;
    for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement) {
        outcomes.push_back(undo(*replacement));
    }
    replacements.clear();
    return outcomes;
}

ReplacedFiles::PutBack ReplacedFiles::undo(const Replacement& replacement) {
    PutBack outcome{replacement.shownName, replacement.hadOldFile, {}, {}};
    try {
        if (replacement.hadOldFile) {
            // One rename over the new file: the target is never missing on the way back.
            staging.moveTo(replacement.keptOldName, replacement.target);
        } else {
            staging.takeIn(replacement.target, replacement.stagedNewName);
        }
    } catch (const ReplaceError& failure) {
        // The failure becomes part of the outcome instead of leaving the function, so one stuck
        // file does not stop the others from being put back.
        outcome.error = failure.code();
        if (replacement.hadOldFile) {
            outcome.keptOldAt = staging.path() / replacement.keptOldName;
        }
    }
    return outcome;
}

} // namespace updater
