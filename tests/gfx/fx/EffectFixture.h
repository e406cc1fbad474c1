/*
 * Gives effect tests a way to draw an 8-bit picture through an effect and compare the result with
 * a reference computed in C++. setInput loads the picture, sizes both frame buffers and fills the
 * destination with a marker colour; run then calls the effect and reads the destination back.
 * setInput has to come first, because run relies on its sizes and buffers. A pixel that still
 * shows the marker was not drawn to. The expectPicture functions turn the reference colour into 8
 * bits before comparing.
 */
#pragma once

#include "fixtures/GlTest.h"
#include "gfx/FBO.h"
#include "gfx/RenderParams.h"
#include "gfx/fx/Effect.h"

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvid::test {

using Pixel = glm::u8vec4;
using Picture = std::vector<Pixel>;

// Clamps first, then rounds: 0.5 becomes 127.5 and so 128, and 1.04 becomes 255. Alpha is always
// 255.
inline Pixel toPixel(const glm::vec3& colour) {
    glm::vec3 scaled = glm::round(glm::clamp(colour, 0.0f, 1.0f) * 255.0f);
    return Pixel(scaled.r, scaled.g, scaled.b, 255);
}

inline glm::vec3 toColour(const Pixel& pixel) {
    return glm::vec3(pixel.r, pixel.g, pixel.b) / 255.0f;
}

// Pure primaries, black, white, a grey ramp and a few mixed colours, in one row.
inline Picture colourProbe() {
    Picture row{{255, 0, 0, 255},     {0, 255, 0, 255},    {0, 0, 255, 255},
                {153, 128, 102, 200}, {40, 200, 120, 255}, {250, 20, 180, 255}};
    // 18 greys from 0 to 255, which makes a row of 24 pixels with the six colours above.
    for (int level = 0; level <= 255; level += 15) {
        row.push_back(Pixel(level, level, level, 255));
    }
    return row;
}

// An effect's frame: the input picture in the colour copy, the result blitted into a separate
// draw frame buffer that starts filled with a marker colour.
class EffectFixture : public GlTest {
protected:
    static constexpr Pixel marker{7, 77, 177, 255};

    void SetUp() override {
        GlTest::SetUp();
        // Two triangles that cover the whole of clip space.
        const std::array<glm::vec2, 6> corners{{{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}}};
        glGenVertexArrays(1, &objects.fullScreenQuadVao);
        glBindVertexArray(objects.fullScreenQuadVao);
        glGenBuffers(1, &quadBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // Records the buffer bound at this moment, so quadBuffer has to be bound and the vertex
        // array active here.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
        glBindVertexArray(0);
    }

    void TearDown() override {
        glDeleteBuffers(1, &quadBuffer);
        glDeleteVertexArrays(1, &objects.fullScreenQuadVao);
    }

    // Rows bottom first.
    void setInput(int width, int height, const Picture& pixels) {
        // A picture of the wrong size ends setInput here, before the upload could read past its
        // end.
        ASSERT_EQ(pixels.size(), static_cast<std::size_t>(width) * height);
        frame.windowWidth = width;
        frame.windowHeight = height;
        // Makes the buffers on the first call and fits them to later sizes, so it has to come
        // before their ids are used.
        FBO::SyncFboDimension(objects.colorCopy, gfx::fx::colorEffectOutputParams, width, height);
        FBO::SyncFboDimension(destination, gfx::fx::colorEffectOutputParams, width, height);
        glBindTexture(GL_TEXTURE_2D, objects.colorCopy->getColorTextureId());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // The upload fills just the top level; the smaller levels would otherwise not match the
        // new picture.
        objects.colorCopy->regenerateMipmaps();
        destination->bind();
        glClearColor(marker.r / 255.0f, marker.g / 255.0f, marker.b / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        // Set anew by each call, so a test that draws elsewhere has to change it after setInput.
        objects.drawFramebuffer = static_cast<GLint>(destination->getId());
    }

    Picture run(gfx::fx::Effect& effect) {
        effect.onWindowCallback(params);
        std::vector<std::uint8_t> bytes = readPixels(destination->getId(), 0, 0, frame.windowWidth, frame.windowHeight);
        Picture pixels(bytes.size() / 4);
        for (std::size_t index = 0; index < pixels.size(); ++index) {
            pixels[index] = Pixel(bytes[4 * index], bytes[4 * index + 1], bytes[4 * index + 2], bytes[4 * index + 3]);
        }
        return pixels;
    }

    // Storing the value alone does not reach programs that are already linked; push() does that.
    // Before the first run nothing is linked, and linking copies the stored value. A misspelt name
    // throws from at().
    static void set(gfx::fx::Effect& effect, const std::string& name, const UniformValue& value) {
        gfx::fx::GlobalUniform& global = effect.getGlobalUniforms().at(name);
        global.value = value;
        global.push();
    }

    FrameVariables frame;
    gfx::RenderObjects objects;
    // Points at the two members above, so changes to them reach the next run without rebuilding
    // it.
    gfx::RenderParams params{&frame, &objects, nullptr};
    std::shared_ptr<FBO> destination;
    GLuint quadBuffer = 0;
};

using PositionedReference = std::function<glm::vec3(const glm::vec3& colour, const glm::vec2& texCoord)>;

// Every pixel's RGB within `tolerance` 8-bit steps of the reference, which also gets the pixel
// centre's texture coordinate; alpha as given, or the input's when none is given.
inline void expectPictureAt(const Picture& actual, const Picture& input, int width,
                            const PositionedReference& reference, int tolerance, std::optional<int> alpha = 255) {
    ASSERT_EQ(actual.size(), input.size());
    const int height = static_cast<int>(input.size()) / width;
    for (std::size_t index = 0; index < input.size(); ++index) {
        const int x = static_cast<int>(index) % width;
        const int y = static_cast<int>(index) / width;
        // In a picture 4 wide and 2 high, index 5 is pixel (1, 1) with texture coordinate (0.375,
        // 0.75).
        const glm::vec2 texCoord((x + 0.5f) / width, (y + 0.5f) / height);
        const Pixel expected = toPixel(reference(toColour(input[index]), texCoord));
        for (int channel = 0; channel < 3; ++channel) {
            EXPECT_NEAR(actual[index][channel], expected[channel], tolerance)
                << "pixel (" << x << ", " << y << ") channel " << channel << " input (" << int(input[index].r) << ", "
                << int(input[index].g) << ", " << int(input[index].b) << ")";
        }
        // Alpha has to match exactly; the tolerance covers colour only.
        EXPECT_EQ(actual[index].a, alpha.value_or(input[index].a)) << "pixel (" << x << ", " << y << ")";
    }
}

inline void expectPicture(const Picture& actual, const Picture& input,
                          const std::function<glm::vec3(const glm::vec3&)>& reference, int tolerance,
                          std::optional<int> alpha = 255) {
    // The reference ignores position, so the picture is treated as a single row whatever its
    // shape.
    expectPictureAt(
        actual, input, static_cast<int>(input.size()),
        [&](const glm::vec3& colour, const glm::vec2&) { return reference(colour); }, tolerance, alpha);
}

} // namespace korvid::test
