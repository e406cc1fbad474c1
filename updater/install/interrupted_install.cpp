/*
 * Settles an install that was cut short, either by moving the rest of its new files into place or
 * by putting the old ones back. A staging folder that holds a record is found and its record read;
 * each recorded name is then compared by content with what the record expects, and each recorded
 * path is walked for links. These two results, kept in states and in the reachable vectors, decide
 * between finishing, undoing and refusing. They must be filled before any decision or move, and
 * states must be filled again once files have moved. The record is removed only after the moves
 * are on disk, so a further kill leaves something to resume from.
 */
#include "updater/install/interrupted_install.h"

#include "foundation/NativeFiles.h"
#include "updater/files/utf8_path.h"
#include "updater/install/changed_folders.h"
#include "updater/install/staging_folder.h"

#include <fmt/format.h>

namespace updater {
namespace {

// How many of the files that differ the window names; the log names every one.
constexpr std::size_t shownDifferences = 3;

// The first few names, and how many more there are.
std::string listed(const std::vector<std::string>& names) {
    // Five names a, b, c, d, e give "a, b, c and 2 more"; exactly three give no tail, and an empty
    // list gives an empty text.
    std::string text;
    for (std::size_t index = 0; index < names.size() && index < shownDifferences; ++index) {
        text += fmt::format("{}{}", index == 0 ? "" : ", ", names[index]);
    }
    if (names.size() > shownDifferences) {
        text += fmt::format(" and {} more", names.size() - shownDifferences);
    }
    return text;
}

} // namespace

InterruptedInstall::InterruptedInstall(std::filesystem::path pluginFolder, std::filesystem::path stagingFolder,
                                       InstallRecord::Found found, UpdateLogger& logger, const InstallCalls& calls)
    : pluginFolder(std::move(pluginFolder)), stagingFolder(std::move(stagingFolder)), found(std::move(found)),
      logger(logger), calls(calls) {}

std::vector<std::filesystem::path> InterruptedInstall::findIn(const std::filesystem::path& pluginFolder) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // The whole list is built before the caller acts on it, so removing a staging folder later
    // does not disturb this walk. A plug-in folder that cannot be opened gives an empty list,
    // since the error overload then starts at the end.
    for (const auto& entry : std::filesystem::directory_iterator(pluginFolder, error)) {
        std::error_code kindError;
        // The link check comes first because is_directory follows links: a link to a folder
        // elsewhere would otherwise pass as a staging folder.
        if (!entry.is_symlink(kindError) && entry.is_directory(kindError) &&
            StagingFolder::isStagingName(utf8Text(entry.path().filename()))) {
            for (const std::string_view name : {InstallRecord::fileName, InstallRecord::undoName}) {
                // symlink_status looks at the name itself, so even a dangling link under a record
                // name counts as a record. Whether it can be read is decided later, when the
                // record is opened. The break lists a folder once even if both names are there.
                if (std::filesystem::exists(std::filesystem::symlink_status(entry.path() / name, kindError))) {
                    folders.push_back(entry.path());
                    break;
                }
            }
        }
    }
    return folders;
}

std::optional<std::string> InterruptedInstall::finishOrUndoIn(const std::filesystem::path& pluginFolder,
                                                              const std::filesystem::path& stagingFolder,
                                                              UpdateLogger& logger, const InstallCalls& calls) {
    const std::string shownFolder = printable(utf8Text(stagingFolder));
    try {
        auto found = InstallRecord::readFrom(stagingFolder);
        // A folder without a record holds no install to settle, so it is no problem to report.
        if (!found) {
            return std::nullopt;
        }
        return InterruptedInstall(pluginFolder, stagingFolder, std::move(*found), logger, calls).finishOrUndo();
    } catch (const InstallRecord::Unreadable& problem) {
        logger.severe(fmt::format("The staging folder {} holds the record of an interrupted update that cannot be read "
                                  "({}); it is left as it is, with the files it keeps, for a repair by hand",
                                  shownFolder, printable(problem.what())));
        return fmt::format("The record of an interrupted update in {} cannot be read ({}). Nothing of it was done; "
                           "its folder is left as it is, for a repair by hand.",
                           shownFolder, printable(problem.what()));
    }
}

std::vector<std::string> InterruptedInstall::finishOrUndoAll(const std::filesystem::path& pluginFolder,
                                                             UpdateLogger& logger, const InstallCalls& calls) {
    std::vector<std::string> problems;
    for (const auto& folder : findIn(pluginFolder)) {
        // A problem with one folder does not stop the others: its sentence is kept and the loop
        // goes on.
        if (auto problem = finishOrUndoIn(pluginFolder, folder, logger, calls)) {
            problems.push_back(std::move(*problem));
        }
    }
    return problems;
}

std::optional<std::string> InterruptedInstall::finishOrUndo() {
    logger.info(fmt::format("An update was interrupted during its install ({})", printable(utf8Text(stagingFolder))));
    // The first look and the path walk only read, so every refusal decided from them alone leaves
    // the folders untouched. The sentences about paths are held back and logged only if the
    // install is refused, since an unreachable path may need no step at all.
    look();
    const std::vector<std::string> problems = walkRecordedPaths();
    const bool finishing = !found.undoing;
    // An install not yet being undone is finished if it can be, and undone only as the second
    // choice. For one whose undo had begun the order is reversed: this test is skipped, the undo
    // is tried first, and the finish further down is the fallback.
    if (finishing && mayFinish() && finish()) {
        return std::nullopt;
    }
    // A finish that failed half-way has changed what the names hold.
    look();
    if (mayUndo()) {
        // A failed undo returns here without trying to finish: the record stays under its name,
        // and the next start takes the files up from where they are then.
        if (undo()) {
            return std::nullopt;
        }
        return fmt::format("Files of an interrupted update could not be put back (the update log names them); its "
                           "folder {} keeps them, and the next start tries again.",
                           printable(utf8Text(stagingFolder)));
    }
    if (!finishing && mayFinish() && finish()) {
        return std::nullopt;
    }
    for (const std::string& problem : problems) {
        logger.severe(problem);
    }
    // If the contents alone would allow a finish or an undo, the paths are given as the reason;
    // otherwise the files that differ are.
    return canFinish() || canUndo() ? refuseUnreachable(problems.size()) : refuse();
}

InterruptedInstall::Holds InterruptedInstall::holds(const std::filesystem::path& path,
                                                    const InstallRecord::File& file) const {
    std::error_code error;
    const auto kind = native_files::kindAt(path, error);
    // A failed lookup does not prove that the name is free, so it falls through to other. As a
    // target, other rules out both the finish and the undo, while nothing would pass as the state
    // before the install for an added file.
    if (kind == native_files::Kind::missing && !error) {
        return Holds::nothing;
    }
    const auto content = kind == native_files::Kind::file ? InstallRecord::Content::of(path) : std::nullopt;
    if (!content) {
        return Holds::other;
    }
    // Equal size and digest decide, not names or times. A file the package left unchanged matches
    // on both sides and gives both, which isNew and isOld each accept. An added file has no old
    // content, so it is never oldFile or both.
    const bool isNewFile = *content == file.newContent;
    const bool isOldFile = file.oldContent && *content == *file.oldContent;
    if (isNewFile && isOldFile) {
        return Holds::both;
    }
    return isNewFile ? Holds::newFile : isOldFile ? Holds::oldFile : Holds::other;
}

void InterruptedInstall::look() {
    // Rebuilt from nothing, so that index i in states is again file i of the record. An added
    // file's keptOld stays nothing, as there is no old copy to look for.
    states.clear();
    for (const InstallRecord::File& file : found.record.files) {
        FileState state{holds(target(file.target), file), holds(stagingFolder / file.stagedNewName, file),
                        Holds::nothing};
        if (file.replacesOld()) {
            state.keptOld = holds(stagingFolder / file.keptOldName(), file);
        }
        states.push_back(state);
    }
}

bool InterruptedInstall::heldBefore(std::size_t index) const {
    const Holds target = states[index].target;
    return found.record.files[index].replacesOld() ? isOld(target) : target == Holds::nothing;
}

// The target holds its new file, or the file it had with the new one staged whole.
bool InterruptedInstall::finishable(std::size_t index) const {
    // A file killed after its rename has its new bytes in the target and nothing staged, and
    // passes by the first half. One not yet renamed has its old bytes, or no file if it is an
    // added one, and needs the staged file whole.
    return isNew(states[index].target) || (heldBefore(index) && isNew(states[index].stagedNew));
}

// The target holds the file it had, or its new file with the one it had kept whole (or none).
bool InterruptedInstall::undoable(std::size_t index) const {
    const FileState& state = states[index];
    // An added file with its new bytes in place needs no kept copy, because undoing it only takes
    // it away. A replaced one needs the old copy whole, or there would be nothing to put back.
    return heldBefore(index) ||
           (isNew(state.target) && (!found.record.files[index].replacesOld() || isOld(state.keptOld)));
}

bool InterruptedInstall::canFinish() const {
    // One file that fails is enough to rule out the finish for all, since finishing the others
    // would leave a mixture of two builds.
    for (std::size_t index = 0; index < states.size(); ++index) {
        if (!finishable(index)) {
            return false;
        }
    }
    return true;
}

bool InterruptedInstall::canUndo() const {
    for (std::size_t index = 0; index < states.size(); ++index) {
        if (!undoable(index)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> InterruptedInstall::walkRecordedPaths() {
    TargetWalk walk(pluginFolder);
    std::vector<std::string> problems;
    // Walks one recorded path and adds a sentence if it is blocked. Its result is stored at the
    // same index as the run or file, which is how the later steps know what to skip.
    const auto reachable = [&](const std::string& relative) {
        const TargetWalk::Found found = walk.walk(relative);
        if (found.problem != TargetWalk::Problem::none) {
            problems.push_back(pathProblem(relative, found));
        }
        return found.problem == TargetWalk::Problem::none;
    };
    reachableRuns.clear();
    for (const InstallRecord::Folders& run : found.record.folders) {
        reachableRuns.push_back(reachable(run.deepest));
    }
    reachableFiles.clear();
    for (const InstallRecord::File& file : found.record.files) {
        reachableFiles.push_back(reachable(file.target));
    }
    return problems;
}

bool InterruptedInstall::needsOnlyReachablePaths(bool finishing) const {
    for (std::size_t index = 0; index < states.size(); ++index) {
        // Say a target lies behind a link and holds only its new file: the finish passes, as
        // nothing has to be moved there, but the undo does not, as the old file would have to be
        // put back through the link. Folder runs are not tested, because both the finish and the
        // undo skip the unreachable ones.
        if (!reachableFiles[index] && !(finishing ? isNew(states[index].target) : heldBefore(index))) {
            return false;
        }
    }
    return true;
}

std::string InterruptedInstall::pathProblem(const std::string& relative, const TargetWalk::Found& found) const {
    const std::string name = shown(relative);
    const std::string at = shown(found.at);
    switch (found.problem) {
    case TargetWalk::Problem::link:
        // When the walk stopped at the path itself, the target is the link. For "lib/a.txt"
        // stopped at "lib", the second sentence names the link on the way.
        return found.at == relative
                   ? fmt::format("{} is a link, which the updater never writes through", name)
                   : fmt::format("{} lies behind the link {}, which the updater never writes through", name, at);
    case TargetWalk::Problem::notAFolder:
        return fmt::format("{} cannot be reached: {} is not a folder", name, at);
    case TargetWalk::Problem::unreadable:
        return fmt::format("{} cannot be reached: {} cannot be read ({})", name, at, printable(found.error.message()));
    case TargetWalk::Problem::none:
        break;
    }
    return name;
}

// Why the file stops both the finish and the undo, as the log says it.
std::string InterruptedInstall::difference(std::size_t index) const {
    const FileState& state = states[index];
    const std::string name = shown(found.record.files[index].target);
    if (state.target == Holds::other) {
        return fmt::format("{} holds neither the interrupted update's new file nor the one it replaced", name);
    }
    if (state.target == Holds::nothing) {
        return fmt::format("{} is missing", name);
    }
    // A target with its new bytes is finishable whatever is staged, so it was the undo that
    // failed, for want of a whole old copy.
    if (isNew(state.target)) {
        return fmt::format("the installed file that {} replaced is not kept whole in the staging folder", name);
    }
    return fmt::format("the new file for {} is not staged whole in the staging folder", name);
}

std::optional<std::string> InterruptedInstall::refuse() {
    std::vector<std::string> differing;
    const auto& files = found.record.files;
    for (std::size_t index = 0; index < files.size(); ++index) {
        // One file may stop the finish and another the undo, so a file that stops either is named.
        // With A still old but its staged file damaged, and B already new but its old copy
        // damaged, A can only be undone and B only finished: both are listed.
        if (!finishable(index) || !undoable(index)) {
            logger.severe(difference(index));
            differing.push_back(shown(files[index].target));
        }
    }
    const std::string folder = printable(utf8Text(stagingFolder));
    logger.severe(fmt::format("The interrupted update in {} is left as it is: the plug-in folder changed since it "
                              "stopped, or files it needs are damaged. Nothing was moved; its folder keeps every file "
                              "it kept.",
                              folder));
    return fmt::format("An interrupted update was left as it is, since {} of its files differ from what it left ({}). "
                       "Nothing was moved; its folder {} keeps every file it kept.",
                       differing.size(), listed(differing), folder);
}

std::optional<std::string> InterruptedInstall::refuseUnreachable(std::size_t problems) {
    const std::string folder = printable(utf8Text(stagingFolder));
    logger.severe(fmt::format("The interrupted update in {} is left as it is: finishing it or undoing it would move "
                              "files along paths it names that lead through a link or through what is not a folder "
                              "({} of them), and the updater moves nothing there. Nothing was moved; its folder keeps "
                              "every file it kept.",
                              folder, problems));
    std::vector<std::string> names;
    const auto& files = found.record.files;
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (!reachableFiles[index]) {
            names.push_back(shown(files[index].target));
        }
    }
    for (std::size_t index = 0; index < found.record.folders.size(); ++index) {
        if (!reachableRuns[index]) {
            names.push_back(shown(found.record.folders[index].deepest));
        }
    }
    return fmt::format("An interrupted update was left as it is, since finishing or undoing it would move files along "
                       "paths that lead through a link or through what is not a folder ({}). Nothing was moved; its "
                       "folder {} keeps every file it kept.",
                       listed(names), folder);
}

bool InterruptedInstall::finish() {
    const auto& runs = found.record.folders;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const InstallRecord::Folders& run = runs[index];
        // What lies behind it holds its new files already, so its folders are there.
        if (!reachableRuns[index]) {
            continue;
        }
        for (const std::size_t end : runEnds(run)) {
            const std::string folder = run.deepest.substr(0, end);
            // A folder may be there already, made before the kill or by another run that shares
            // it. That error is accepted only if the name really is a folder; a file or link of
            // that name stops the finish.
            const auto error = calls.makeFolder(target(folder), false);
            std::error_code kindError;
            if (error && !(error == std::errc::file_exists &&
                           native_files::kindAt(target(folder), kindError) == native_files::Kind::folder)) {
                logger.severe(fmt::format("Cannot finish the interrupted update: cannot create the folder {}: {}",
                                          shown(folder), printable(error.message())));
                return false;
            }
        }
    }
    const auto& files = found.record.files;
    for (std::size_t index = 0; index < files.size(); ++index) {
        const InstallRecord::File& file = files[index];
        // In place already: a file the package left unchanged may be either, and its new one goes
        // in as the install would have put it where it can.
        if (!isNew(states[index].stagedNew) || !reachableFiles[index]) {
            continue;
        }
        // The version file goes last, once every other file is on disk.
        std::error_code error = index + 1 == files.size() ? writeChangesToDisk() : std::error_code();
        if (!error) {
            error = calls.move(stagingFolder / file.stagedNewName, target(file.target));
        }
        if (error) {
            logger.severe(fmt::format("Cannot finish the interrupted update: cannot install {}: {}", shown(file.target),
                                      printable(error.message())));
            return false;
        }
    }
    logger.info(fmt::format("Finished the interrupted update: every one of its {} files is in place", files.size()));
    writeChangesThenRemoveStagingFolder();
    return true;
}

bool InterruptedInstall::undo() {
    if (!found.undoing) {
        // From here on a kill leaves an undo for the next start to go on with.
        if (!calls.renameInside(stagingFolder / InstallRecord::fileName, stagingFolder / InstallRecord::undoName)) {
            found.undoing = true;
        }
    }
    // Files go back before folders are removed, because a folder must be empty to be removed. Only
    // files count as faults; a folder that stays does not make the undo fail.
    const int faults = putBackFiles();
    removeFolders();
    if (faults > 0) {
        logger.severe(fmt::format("{} files of the interrupted update could not be put back; the staging folder {} "
                                  "keeps them for the next start",
                                  faults, printable(utf8Text(stagingFolder))));
        return false;
    }
    logger.info("Undid the interrupted update: the plug-in folder holds the build it held before");
    writeChangesThenRemoveStagingFolder();
    return true;
}

int InterruptedInstall::putBackFiles() {
    int faults = 0;
    const auto& files = found.record.files;
    // Backwards through the record, so the version file, renamed into place last, is the first to
    // be taken back.
    for (std::size_t index = files.size(); index-- > 0;) {
        const InstallRecord::File& file = files[index];
        const FileState& state = states[index];
        // A target that holds its old bytes with no whole copy kept stays as it is, as does one the
        // updater cannot reach, which holds them too.
        if (!isNew(state.target) || (file.replacesOld() && !isOld(state.keptOld)) || !reachableFiles[index]) {
            continue;
        }
        // An old copy is moved over the new file, while an added file is moved back to its staged
        // name rather than deleted. A move that fails is counted and the loop goes on, so as many
        // files as possible are put back.
        const std::error_code error = file.replacesOld()
                                          ? calls.move(stagingFolder / file.keptOldName(), target(file.target))
                                          : calls.move(target(file.target), stagingFolder / file.stagedNewName);
        if (error) {
            ++faults;
            logger.severe(fmt::format("Cannot put back {}: {}", shown(file.target), printable(error.message())));
        }
    }
    return faults;
}

// Each run from its deepest folder up, while they are empty: a folder that holds something (the
// rest of another run, another program's file) stays.
void InterruptedInstall::removeFolders() {
    const auto& runs = found.record.folders;
    for (std::size_t index = runs.size(); index-- > 0;) {
        // What lies behind a link is not the plug-in folder's: it stays.
        if (!reachableRuns[index]) {
            continue;
        }
        const auto ends = runEnds(runs[index]);
        for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
            const std::string folder = runs[index].deepest.substr(0, *end);
            const auto error = calls.removeFolder(target(folder));
            // Systems report a folder that is not empty by either of these two codes, and it is an
            // expected outcome, so neither is logged.
            if (error && error != std::errc::directory_not_empty && error != std::errc::file_exists) {
                logger.info(fmt::format("Warning: cannot remove the folder {}, which the update made: {}",
                                        shown(folder), printable(error.message())));
            }
            // If a folder stays, its parent still holds it and cannot be empty, so the rest of
            // this run is given up.
            if (error) {
                break;
            }
        }
    }
}

std::vector<std::size_t> InterruptedInstall::runEnds(const InstallRecord::Folders& run) {
    std::vector<std::size_t> ends;
    const std::string& path = run.deepest;
    // With writtenLength 3 and deepest "lib/a/b", the search starts at 4 and finds the slash at 5,
    // giving "lib/a"; the full length 7 is added after the loop for "lib/a/b". The + 1 steps over
    // the slash that follows the existing folder. When no slash is left, find returns npos, which
    // is not below the size, and the loop ends.
    for (std::size_t end = path.find('/', run.writtenLength + 1); end < path.size(); end = path.find('/', end + 1)) {
        ends.push_back(end);
    }
    ends.push_back(path.size());
    return ends;
}

std::error_code InterruptedInstall::writeChangesToDisk() const {
    // The volume in one go first, so each folder by itself costs little more.
    if (auto error = calls.sync(stagingFolder)) {
        return error;
    }
    try {
        ChangedFolders changed(pluginFolder, calls);
        const auto& runs = found.record.folders;
        for (std::size_t index = 0; index < runs.size(); ++index) {
            if (reachableRuns[index]) {
                changed.flushFolderOf(runs[index].deepest, runs[index].writtenLength);
            }
        }
        // A file's own folder alone: the folder runs above cover the ones the install made.
        const auto& files = found.record.files;
        for (std::size_t index = 0; index < files.size(); ++index) {
            if (reachableFiles[index]) {
                changed.flushFolderOf(files[index].target, files[index].target.size());
            }
        }
    } catch (const std::system_error& failure) {
        // Callers work with error codes, so a flush that throws is turned into one and handled
        // like a failed move.
        return failure.code();
    }
    return {};
}

// The renames reach the disk first, then the record goes on its own, so a kill among the rest
// leaves an ordinary leftover.
void InterruptedInstall::writeChangesThenRemoveStagingFolder() {
    // The undo may have renamed the record, so the name to remove depends on undoing.
    const std::string_view record = found.undoing ? InstallRecord::undoName : InstallRecord::fileName;
    std::error_code error = writeChangesToDisk();
    if (!error) {
        error = calls.removeFile(stagingFolder / record);
    }
    // Marks which side of the record's removal a failure fell on. Before it, the record is still
    // there and the next start resumes; after it, only a leftover folder remains. Either way it is
    // just a warning, because the files are already where they belong.
    const bool recordGone = !error;
    if (!error) {
        // The record's removal is flushed before the rest is deleted, so that a power cut cannot
        // bring the record back beside a half-emptied folder.
        error = calls.sync(stagingFolder);
    }
    if (!error) {
        error = StagingFolder::removeFolder(stagingFolder, calls);
    }
    if (error) {
        logger.info(fmt::format("Warning: cannot remove the staging folder {}: {}; {}",
                                printable(utf8Text(stagingFolder)), printable(error.message()),
                                recordGone ? "the next update clears it" : "the next start tries again"));
    }
}

std::filesystem::path InterruptedInstall::target(const std::string& relative) const {
    return pluginFolder / pathFromUtf8(relative);
}

// As the package names it, with "/" on every system.
std::string InterruptedInstall::shown(const std::string& relative) const {
    // The plug-in folder's own name is put in front: "lib/a.txt" in a folder named Foo is shown as
    // "Foo/lib/a.txt". The bytes are copied one by one because a u8string does not convert to
    // std::string.
    const std::u8string name = (pluginFolder.filename() / pathFromUtf8(relative)).generic_u8string();
    return printable(std::string(name.begin(), name.end()));
}

} // namespace updater
