/*
 * Names the frame values and sizes the table that is indexed by them.
 */
#pragma once

#include <cstdint>

namespace gfx::shader {

// The frame value that feeds a built-in uniform.
enum class BuiltInVarRef : std::uint8_t {
    none = 0,
    world = 1,
    projection = 2,
    mvp = 3,
    camNear = 4,
    camFar = 5,
    screenDimension = 6,
    ndcNearClip = 7,
    reverseFloatZ = 8,
    reverseY = 9,
    modernDriver = 10,
    hdr = 11,
    depthFlippedY = 12,
    depthReverseFloatZ = 13,
    colorTexture = 14,
    depthTexture = 15,
    pixelSize = 16,
    timer = 17,
};

// One more than the last value, timer = 17; a new entry must raise it.
inline constexpr int builtInVarRefCount = 18;

} // namespace gfx::shader
