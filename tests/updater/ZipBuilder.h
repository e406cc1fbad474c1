#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace updater::test {

// Builds ZIP archives with any entry names, including ones the updater must refuse. Files are
// deflated.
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

enum class EntryFlaw { badCrc, encrypted, unknownMethod, inflatesPastDeclaredSize };

// The archive with one entry's local and central headers changed alike to carry the flaw, as a
// forged or broken archive would.
std::string withFlaw(std::string archive, const std::string& name, EntryFlaw flaw);

// An archive without entries: only the end-of-directory record, 22 bytes.
std::string emptyArchive();

// A temporary file holding the bytes, open at its start, as ZipArchive takes one.
std::FILE* openAsFile(const std::string& bytes);

} // namespace updater::test
