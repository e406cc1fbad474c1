#pragma once

#include <cstdint>
#include <vector>

namespace simhost {

// The simulator's own frame buffer: RGBA8 colour and a depth buffer of exactly the format a
// plug-in copies into (24-bit, or 32-bit float in reverse-Z mode), since a depth blit between
// other formats fails silently.
class SimFramebuffer {
public:
    SimFramebuffer(int width, int height, bool reverseZ);
    ~SimFramebuffer();
    SimFramebuffer(const SimFramebuffer&) = delete;
    SimFramebuffer& operator=(const SimFramebuffer&) = delete;

    unsigned name() const { return framebuffer; }
    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }

    // RGBA8, bottom row first.
    std::vector<std::uint8_t> readColor() const;
    std::vector<float> readDepth() const;

private:
    unsigned framebuffer = 0;
    unsigned colorBuffer = 0;
    unsigned depthBuffer = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
};

} // namespace simhost
