#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx::api {

// The kind of a queued UI command. The values are also the drawing order within a layer.
enum class Type : std::uint8_t {
    coloredTris = 0,
    line = 1,
    texturedRect = 2,
    circle = 3,
    text = 4,
};

inline constexpr std::size_t typeCount = 5;

} // namespace gfx::api
