#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <vector>

namespace korvid::test::dof {

// One mipmap level of a buffer as read back from the GPU, sampled on the CPU as its texture is:
// bilinear between texel centres, clamped to the edge. Channels the buffer lacks read as GL
// gives them: 0 for green and blue, 1 for alpha.
class SampledImage {
public:
    SampledImage(int width, int height, int channels, std::vector<float> values);

    int width() const { return columns; }
    int height() const { return rows; }
    glm::vec2 centreOf(int x, int y) const;
    glm::vec4 texel(int x, int y) const;
    glm::vec4 sample(glm::vec2 texCoord) const;

private:
    int columns;
    int rows;
    int channels;
    std::vector<float> values;
};

} // namespace korvid::test::dof
