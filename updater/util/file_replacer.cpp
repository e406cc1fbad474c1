/*
 * Replaces a file by writing the new bytes to a temporary file beside it and then moving that over
 * the target, so a failed write leaves the old file as it was. The temporary object removes its
 * file whenever the move was not reached or failed. The name check accepts the same form that the
 * constructor builds, so the two must change together.
 */
#include "updater/util/file_replacer.h"

#include "foundation/NativeFiles.h"
#include "updater/util/new_file.h"
#include "updater/util/utf8_path.h"

#include <fmt/format.h>

#include <optional>
#include <random>

namespace updater {
namespace {

constexpr std::string_view temporarySuffix = ".part";

class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target) {
        std::random_device seed;
        std::mt19937_64 random(seed());
        constexpr int attempts = 16;
        for (int i = 0; i < attempts && !file; ++i) {
            const auto path =
                target.parent_path() /
                pathFromUtf8(fmt::format(".{}.{:016x}{}", utf8Text(target.filename()), random(), temporarySuffix));
            try {
                file.emplace(path);
            } catch (const std::system_error& failure) {
                // Only a name already taken is worth another try; any other error, or the
                // sixteenth collision, goes to the caller, so a constructed object always holds a
                // file.
                if (failure.code() != std::errc::file_exists || i + 1 == attempts) {
                    throw;
                }
            }
        }
    }

    ~TemporaryFile() {
        if (!renamed) {
            std::error_code ignored;
            std::filesystem::remove(file->path(), ignored);
        }
    }

    void write(std::string_view bytes) {
        file->write(bytes);
        file->close();
    }

    void renameTo(const std::filesystem::path& target) {
        if (const auto error = native_files::replacingMove(file->path(), target)) {
            throw ReplaceError(error, fmt::format("Cannot replace {}", target.string()));
        }
        renamed = true;
    }

private:
    std::optional<NewFile> file;
    bool renamed = false;
};

} // namespace

void replaceFile(const std::filesystem::path& target, std::string_view bytes) {
    TemporaryFile temporary(target);
    temporary.write(bytes);
    temporary.renameTo(target);
}

bool isRandomPart(std::string_view text) {
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool isTemporaryFileName(std::string_view name) {
    // ".{target name}.{16 hex digits}.part"
    constexpr std::size_t randomAndSuffix = 1 + 16 + temporarySuffix.size();
    // The shortest match has a one-letter target name, 1 + 1 + 22 = 24 bytes; 23 or fewer are
    // refused, so the subtraction below cannot wrap round.
    if (name.size() <= 1 + randomAndSuffix || name.front() != '.' || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - randomAndSuffix);
    return tail.front() == '.' && isRandomPart(tail.substr(1, 16));
}

} // namespace updater
