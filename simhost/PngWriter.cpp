/*
 * Writes PNG files with stb_image_write, whose implementation is compiled here and must not be
 * compiled in a second source file.
 */
#include "simhost/PngWriter.h"

#include "simhost/PathText.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
// File names are UTF-8 on Windows too.
#define STBIW_WINDOWS_UTF8
#include <stb_image_write.h>

namespace simhost {

bool WriteBottomUpPng(const std::filesystem::path& file, int width, int height,
                      const std::vector<std::uint8_t>& rgba) {
    if (file.has_parent_path()) {
        // Failing here throws, while a failed write returns false.
        std::filesystem::create_directories(file.parent_path());
    }
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(utf8FromPath(file).c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace simhost
