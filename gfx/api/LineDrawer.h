#pragma once

#include "gfx/RenderParams.h"
#include "gfx/api/Payloads.h"
#include "gfx/api/VertexStream.h"
#include "gfx/shader/Shader.h"

#include <span>
#include <vector>

namespace gfx::api {

// Lines in window pixels on the near plane, one draw call per list.
class LineDrawer {
  public:
    LineDrawer();
    void draw(std::span<const payload::UiLine> lines, shader::Shader& program, const RenderParams& params);

  private:
    VertexStream stream;
    std::vector<float> vertices;
};

} // namespace gfx::api
