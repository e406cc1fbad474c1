/*
 * Reads whole files through POSIX descriptors, so that a failure keeps its errno; the throwing
 * reader and the JSON reader both build on that one loop.
 */
#include "release/file_reading.h"

#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace korvid::release {

std::string readFileBytes(const std::filesystem::path& file, std::error_code& error) {
    error.clear();
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        error = std::error_code(errno, std::generic_category());
        return {};
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t read = ::read(in, buffer, sizeof buffer);
        if (read > 0) {
            bytes.append(buffer, static_cast<std::size_t>(read));
        } else if (read == 0 || errno != EINTR) {
            // Reached at the end of the file (0) or on a real error; a read interrupted by a
            // signal goes round again and keeps what was appended. errno is saved before close can
            // change it.
            if (read < 0) {
                error = std::error_code(errno, std::generic_category());
            }
            break;
        }
    }
    ::close(in);
    // A read that fails midway gives nothing, not the part before the failure.
    return error ? std::string() : bytes;
}

std::string readFileBytes(const std::filesystem::path& file) {
    std::error_code error;
    auto bytes = readFileBytes(file, error);
    if (error) {
        throw std::runtime_error("Cannot read " + file.string() + ": " + error.message());
    }
    return bytes;
}

nlohmann::json readJsonFile(const std::filesystem::path& file) {
    try {
        // Only parse errors are reworded: a failed read passes through, as its message names the
        // file already.
        return nlohmann::json::parse(readFileBytes(file));
    } catch (const nlohmann::json::parse_error& error) {
        throw std::runtime_error(file.string() + " is no JSON document: " + error.what());
    }
}

} // namespace korvid::release
