/*
 * Builds the second blur pass for the circle of confusion from the shared helper file and the
 * vertical pass's own file. Unlike CoCBlur1, it takes two textures: the blurred values and the
 * unblurred ones.
 */
#include "gfx/fx/programs/CoCBlur2.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_coc_blur.frag.glsl.h"
#include "gfx/fx/shaders/cdof_coc_blur2.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

// Blurred values go in slot 0 and unblurred ones in slot 1; the pass routing has to keep them
// apart by name.
CoCBlur2::CoCBlur2()
    : Shader("CinematicDoF/CoCBlur2", korvid::glsl::gfx::shaders::quad_render_vert,
             composeSource({korvid::glsl::gfx::fx::shaders::cdof_coc_blur_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_coc_blur2_frag}),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uCoCBlurTexture, UniformType::texture, 0, false, 0),
              makeUniform(uCoCOriTexture, UniformType::texture, 0, false, 1),
              makeUniform(uNearPlaneMaxBlur, UniformType::float32, 1.0f, true)}) {}

} // namespace gfx::shader
