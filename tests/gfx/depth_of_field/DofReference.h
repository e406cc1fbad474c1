/*
 * Turns a colour picture, a depth picture and a set of settings into the colour expected at one
 * texture coordinate. shade first turns the depth there into a blur value between 0 and 1, where
 * 0.5 is in focus, then passes it to blurred, which gathers eight taps and judges each by its own
 * depth. Fine taps read level 0 of the picture and coarse taps read its smallest level, so the
 * scale factors in blurred depend on how Picture builds its chain. The functions keep no state
 * between calls. cameraLimits stands apart and derives blur distances from lens values.
 */
#pragma once

#include <glm/glm.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

// The simple depth of field's formulas on the CPU, with an ideal sampler: bilinear filtering with
// clamping to the edge over a 2 x 2 box mipmap chain kept in 8 bits, nearest depth texels.
namespace korvid::test::dof {

struct Settings {
    float camNear = 0.1f;
    float camFar = 20000.0f;
    bool reverseFloatZ = false;
    bool depthFlippedY = false;
    float focusDist = 5.0f;
    float nearBlurDist = 1.0f;
    float farBlurDist = 20.0f;
    // Must not be negative, since depthBlur passes -blurClamp and blurClamp as the bounds of
    // std::clamp. At 1 the blur value spans the full 0 to 1.
    float blurClamp = 1.0f;
    bool colorPop = false;
    float colorPopStrength = 1.0f;
    bool visualizeDepth = false;
};

// Inverts the perspective depth mapping. In the standard form depth 0 gives camNear and depth 1
// gives camFar. In the reversed form depth 1 gives camNear and depth 0 divides to infinity, which
// depthBlur handles as a case of its own.
inline float distanceAt(float depth, float camNear, float camFar, bool reverseFloatZ) {
    if (reverseFloatZ) {
        return camNear / depth;
    }
    return 2.0f * camNear * camFar / ((camNear + camFar) - (2.0f * depth - 1.0f) * (camFar - camNear));
}

// The depth buffer value that holds a distance.
inline float depthOf(float distance, float camNear, float camFar, bool reverseFloatZ) {
    if (reverseFloatZ) {
        return camNear / distance;
    }
    const float ndc = ((camNear + camFar) - 2.0f * camNear * camFar / distance) / (camFar - camNear);
    return 0.5f * (ndc + 1.0f);
}

// Maps a distance to 0.5 at the focus, less when nearer and more when farther. With the default
// settings a distance of 3 gives (3 - 5) / (5 - 1) = -0.5 and so 0.25, while 12.5 gives 7.5 / 15 =
// 0.5 and so 0.75.
inline float depthBlur(float distance, const Settings& s) {
    // Keeps the divisors positive when a blur distance equals the focus distance or lies on the
    // wrong side of it.
    constexpr float minRange = 1e-6f;
    float blur = 0.0f;
    // Infinite values are sorted out before any subtraction, because infinity minus infinity is
    // NaN and would pass through the clamp.
    if (std::isinf(distance)) {
        blur = std::isinf(s.focusDist) ? 0.0f : s.blurClamp;
    } else if (std::isinf(s.focusDist)) {
        blur = -s.blurClamp;
    } else if (distance < s.focusDist) {
        blur =
            std::clamp((distance - s.focusDist) / std::max(s.focusDist - s.nearBlurDist, minRange), -s.blurClamp, 0.0f);
    } else {
        blur =
            std::clamp((distance - s.focusDist) / std::max(s.farBlurDist - s.focusDist, minRange), 0.0f, s.blurClamp);
    }
    return blur * 0.5f + 0.5f;
}

// One image level, rows bottom first.
struct Level {
    int width = 0;
    int height = 0;
    std::vector<glm::vec3> texels;

    const glm::vec3& at(int x, int y) const {
        // Clamping each index repeats the edge texels outwards, which bilinear relies on when its
        // 2 x 2 footprint crosses a border. The level must hold at least one texel.
        return texels[static_cast<std::size_t>(std::clamp(y, 0, height - 1)) * width + std::clamp(x, 0, width - 1)];
    }
    glm::vec3 bilinear(glm::vec2 coord) const {
        // Texel centres lie at half coordinates, hence the shift. With a width of 4, coord 0.5
        // becomes 1.5, an even mix of texels 1 and 2.
        const glm::vec2 texel = coord * glm::vec2(width, height) - 0.5f;
        // Floor, not truncation: coord 0 gives -0.5, which must become base -1 with a fraction of
        // 0.5.
        const glm::ivec2 base(std::floor(texel.x), std::floor(texel.y));
        const glm::vec2 f = texel - glm::vec2(base);
        const glm::vec3 bottom = glm::mix(at(base.x, base.y), at(base.x + 1, base.y), f.x);
        const glm::vec3 top = glm::mix(at(base.x, base.y + 1), at(base.x + 1, base.y + 1), f.x);
        return glm::mix(bottom, top, f.y);
    }
};

// Rounds to the nearest of 256 steps, as 8-bit storage does: 0.25 becomes 64 / 255.
inline glm::vec3 quantised(glm::vec3 colour) {
    return glm::round(glm::clamp(colour, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

// A power-of-two colour picture with its mipmaps down to the level the low-resolution taps read.
class Picture {
public:
    static constexpr int lowResLevel = 4;

    // Both sides need to be powers of two of at least 16, so that four halvings lose no row and
    // leave at least one texel. Level 0 is kept as given; only the mipmaps are quantised here.
    Picture(int width, int height, std::vector<glm::vec3> colours) {
        levels[0] = {width, height, std::move(colours)};
        for (int level = 1; level <= lowResLevel; ++level) {
            const Level& finer = levels[level - 1];
            Level& coarser = levels[level];
            coarser.width = finer.width / 2;
            coarser.height = finer.height / 2;
            for (int y = 0; y < coarser.height; ++y) {
                for (int x = 0; x < coarser.width; ++x) {
                    const glm::vec3 sum = finer.at(2 * x, 2 * y) + finer.at(2 * x + 1, 2 * y) +
                                          finer.at(2 * x, 2 * y + 1) + finer.at(2 * x + 1, 2 * y + 1);
                    // Each level averages the already rounded one above it, so rounding errors
                    // carry down the chain. Texels are appended row by row, the order Level::at
                    // indexes.
                    coarser.texels.push_back(quantised(sum / 4.0f));
                }
            }
        }
    }
    const Level& level(int index) const { return levels[index]; }

private:
    std::array<Level, lowResLevel + 1> levels;
};

// Depth buffer values, rows bottom first, in the layout the copy has (flipped or not).
struct DepthPicture {
    int width = 0;
    int height = 0;
    std::vector<float> values;

    float nearest(glm::vec2 coord) const {
        // No half-texel shift here: a texel owns its whole cell. Coord 1.0 lands on width and is
        // clamped back to the last texel.
        const int x = std::clamp(static_cast<int>(std::floor(coord.x * width)), 0, width - 1);
        const int y = std::clamp(static_cast<int>(std::floor(coord.y * height)), 0, height - 1);
        return values[static_cast<std::size_t>(y) * width + x];
    }
};

inline float depthBlurAt(const DepthPicture& depth, glm::vec2 coord, const Settings& s) {
    const glm::vec2 depthCoord = s.depthFlippedY ? glm::vec2(coord.x, 1.0f - coord.y) : coord;
    return depthBlur(distanceAt(depth.nearest(depthCoord), s.camNear, s.camFar, s.reverseFloatZ), s);
}

inline glm::vec3 lowResColour(const Picture& picture, glm::vec2 coord, glm::vec2 offset) {
    glm::vec3 sum(0.0f);
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            // The centre, the four side taps and the four corners together weigh 1 to within
            // rounding, so a flat colour passes unchanged.
            const float weight = (i == 0 && j == 0) ? 0.195346f : ((i == 0 || j == 0) ? 0.123317f : 0.077847f);
            sum += picture.level(Picture::lowResLevel).bilinear(coord + glm::vec2(i * offset.x, j * offset.y)) * weight;
        }
    }
    return sum;
}

inline glm::vec3 blurred(const Picture& picture, const DepthPicture& depth, glm::vec2 coord, float centreBlur,
                         const Settings& s) {
    constexpr std::array<glm::vec2, 8> poisson{{{0.0f, 0.0f},
                                                {0.527837f, -0.085868f},
                                                {-0.040088f, 0.536087f},
                                                {-0.670445f, -0.179949f},
                                                {-0.419418f, -0.616039f},
                                                {0.440453f, -0.639399f},
                                                {-0.757088f, 0.349334f},
                                                {0.574619f, 0.685879f}}};
    const glm::vec2 pixelSize(1.0f / picture.level(0).width, 1.0f / picture.level(0).height);
    // The tap radius in pixels: 0 in focus, 2.5 at a blur value of 0.75, and 5 at 0 or 1.
    const float radius = std::abs(centreBlur * 10.0f - 5.0f);
    // One texel of the low-resolution level covers 16 pixels of level 0, so this factor must
    // follow Picture::lowResLevel.
    const glm::vec2 lowResPixelSize = pixelSize * 16.0f;
    glm::vec4 sum(0.0f);
    for (const glm::vec2& offset : poisson) {
        const glm::vec2 highCoord = coord + pixelSize * offset * radius;
        const glm::vec4 high(picture.level(0).bilinear(highCoord), depthBlurAt(depth, highCoord, s));
        const glm::vec2 lowCoord = coord + lowResPixelSize * offset * 0.4f * radius;
        const glm::vec4 low(lowResColour(picture, lowCoord, lowResPixelSize), depthBlurAt(depth, lowCoord, s));
        // The fine tap's own blur picks the mix: a sharp point stays at full resolution, a fully
        // blurred one takes the coarse colour. The alpha channel carries the blur value through
        // the same mix.
        const glm::vec4 tap = glm::mix(high, low, std::abs(2.0f * high.a - 1.0f));
        // A tap nearer than the centre counts only by its own blur. A sharp tap at 0.5 thus gets
        // weight 0 around a centre of 0.9 and does not bleed into the blurred background.
        const float weight = tap.a >= centreBlur ? 1.0f : std::abs(2.0f * tap.a - 1.0f);
        sum += glm::vec4(glm::vec3(tap) * weight, weight);
    }
    return glm::vec3(sum) / std::max(sum.a, 1e-6f);
}

// The colour of the "dof" program at one texture coordinate.
inline glm::vec3 shade(const Picture& picture, const DepthPicture& depth, glm::vec2 coord, const Settings& s) {
    const float centreBlur = depthBlurAt(depth, coord, s);
    if (s.visualizeDepth) {
        // Back to -1 to 1, so that nearer than the focus shows red, farther shows blue and the
        // focus itself is black.
        const float signedBlur = (centreBlur - 0.5f) * 2.0f;
        return {-std::clamp(signedBlur, -1.0f, 0.0f), 0.0f, std::clamp(signedBlur, 0.0f, 1.0f)};
    }
    glm::vec3 colour = blurred(picture, depth, coord, centreBlur, s);
    if (s.colorPop) {
        const float factor = std::clamp(std::abs(centreBlur) * s.colorPopStrength, 0.0f, 1.0f);
        const float grey = glm::dot(colour, glm::vec3(0.21f, 0.71f, 0.07f));
        colour = colour * (1.0f - factor) + grey * factor;
    }
    return colour;
}

// The camera simulation's limits of sharpness for a focus distance, in metres.
struct CameraLimits {
    float hyperfocal;
    float focus;
    float nearBlur;
    float farBlur;
};

// Takes the focus in metres and the lens values in millimetres. A 50 mm lens at aperture 2 with a
// 0.03 mm circle has a hyperfocal distance of about 41.7 m; focused at 5 m it is sharp from about
// 4.47 m to 5.67 m.
inline CameraLimits cameraLimits(double focusM, double focalLengthMm, double aperture, double cocMm) {
    const double f = focalLengthMm / 1000.0;
    const double c = cocMm / 1000.0;
    const double hyperfocal = f * f / (aperture * c) + f;
    // At the hyperfocal distance spread equals f * f and the far limit's divisor reaches about
    // zero. A focus beyond it would turn that divisor negative.
    const double s = std::min(focusM, hyperfocal);
    const double spread = (s - f) * aperture * c;
    return {static_cast<float>(hyperfocal), static_cast<float>(s), static_cast<float>(s * f * f / (f * f + spread)),
            static_cast<float>(s * f * f / (f * f - spread))};
}

} // namespace korvid::test::dof
