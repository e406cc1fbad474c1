#include "updater/util/staging_folder.h"

#include "updater/util/file_replacer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {
namespace {

constexpr std::string_view stagingPrefix = ".update-staging-";

} // namespace

StagingFolder::StagingFolder(const std::filesystem::path& parent) {
    std::random_device seed;
    std::mt19937_64 random(seed());
    constexpr int attempts = 16;
    for (int i = 0; i < attempts; ++i) {
        folder = parent / fmt::format("{}{:016x}", stagingPrefix, random());
        if (::mkdir(folder.c_str(), 0700) == 0) {
            break;
        }
        if (errno != EEXIST || i + 1 == attempts) {
            throw lastError("Cannot make the staging folder", folder);
        }
    }
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0) {
        const auto failure = lastError("Cannot use the staging folder", folder);
        ::rmdir(folder.c_str());
        throw failure;
    }
    folderDevice = status.st_dev;
}

StagingFolder::~StagingFolder() {
    for (const std::string& name : files) {
        ::unlink((folder / name).c_str());
    }
    // An error leaves the folder for the next update's clean-up.
    ::rmdir(folder.c_str());
}

NewFile StagingFolder::createFile(const std::string& name) {
    NewFile file(folder / name);
    files.push_back(name);
    return file;
}

void StagingFolder::moveTo(const std::string& name, const std::filesystem::path& target) {
    if (::rename((folder / name).c_str(), target.c_str()) != 0) {
        throw ReplaceError(errno, std::generic_category(), fmt::format("Cannot replace {}", target.string()));
    }
    files.erase(std::find(files.begin(), files.end(), name));
}

void StagingFolder::sync() const {
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        throw lastError("Cannot open", folder);
    }
    const int result = ::syncfs(descriptor);
    ::close(descriptor);
    if (result != 0) {
        throw lastError("Cannot write to disk the files in", folder);
    }
}

bool StagingFolder::isStagingName(std::string_view name) {
    return name.starts_with(stagingPrefix) && isRandomPart(name.substr(stagingPrefix.size()));
}

} // namespace updater
