/*
 * Replaces a file's content by way of a uniquely named temporary beside it. A caller runs open,
 * then write, then commit; the members file and temporary record what still has to be cleaned up.
 * Until commit's final move the target itself is not written to, and whatever an unfinished run
 * leaves is closed and removed by discard.
 */
#include "foundation/AtomicFileWriter.h"

#include "foundation/NativeFiles.h"

#include <atomic>
#include <string>

namespace util {

namespace files = native_files;

namespace {

// A symbolic link is written through, as writing the file in place would do.
std::filesystem::path resolvedTarget(const std::filesystem::path& target) {
    std::error_code ignored;
    if (std::filesystem::is_symlink(target, ignored)) {
        auto resolved = std::filesystem::weakly_canonical(target, ignored);
        if (!ignored) {
            return resolved;
        }
    }
    return target;
}

std::atomic<unsigned> temporaryCounter{0};

} // namespace

AtomicFileWriter::AtomicFileWriter(const std::filesystem::path& target) : target(resolvedTarget(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
    discard();
}

std::error_code AtomicFileWriter::open() {
    if (auto error = createUniqueTemporary()) {
        return error;
    }
    keepTargetPermissions();
    return {};
}

std::error_code AtomicFileWriter::createUniqueTemporary() {
    constexpr int kAttempts = 100;
    std::error_code error;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Example: target "a.json", process 4711 and counter 0 give ".a.json.4711-0.tmp". Staying
        // in the target's folder keeps the final move within one file system.
        std::u8string name = u8"." + target.filename().u8string() + u8".";
        const std::string unique = std::to_string(processId()) + "-" + std::to_string(temporaryCounter++) + ".tmp";
        name.append(unique.begin(), unique.end());
        const auto candidate = target.parent_path() / name;
        file = files::createExclusive(candidate, error);
        if (!error) {
            temporary = candidate;
            return {};
        }
        file = -1;
        // Only a name already taken is worth another counter value; an error such as a missing
        // folder would just repeat.
        if (error != std::errc::file_exists) {
            break;
        }
    }
    return error;
}

std::error_code AtomicFileWriter::write(std::string_view content) {
    return files::writeAll(file, content);
}

std::error_code AtomicFileWriter::commit() {
    if (auto error = flushToDisk()) {
        return error;
    }
    if (auto error = close()) {
        return error;
    }
    // A plain rename fails over an existing file on Windows; this replaces it in one step.
    if (auto error = files::replacingMove(temporary, target)) {
        return error;
    }
    // With the name cleared, discard has nothing left to remove.
    temporary.clear();
    return {};
}

std::error_code AtomicFileWriter::close() {
    // Forgotten before closing, so discard cannot close the same descriptor again when this close
    // fails.
    const std::intptr_t closing = file;
    file = -1;
    return files::close(closing);
}

void AtomicFileWriter::discard() {
    if (file != -1) {
        files::close(file);
        file = -1;
    }
    if (!temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        temporary.clear();
    }
}

} // namespace util
