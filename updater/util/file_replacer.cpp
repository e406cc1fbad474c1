#include "updater/util/file_replacer.h"

#include "updater/util/new_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <optional>
#include <random>
#include <unistd.h>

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
            const auto path = target.parent_path() /
                              fmt::format(".{}.{:016x}{}", target.filename().string(), random(), temporarySuffix);
            try {
                file.emplace(path);
            } catch (const std::system_error& failure) {
                if (failure.code().value() != EEXIST || i + 1 == attempts) {
                    throw;
                }
            }
        }
    }

    ~TemporaryFile() {
        if (!renamed) {
            ::unlink(file->path().c_str());
        }
    }

    void write(std::string_view bytes) {
        file->write(bytes);
        file->close();
    }

    void renameTo(const std::filesystem::path& target) {
        if (::rename(file->path().c_str(), target.c_str()) != 0) {
            throw ReplaceError(errno, std::generic_category(), fmt::format("Cannot replace {}", target.string()));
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
    if (name.size() <= 1 + randomAndSuffix || name.front() != '.' || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - randomAndSuffix);
    return tail.front() == '.' && isRandomPart(tail.substr(1, 16));
}

} // namespace updater
