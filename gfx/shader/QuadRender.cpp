/*
 * Sets up a plain texture draw over the full-screen quad, with the texture on unit 0.
 */
#include "gfx/shader/QuadRender.h"

#include "gfx/shaders/quad_render.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

// uTexCoordMultiplier is stored as 1, 1, a factor that leaves coordinates as they are.
QuadRender::QuadRender()
    : Shader("quad_render", korvid::glsl::gfx::shaders::quad_render_vert, korvid::glsl::gfx::shaders::quad_render_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), makeUniform("uTexture", UniformType::texture, 0, false, 0),
              makeUniform("uTexCoordMultiplier", UniformType::vec2, glm::vec2(1.0f, 1.0f), false)}) {}

} // namespace gfx::shader
