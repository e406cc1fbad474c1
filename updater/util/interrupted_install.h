#pragma once

#include "updater/util/install_calls.h"
#include "updater/util/install_record.h"
#include "updater/util/update_logger.h"

#include <filesystem>
#include <vector>

namespace updater {

// An install that a kill or a power cut stopped, found by the record in its staging folder. It
// is finished when every new file is still staged or in place, else undone; either way the
// plug-in folder then holds one whole build, and the staging folder goes.
class InterruptedInstall {
public:
    InterruptedInstall(std::filesystem::path pluginFolder, std::filesystem::path stagingFolder,
                       InstallRecord::Found found, UpdateLogger& logger, const InstallCalls& calls);

    // Logs what it did; false when a file could not be put back, so the staging folder and its
    // record stay for the next start.
    bool resolve();

    // The staging folders at the top of the plug-in folder that hold a record, readable or not.
    static std::vector<std::filesystem::path> findIn(const std::filesystem::path& pluginFolder);

private:
    bool canFinish() const;
    bool finish();
    bool undo();
    // How many of the files it could not put back.
    int putBackFiles();
    void removeFolders();
    // Where each folder of the run ends in its deepest path, parents first.
    static std::vector<std::size_t> runEnds(const InstallRecord::Folders& run);
    void removeStagingFolder();
    bool existsInStaging(const std::string& name) const;
    bool existsInPlace(const InstallRecord::File& file) const;
    std::filesystem::path target(const std::string& relative) const;
    std::string shown(const std::string& relative) const;

    std::filesystem::path pluginFolder;
    std::filesystem::path stagingFolder;
    InstallRecord::Found found;
    UpdateLogger& logger;
    const InstallCalls& calls;
};

} // namespace updater
