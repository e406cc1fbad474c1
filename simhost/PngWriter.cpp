#include "simhost/PngWriter.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

namespace simhost {

bool WriteBottomUpPng(const std::filesystem::path& file, int width, int height,
                      const std::vector<std::uint8_t>& rgba) {
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path());
    }
    stbi_flip_vertically_on_write(1);
    return stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace simhost
