#include "gfx/fx/programs/PostSmoothing1.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_common.frag.glsl.h"
#include "gfx/fx/shaders/cdof_post_smoothing1.frag.glsl.h"
#include "gfx/fx/shaders/cdof_smoothing.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader::cinematic_dof {

PostSmoothing1::PostSmoothing1()
    : Shader("CinematicDoF/PostSmoothing1", korvid::glsl::gfx::shaders::quad_render_vert,
             composeSource({korvid::glsl::gfx::fx::shaders::cdof_common_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_smoothing_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_post_smoothing1_frag}),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uCoCTexture, UniformType::texture, 0, false, 0),
              makeUniform(uCombinerTexture, UniformType::texture, 0, false, 1),
              makeUniform(uPostBlurSmoothing, UniformType::float32, 0.0f, true)}) {}

} // namespace gfx::shader::cinematic_dof
