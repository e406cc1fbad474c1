/*
 * Pairs the full-screen quad vertex stage with the float display fragment stage, and reads its
 * input from texture unit 0.
 */
#include "gfx/fx/programs/RenderRFloatTexture.h"

#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_render_float.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

// The fragment source is shared with RenderRGFloatTexture, but uRenderRChannel is not registered
// here, so setUniform cannot change it.
RenderRFloatTexture::RenderRFloatTexture()
    : Shader(
          "render_rfloat_buffer", korvid::glsl::gfx::shaders::quad_render_vert,
          korvid::glsl::gfx::fx::shaders::cdof_render_float_frag,
          {builtInUniform(BuiltInVarRef::ndcNearClip, 0), makeUniform(uTexture, UniformType::texture, 0, false, 0)}) {}

} // namespace gfx::shader
