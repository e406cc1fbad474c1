#pragma once

#include "simhost/GraphicsStateCache.h"

#include <array>
#include <string>
#include <vector>

namespace simhost {

// Before a call into a plug-in, leaves the GL state a simulator plausibly has then (nothing at
// GL's defaults); after it, lists every GL value the call left changed. The states
// XPLMSetGraphicsState owns are not compared: the plug-in may change them through it, and the
// graphics state cache checks them against its record instead.
class GlStateAudit {
public:
    static constexpr std::size_t kMaxValues = 128;
    using Snapshot = std::array<int, kMaxValues>;

    explicit GlStateAudit(GraphicsStateCache& cache);
    ~GlStateAudit();
    GlStateAudit(const GlStateAudit&) = delete;
    GlStateAudit& operator=(const GlStateAudit&) = delete;

    // The state before a call; window drawing keeps the whole window's viewport, as the simulator
    // draws windows in it.
    void leavePlausibleState(int width, int height, bool drawsWindow);
    static Snapshot read();
    // One line per changed state: "GL_VIEWPORT (1, 1, 318, 198) -> (0, 0, 320, 200)".
    static std::vector<std::string> differences(const Snapshot& before, const Snapshot& after);

    // The texture the plausible state binds on each unit.
    unsigned textureOnUnit(int unit) const { return textures[static_cast<std::size_t>(unit)]; }

private:
    GraphicsStateCache& cache;
    unsigned program = 0;
    unsigned vertexArray = 0;
    unsigned arrayBuffer = 0;
    unsigned pixelUnpackBuffer = 0;
    unsigned pixelPackBuffer = 0;
    std::array<unsigned, GraphicsStateCache::kTextureUnits> textures{};
};

} // namespace simhost
