/*
 * Recognises temporary names by their form alone, measuring from the end so that dots within the
 * target name do not matter.
 */
#include "updater/files/temporary_names.h"

namespace updater {
namespace {

constexpr std::string_view temporarySuffix = ".part";

} // namespace

bool isRandomPart(std::string_view text) {
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

bool isTemporaryFileName(std::string_view name) {
    // ".{target name}.{16 hex digits}.part"
    constexpr std::size_t randomAndSuffix = 1 + 16 + temporarySuffix.size();
    // The tail is 1 + 16 + 5 = 22 characters and the leading dot one more, so a name of 23 has no
    // target name and is refused.
    if (name.size() <= 1 + randomAndSuffix || name.front() != '.' || !name.ends_with(temporarySuffix)) {
        return false;
    }
    const std::string_view tail = name.substr(name.size() - randomAndSuffix);
    return tail.front() == '.' && isRandomPart(tail.substr(1, 16));
}

} // namespace updater
