/*
 * Turns the running process into the updater with execve, after making the updater's folder the
 * working directory.
 */
#include "plugin/UpdaterLaunch.h"

#include "foundation/Logger.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <unistd.h>

extern char** environ;

namespace korvid {

void handOverToUpdater(const std::filesystem::path& updater) {
    const auto folder = updater.parent_path();
    if (chdir(folder.c_str()) != 0) {
        logger::log(logger::Level::error, "updater", "Cannot enter the updater's folder {}: {}", folder.string(),
                    std::strerror(errno));
        return;
    }
    // The argument list takes non-const pointers, so the path is copied into a local string, which
    // also serves as argument zero.
    std::string program = updater.string();
    char* const arguments[] = {program.data(), nullptr};
    execve(program.c_str(), arguments, environ);
    logger::log(logger::Level::error, "updater", "Cannot start the updater {}: {}", program, std::strerror(errno));
}

} // namespace korvid
