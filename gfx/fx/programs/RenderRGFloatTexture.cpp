/*
 * Builds a display program from the same two stages as RenderRFloatTexture, with one more uniform
 * for choosing the channel.
 */
#include "gfx/fx/programs/RenderRGFloatTexture.h"

#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/programs/DebugCheckbox.h"
#include "gfx/fx/shaders/cdof_render_float.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

// uRenderRChannel starts as true and is made with a debugCheckbox; the source texture sits on unit
// 0.
RenderRGFloatTexture::RenderRGFloatTexture()
    : Shader("render_rgfloat_buffer", korvid::glsl::gfx::shaders::quad_render_vert,
             korvid::glsl::gfx::fx::shaders::cdof_render_float_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), makeUniform(uTexture, UniformType::texture, 0, false, 0),
              makeUniform("uRenderRChannel", UniformType::boolean, true, false, 0, debugCheckbox(true))}) {}

} // namespace gfx::shader
