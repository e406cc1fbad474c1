#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace util {

// Writes a file through a temporary file in the same folder, moved over the target only once
// everything was written, flushed to disk and closed, so a crash or a full disk never leaves a
// half-written file. The temporary name starts with "." so no scan for presets or aircraft files
// takes it; an uncommitted temporary file is removed by the destructor.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const std::filesystem::path& target);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    std::error_code open();
    std::error_code write(std::string_view content);
    // Flushes to disk, closes and replaces the target.
    std::error_code commit();

private:
    std::error_code createUniqueTemporary();
    // The platform's parts (AtomicFileWriterPosix.cpp, AtomicFileWriterWindows.cpp).
    void keepTargetPermissions();
    std::error_code flushToDisk();
    static unsigned long processId();

    std::error_code close();
    void discard();

    std::filesystem::path target;
    std::filesystem::path temporary;
    // A file descriptor, or a HANDLE on Windows; -1 when none is open.
    std::intptr_t file = -1;
};

} // namespace util
