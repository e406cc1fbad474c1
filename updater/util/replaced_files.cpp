/*
 * Swaps staged files into place so that the swaps can be undone. replace moves the installed file
 * into the staging folder, then the staged one to the target, and records how far it got; putBack
 * walks these records backwards and reverses each.
 */
#include "updater/util/replaced_files.h"

namespace updater {

void ReplacedFiles::replace(const std::string& stagedName, const std::filesystem::path& target, bool targetExists,
                            std::string shownName) {
    if (targetExists) {
        try {
            staging.takeIn(target, asideName(stagedName));
        } catch (const ReplaceError& failure) {
            throw MoveAsideError(failure.code(), "Cannot move the installed file aside");
        }
    }
    // Kept before the second rename, so an installed file moved aside comes back even when it fails.
    replacements.push_back(Replacement{stagedName, target, std::move(shownName), targetExists, false});
    staging.moveTo(stagedName, target);
    // Set only once the rename succeeded. A record with neither flag set moved nothing, and
    // putBack passes over it.
    replacements.back().newFileIn = true;
}

std::vector<ReplacedFiles::PutBack> ReplacedFiles::putBack() {
    std::vector<PutBack> outcomes;
    for (auto replacement = replacements.rbegin(); replacement != replacements.rend(); ++replacement) {
        if (replacement->hadOldFile || replacement->newFileIn) {
            outcomes.push_back(undo(*replacement));
        }
    }
    // A second call finds nothing to undo and returns an empty list.
    replacements.clear();
    return outcomes;
}

ReplacedFiles::PutBack ReplacedFiles::undo(const Replacement& replacement) {
    PutBack outcome{replacement.shownName, replacement.hadOldFile, {}, {}};
    try {
        if (replacement.hadOldFile) {
            // One rename over the new file: the target is never missing on the way back.
            staging.moveTo(asideName(replacement.stagedName), replacement.target);
        } else {
            // The new file returns under its staged name, so the staging folder tracks it again
            // and removes it with the rest.
            staging.takeIn(replacement.target, replacement.stagedName);
        }
    } catch (const ReplaceError& failure) {
        outcome.error = failure.code();
        if (replacement.hadOldFile) {
            // The staging folder deletes only names it tracks, so dropping this one saves the sole
            // copy of the installed file.
            staging.keep(asideName(replacement.stagedName));
            outcome.keptAt = staging.path() / asideName(replacement.stagedName);
        }
    }
    return outcome;
}

} // namespace updater
