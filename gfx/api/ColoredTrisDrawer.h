#pragma once

#include "gfx/RenderParams.h"
#include "gfx/api/Payloads.h"
#include "gfx/api/VertexStream.h"
#include "gfx/shader/Shader.h"

#include <cstdint>
#include <span>
#include <vector>

namespace gfx::api {

// Indexed triangles of many commands in one draw call: each command's indices are moved onto its
// own vertices in the shared array.
class ColoredTrisDrawer {
  public:
    ColoredTrisDrawer();
    void draw(std::span<const payload::UiColoredTris> commands, shader::Shader& program, const RenderParams& params);

  private:
    VertexStream stream;
    std::vector<float> vertices;
    std::vector<std::uint32_t> indices;
};

} // namespace gfx::api
