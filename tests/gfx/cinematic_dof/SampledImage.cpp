/*
 * Turns normalised coordinates into texel reads: sample() blends four results of texel(), and
 * centreOf() gives the coordinate where that blend comes down to one texel, up to rounding.
 */
#include "SampledImage.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvid::test::dof {

SampledImage::SampledImage(int width, int height, int channels, std::vector<float> values)
    : columns(width), rows(height), channels(channels), values(std::move(values)) {}

glm::vec2 SampledImage::centreOf(int x, int y) const {
    return {(static_cast<float>(x) + 0.5f) / static_cast<float>(columns),
            (static_cast<float>(y) + 0.5f) / static_cast<float>(rows)};
}

glm::vec4 SampledImage::texel(int x, int y) const {
    x = std::clamp(x, 0, columns - 1);
    y = std::clamp(y, 0, rows - 1);
    glm::vec4 result(0.0f, 0.0f, 0.0f, 1.0f);
    // Channels lie interleaved, row after row; there may be at most 4, the components of result.
    const std::size_t first = (static_cast<std::size_t>(y) * columns + x) * channels;
    for (int channel = 0; channel < channels; ++channel) {
        result[channel] = values[first + channel];
    }
    return result;
}

glm::vec4 SampledImage::sample(glm::vec2 texCoord) const {
    // Puts texel centres on whole numbers: with 4 columns, 0.375 gives 1, texel 1 alone. 0 gives
    // -0.5, which floor takes to -1, and both reads clamp to texel 0.
    const glm::vec2 position = texCoord * glm::vec2(columns, rows) - 0.5f;
    const glm::vec2 base = glm::floor(position);
    const glm::vec2 fraction = position - base;
    const int x = static_cast<int>(base.x);
    const int y = static_cast<int>(base.y);
    const glm::vec4 bottom = glm::mix(texel(x, y), texel(x + 1, y), fraction.x);
    const glm::vec4 top = glm::mix(texel(x, y + 1), texel(x + 1, y + 1), fraction.x);
    return glm::mix(bottom, top, fraction.y);
}

} // namespace korvid::test::dof
