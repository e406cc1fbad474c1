#pragma once

#include <string_view>

namespace updater {

// Whether a file name has the form of those temporary files, which a killed program leaves.
bool isTemporaryFileName(std::string_view name);

// Whether the text is 16 lowercase hexadecimal digits, the random part of temporary names.
bool isRandomPart(std::string_view text);

} // namespace updater
