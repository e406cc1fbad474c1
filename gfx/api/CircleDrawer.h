#pragma once

#include "gfx/RenderParams.h"
#include "gfx/api/Payloads.h"
#include "gfx/api/VertexStream.h"
#include "gfx/shader/Shader.h"

#include <span>
#include <vector>

namespace gfx::api {

// Discs as points that the program sizes to their radius, one draw call per list.
class CircleDrawer {
  public:
    CircleDrawer();
    void draw(std::span<const payload::UiCircle> circles, shader::Shader& program, const RenderParams& params);

  private:
    VertexStream stream;
    std::vector<float> vertices;
};

} // namespace gfx::api
