/*
 * Builds the first of two passes that blur the circle of confusion, joining the shared blur
 * helpers with the horizontal pass's own file. CoCBlur2 starts from the same helper file, so an
 * edit there reaches both directions.
 */
#include "gfx/fx/programs/CoCBlur1.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_coc_blur.frag.glsl.h"
#include "gfx/fx/shaders/cdof_coc_blur1.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

// Both halves of the blur take uNearPlaneMaxBlur, starting at 1.0 in each.
CoCBlur1::CoCBlur1()
    : Shader("CinematicDoF/CoCBlur1", korvid::glsl::gfx::shaders::quad_render_vert,
             composeSource({korvid::glsl::gfx::fx::shaders::cdof_coc_blur_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_coc_blur1_frag}),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uCoCTexture, UniformType::texture, 0, false, 0),
              makeUniform(uNearPlaneMaxBlur, UniformType::float32, 1.0f, true)}) {}

} // namespace gfx::shader
