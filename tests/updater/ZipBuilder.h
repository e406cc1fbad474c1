#pragma once

#include <string>
#include <vector>

namespace updater::test {

// Builds ZIP archives with any entry names, including ones the updater must refuse.
class ZipBuilder {
public:
    ZipBuilder& file(std::string name, std::string bytes);
    ZipBuilder& folder(std::string name);
    std::string bytes() const;

private:
    struct Entry {
        std::string name;
        std::string bytes;
        bool isFolder;
    };
    std::vector<Entry> entries;
};

} // namespace updater::test
