#pragma once

#include "updater/files/new_file.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace updater {

// A file received piece by piece beside its target, under the temporary name
// ".<target name>.<16 hex>.part" that the leftover clean-up knows, and renamed over the target once
// complete. Created exclusively, never through a link; removed when it goes without being renamed.
class PartFile {
public:
    // Throws std::system_error when no such file can be made.
    explicit PartFile(const std::filesystem::path& target);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    void write(std::string_view bytes) { file->write(bytes); }
    // Closes it and gives it the target's name, replacing what had it (a link there is replaced,
    // never written through). Throws std::system_error.
    void completeAs(const std::filesystem::path& target);
    // Removes it unless it got the target's name; also done when it goes.
    void discard();

    const std::filesystem::path& path() const { return file->path(); }

private:
    std::optional<NewFile> file;
    bool renamed = false;
};

} // namespace updater
