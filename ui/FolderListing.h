#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvid::ui {

// The regular files of one folder whose names contain a mark (".png"), in the order the folder
// gives them. A window drawn every frame asks each frame; the folder is read again only when it
// changed, so an unchanged folder costs one status call and no allocation. A failure to read or
// create the folder is logged once and lists nothing.
class FolderListing {
public:
    struct Entry {
        std::filesystem::path path;
        std::string name;
        std::string rootStem; // the name without any extension
    };

    struct Options {
        std::string nameMark;
        bool createMissingFolder = false;
        bool skipHiddenFiles = false;
        const char* logCategory = "korvid";
    };

    explicit FolderListing(Options options);

    const std::vector<Entry>& entries(const std::filesystem::path& folder);

private:
    bool isUpToDate(const std::filesystem::path& folder, std::filesystem::file_time_type changed) const;
    bool wanted(const std::filesystem::directory_entry& entry) const;
    void list(const std::filesystem::path& folder, std::filesystem::file_time_type changed);
    void fail(const std::filesystem::path& folder, const std::string& what, const std::error_code& error);

    Options options;
    std::filesystem::path listedFolder;
    std::filesystem::file_time_type listedChange{};
    bool listed = false;
    bool failureLogged = false;
    std::vector<Entry> listing;
};

} // namespace korvid::ui
