#pragma once

#include "gfx/Texture.h"
#include "simhost/PngWriter.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace korvid::test {

// An opaque white square texture, decoded from a PNG written for the test program.
inline std::shared_ptr<gfx::Texture> squareTexture(int side) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("kwui-square-" + std::to_string(getpid()) + "-" + std::to_string(side) + ".png");
    simhost::WriteBottomUpPng(file, side, side,
                              std::vector<std::uint8_t>(static_cast<std::size_t>(side) * side * 4, 255));
    auto texture = std::make_shared<gfx::Texture>(file.c_str(), 0, false, gfx::Texture::clampToEdge);
    std::filesystem::remove(file);
    return texture;
}

} // namespace korvid::test
