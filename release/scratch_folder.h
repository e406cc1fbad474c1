#pragma once

#include <filesystem>
#include <string>

namespace korvid::release {

// A hidden folder of a random name beside what a step writes, on the same file system, so that the
// finished files are renamed into place; whatever is left in it goes when it does.
class ScratchFolder {
public:
    ScratchFolder(const std::filesystem::path& parent, const std::string& purpose);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    // Leaves the folder, with what is in it, when the object goes.
    void keep() { owned = false; }
    // Removes it now; throws when it cannot.
    void remove();

    // Whether `candidate` is named as a scratch folder of `purpose` is, so a later run can tell
    // one that a stopped run left from anything else.
    static bool isNamedFor(const std::filesystem::path& candidate, const std::string& purpose);

private:
    std::filesystem::path folder;
    bool owned = true;
};

} // namespace korvid::release
