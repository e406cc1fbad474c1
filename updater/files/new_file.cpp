/*
 * Keeps an exclusively created file's handle from the constructor to close, with isOpen saying
 * whether this object still has to close it. Failures are thrown with the path in their text.
 */
#include "updater/files/new_file.h"

#include <fmt/format.h>

namespace updater {

std::system_error fileError(const std::error_code& error, std::string_view what, const std::filesystem::path& path) {
    return std::system_error(error, fmt::format("{} {}", what, path.string()));
}

NewFile::NewFile(std::filesystem::path path) : filePath(std::move(path)) {
    std::error_code error;
    handle = native_files::createExclusive(filePath, error);
    if (error) {
        throw fileError(error, "Cannot create", filePath);
    }
    isOpen = true;
}

NewFile::NewFile(NewFile&& other) noexcept
    : filePath(std::move(other.filePath)), handle(other.handle), isOpen(other.isOpen) {
    // The handle now belongs to the new object; left set, this would make both destructors close
    // it.
    other.isOpen = false;
}

NewFile::~NewFile() {
    if (isOpen) {
        native_files::close(handle);
    }
}

void NewFile::write(std::string_view bytes) {
    if (const auto error = native_files::writeAll(handle, bytes)) {
        throw fileError(error, "Cannot write", filePath);
    }
}

void NewFile::close() {
    // Cleared before the call, so after a close that fails and throws the destructor does not
    // close the same handle again.
    isOpen = false;
    if (const auto error = native_files::close(handle)) {
        throw fileError(error, "Cannot write", filePath);
    }
}

} // namespace updater
