#include "ZipBuilder.h"

#include "TemporaryTree.h"

#include <stdexcept>
#include <zip.h>

namespace updater::test {

ZipBuilder& ZipBuilder::file(std::string name, std::string bytes) {
    entries.push_back({std::move(name), std::move(bytes), false});
    return *this;
}

ZipBuilder& ZipBuilder::folder(std::string name) {
    entries.push_back({std::move(name), {}, true});
    return *this;
}

std::string ZipBuilder::bytes() const {
    TemporaryFolder scratch;
    const auto path = scratch.path() / "package.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        throw std::runtime_error("cannot create a test archive");
    }
    for (const Entry& entry : entries) {
        zip_int64_t added = -1;
        if (entry.isFolder) {
            added = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
            added = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (added < 0) {
                zip_source_free(source);
            }
        }
        if (added < 0) {
            std::string text = zip_strerror(archive);
            zip_discard(archive);
            throw std::runtime_error("cannot add test entry " + entry.name + ": " + text);
        }
    }
    if (zip_close(archive) != 0) {
        std::string text = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write the test archive: " + text);
    }
    return readFile(path);
}

} // namespace updater::test
