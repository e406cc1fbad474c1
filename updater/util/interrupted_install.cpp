/*
 * Brings a plug-in folder left half installed to the new build or back to the old one, working
 * from the record and from which files lie where. resolve tries finish when canFinish allows it
 * and falls back to undo, which also reverses a finish that failed midway. File moves are not
 * noted as they happen: the code looks at whether staged, kept and installed files exist, so a
 * later run can carry on where one stopped. Both ways end in removeStagingFolder, except an undo
 * with faults, which leaves the folder for another try.
 */
#include "updater/util/interrupted_install.h"

#include "foundation/NativeFiles.h"
#include "updater/util/staging_folder.h"
#include "updater/util/utf8_path.h"

#include <fmt/format.h>

namespace updater {

InterruptedInstall::InterruptedInstall(std::filesystem::path pluginFolder, std::filesystem::path stagingFolder,
                                       InstallRecord::Found found, UpdateLogger& logger, const InstallCalls& calls)
    : pluginFolder(std::move(pluginFolder)), stagingFolder(std::move(stagingFolder)), found(std::move(found)),
      logger(logger), calls(calls) {}

std::vector<std::filesystem::path> InterruptedInstall::findIn(const std::filesystem::path& pluginFolder) {
    std::vector<std::filesystem::path> folders;
    std::error_code error;
    // A plug-in folder that cannot be opened gives an empty iterator, and so an empty list instead
    // of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(pluginFolder, error)) {
        std::error_code kindError;
        if (!entry.is_symlink(kindError) && entry.is_directory(kindError) &&
            StagingFolder::isStagingName(utf8Text(entry.path().filename()))) {
            for (const char* name : {InstallRecord::fileName, InstallRecord::undoName}) {
                if (std::filesystem::exists(std::filesystem::symlink_status(entry.path() / name, kindError))) {
                    folders.push_back(entry.path());
                    break;
                }
            }
        }
    }
    return folders;
}

bool InterruptedInstall::resolve() {
    logger.info(fmt::format("An update was interrupted during its install ({})", printable(utf8Text(stagingFolder))));
    // finish may have moved some files before it fails; undo copes with that, as it judges each
    // file by where it lies now.
    if (canFinish() && finish()) {
        return true;
    }
    return undo();
}

bool InterruptedInstall::existsInStaging(const std::string& name) const {
    std::error_code error;
    // Only Kind::file counts; any other kind of entry under that name is taken as absent.
    return native_files::kindAt(stagingFolder / name, error) == native_files::Kind::file;
}

bool InterruptedInstall::existsInPlace(const InstallRecord::File& file) const {
    std::error_code error;
    return native_files::kindAt(target(file.target), error) == native_files::Kind::file;
}

std::filesystem::path InterruptedInstall::target(const std::string& relative) const {
    return pluginFolder / pathFromUtf8(relative);
}

// Paths in the log start at the plug-in folder's own name, not at the root of the disk.
std::string InterruptedInstall::shown(const std::string& relative) const {
    return printable(utf8Text(pluginFolder.filename() / pathFromUtf8(relative)));
}

// Each new file is staged or in place, and each installed file it replaces is still kept: none
// of it was undone yet.
bool InterruptedInstall::canFinish() const {
    // Once an undo has begun, some files may already be back, so it is carried on and never turned
    // into a finish.
    if (found.undoing) {
        return false;
    }
    for (const InstallRecord::File& file : found.record.files) {
        if ((file.replacesOld && !existsInStaging(file.keptName())) ||
            (!existsInStaging(file.staged) && !existsInPlace(file))) {
            return false;
        }
    }
    return true;
}

bool InterruptedInstall::finish() {
    for (const InstallRecord::Folders& run : found.record.folders) {
        for (const std::size_t end : runEnds(run)) {
            const std::string folder = run.deepest.substr(0, end);
            const auto error = calls.makeFolder(target(folder), false);
            std::error_code kindError;
            // The stopped install or an earlier run that shares the folder may have made it, so
            // file_exists is accepted if a folder is really there; a file of that name still ends
            // the finish.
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
        // No longer staged means it was moved before: canFinish has found it in place.
        if (!existsInStaging(file.staged)) {
            continue;
        }
        // The version file goes last, once every other file is on disk.
        std::error_code error = index + 1 == files.size() ? calls.sync(stagingFolder) : std::error_code();
        // With three files the sync runs at index 2; if it fails, the last file stays staged and
        // the finish ends there.
        if (!error) {
            error = calls.move(stagingFolder / file.staged, target(file.target));
        }
        if (error) {
            logger.severe(fmt::format("Cannot finish the interrupted update: cannot install {}: {}", shown(file.target),
                                      printable(error.message())));
            return false;
        }
    }
    logger.info(fmt::format("Finished the interrupted update: every one of its {} files is in place", files.size()));
    removeStagingFolder();
    return true;
}

bool InterruptedInstall::undo() {
    if (!found.undoing) {
        // From here on a kill leaves an undo for the next start to go on with.
        if (!calls.renameInside(stagingFolder / InstallRecord::fileName, stagingFolder / InstallRecord::undoName)) {
            // Set only if the rename worked, because removeStagingFolder picks the record's name
            // by this flag.
            found.undoing = true;
        }
    }
    const int faults = putBackFiles();
    removeFolders();
    if (faults > 0) {
        logger.severe(fmt::format("{} files of the interrupted update could not be put back; the staging folder {} "
                                  "keeps them for the next start",
                                  faults, printable(utf8Text(stagingFolder))));
        return false;
    }
    logger.info("Undid the interrupted update: the plug-in folder holds the build it held before");
    removeStagingFolder();
    return true;
}

int InterruptedInstall::putBackFiles() {
    int faults = 0;
    const auto& files = found.record.files;
    // Backwards, so the file that is installed last is the first to be put back.
    for (auto file = files.rbegin(); file != files.rend(); ++file) {
        std::error_code error;
        // A kept file still in staging is the old one waiting to return to its target.
        if (file->replacesOld && existsInStaging(file->keptName())) {
            error = calls.move(stagingFolder / file->keptName(), target(file->target));
        } else if (!file->replacesOld && !existsInStaging(file->staged) && existsInPlace(*file)) {
            // A file that replaced nothing goes back to staging instead of being deleted here.
            // While its staged copy is still there it was never installed, so whatever lies at the
            // target is left alone.
            error = calls.move(target(file->target), stagingFolder / file->staged);
        } else {
            continue;
        }
        if (error) {
            ++faults;
            logger.severe(fmt::format("Cannot put back {}: {}", shown(file->target), printable(error.message())));
        }
    }
    return faults;
}

// Each run from its deepest folder up, while they are empty: a folder that holds something (the
// rest of another run, another program's file) stays.
void InterruptedInstall::removeFolders() {
    const auto& runs = found.record.folders;
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        const auto ends = runEnds(*run);
        for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
            const std::string folder = run->deepest.substr(0, *end);
            const auto error = calls.removeFolder(target(folder));
            // Systems report a folder that is not empty with either of these codes; that is an
            // expected end of the run and gets no warning.
            if (error && error != std::errc::directory_not_empty && error != std::errc::file_exists) {
                logger.info(fmt::format("Warning: cannot remove the folder {}, which the update made: {}",
                                        shown(folder), printable(error.message())));
            }
            if (error) {
                break;
            }
        }
    }
}

std::vector<std::size_t> InterruptedInstall::runEnds(const InstallRecord::Folders& run) {
    std::vector<std::size_t> ends;
    const std::string& path = run.deepest;
    // The search starts one past the written part to skip the slash that follows it. For "a/b/c"
    // with a written length of 1 it finds the slash at 3, and the full length 5 is added after the
    // loop, giving "a/b" and "a/b/c". With a written length of 0 the ends are 1, 3 and 5.
    for (std::size_t end = path.find('/', run.writtenLength + 1); end < path.size(); end = path.find('/', end + 1)) {
        ends.push_back(end);
    }
    ends.push_back(path.size());
    return ends;
}

// The record goes first and on its own, so a kill among the rest leaves an ordinary leftover.
void InterruptedInstall::removeStagingFolder() {
    const char* record = found.undoing ? InstallRecord::undoName : InstallRecord::fileName;
    std::error_code error = calls.removeFile(stagingFolder / record);
    if (!error) {
        error = calls.sync(stagingFolder);
    }
    std::error_code walkError;
    for (const auto& entry : std::filesystem::directory_iterator(stagingFolder, walkError)) {
        // The first error stops all later removals, so if the record cannot be removed, the other
        // files stay beside it.
        if (!error) {
            error = calls.removeFile(entry.path());
        }
    }
    if (!error) {
        error = calls.removeFolder(stagingFolder);
    }
    if (error || walkError) {
        logger.info(fmt::format("Warning: cannot remove the staging folder {}: {}; the next update clears it",
                                printable(utf8Text(stagingFolder)), printable((error ? error : walkError).message())));
    }
}

} // namespace updater
