/*
 * Owns an off-screen frame buffer with one colour and one depth renderbuffer of equal size, and
 * copies either back to memory. Construction, reading and destruction need a current OpenGL
 * context. Construction leaves the new frame buffer bound for drawing and reading, while each read
 * rebinds it for reading only.
 */
#include "simhost/SimFramebuffer.h"

#include <GL/glew.h>

#include <stdexcept>

namespace simhost {

SimFramebuffer::SimFramebuffer(int width, int height, bool reverseZ) : pixelWidth(width), pixelHeight(height) {
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);

    glGenRenderbuffers(1, &colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer);

    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, reverseZ ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    // Checked once both attachments are in place, as completeness depends on them together.
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        throw std::runtime_error("the simulator frame buffer is incomplete");
    }
}

SimFramebuffer::~SimFramebuffer() {
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colorBuffer);
    glDeleteRenderbuffers(1, &depthBuffer);
}

std::vector<std::uint8_t> SimFramebuffer::readColor() const {
    // Widening to size_t before multiplying keeps the product out of int arithmetic.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pixelWidth) * pixelHeight * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // With a pack buffer bound, glReadPixels would take the pointer as an offset into that buffer.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixelWidth, pixelHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// One float per pixel, bottom row first; 24-bit depth is converted to the range 0 to 1.
std::vector<float> SimFramebuffer::readDepth() const {
    std::vector<float> depth(static_cast<std::size_t>(pixelWidth) * pixelHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pixelWidth, pixelHeight, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
    return depth;
}

} // namespace simhost
