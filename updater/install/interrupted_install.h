#pragma once

#include "updater/install/install_calls.h"
#include "updater/install/install_record.h"
#include "updater/install/target_walk.h"
#include "updater/program/update_logger.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace updater {

// An install that a kill or a power cut stopped, found by the record in its staging folder. Each
// file is told by its size and digest, and a file the package left unchanged holds both its new
// and its old bytes: it is finished when every target holds its new file or its old one with the
// new file still staged whole; else undone when every target holds its new file with the old one
// kept whole, or its old one. Either way the plug-in folder then holds one whole build, and the
// staging folder goes. When a target holds anything else (another build was unpacked over the
// folder) or a file it needs is damaged, nothing is moved and everything stays. Every target and
// every folder it names is held to the install's own rule first (no link on the way or at the
// end, folders only on the way): nothing is ever renamed, removed, made or written there, so it is
// finished or undone only where that needs no such step, and otherwise refused too.
class InterruptedInstall {
public:
    InterruptedInstall(std::filesystem::path pluginFolder, std::filesystem::path stagingFolder,
                       InstallRecord::Found found, UpdateLogger& logger, const InstallCalls& calls);

    // The recovery's decision: finishes it or undoes it (undoes first one whose undo had begun), or
    // else leaves it as it is, logging what it did; the sentence for the window when it could not,
    // the staging folder and its record then staying as they are.
    std::optional<std::string> finishOrUndo();

    // The staging folders at the top of the plug-in folder that hold a record, readable or not.
    static std::vector<std::filesystem::path> findIn(const std::filesystem::path& pluginFolder);
    // Finishes or undoes the install whose staging folder that is, if it has a record; a record that
    // cannot be read is named in the log and left with its folder. The sentence for the window
    // when the folder must stay with a record, else nothing.
    static std::optional<std::string> finishOrUndoIn(const std::filesystem::path& pluginFolder,
                                                     const std::filesystem::path& stagingFolder, UpdateLogger& logger,
                                                     const InstallCalls& calls);
    // Each install a kill stopped in the plug-in folder, finished or undone; the sentences of
    // those that could not be.
    static std::vector<std::string> finishOrUndoAll(const std::filesystem::path& pluginFolder, UpdateLogger& logger,
                                                    const InstallCalls& calls);

private:
    // What a name holds, against what the record says the install's file there holds and the file
    // it replaces: both when the two are equal.
    enum class Holds { nothing, newFile, oldFile, both, other };
    static bool isNew(Holds holds) { return holds == Holds::newFile || holds == Holds::both; }
    static bool isOld(Holds holds) { return holds == Holds::oldFile || holds == Holds::both; }
    // What the target, the staged new file and the kept old file hold.
    struct FileState {
        Holds target = Holds::nothing;
        Holds stagedNew = Holds::nothing;
        Holds keptOld = Holds::nothing;
    };

    void look();
    // The target holds what it held before the install: its old file, or nothing for a new one.
    bool heldBefore(std::size_t index) const;
    bool finishable(std::size_t index) const;
    bool undoable(std::size_t index) const;
    bool canFinish() const;
    bool canUndo() const;
    // Walks each target and each folder the record names by the install's rule, marking which it
    // may reach; what stops a step elsewhere, one sentence each.
    std::vector<std::string> walkRecordedPaths();
    std::string pathProblem(const std::string& relative, const TargetWalk::Found& found) const;
    // Whether finishing or undoing needs no step on a path the rule does not let it reach: each
    // such target holds already what that leaves there.
    bool needsOnlyReachablePaths(bool finishing) const;
    bool mayFinish() const { return canFinish() && needsOnlyReachablePaths(true); }
    bool mayUndo() const { return canUndo() && needsOnlyReachablePaths(false); }
    std::string difference(std::size_t index) const;
    std::optional<std::string> refuse();
    std::optional<std::string> refuseUnreachable(std::size_t problems);
    bool finish();
    bool undo();
    // How many of the files it could not put back.
    int putBackFiles();
    void removeFolders();
    // Where each folder of the run ends in its deepest path, parents first.
    static std::vector<std::size_t> runEnds(const InstallRecord::Folders& run);
    // The folders that the renames and the folders made changed, then the volume, on disk.
    std::error_code writeChangesToDisk() const;
    void writeChangesThenRemoveStagingFolder();
    Holds holds(const std::filesystem::path& path, const InstallRecord::File& file) const;
    std::filesystem::path target(const std::string& relative) const;
    std::string shown(const std::string& relative) const;

    std::filesystem::path pluginFolder;
    std::filesystem::path stagingFolder;
    InstallRecord::Found found;
    UpdateLogger& logger;
    const InstallCalls& calls;
    // Indexed like the record's files.
    std::vector<FileState> states;
    // Which targets and folder runs the install's rule lets it reach, indexed like the record's
    // files and folders: nothing is done there, not even a write to disk.
    std::vector<bool> reachableFiles;
    std::vector<bool> reachableRuns;
};

} // namespace updater
