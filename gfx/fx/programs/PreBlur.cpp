/*
 * Sets up the program for a pre-blur pass: a disc blur vertex stage, a fragment stage composed
 * from three sources, and the uniforms that feed them. The base Shader compiles and links all of
 * it during construction.
 */
#include "gfx/fx/programs/PreBlur.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_bokeh.frag.glsl.h"
#include "gfx/fx/shaders/cdof_common.frag.glsl.h"
#include "gfx/fx/shaders/cdof_disc_blur.vert.glsl.h"
#include "gfx/fx/shaders/cdof_pre_blur.frag.glsl.h"

namespace gfx::shader::cinematic_dof {

// The colour copy uses texture unit 0 and uCoCTexture unit 1; with a shared unit, the later bind
// would replace the earlier one.
PreBlur::PreBlur()
    : Shader("CinematicDoF/PreBlur", korvid::glsl::gfx::fx::shaders::cdof_disc_blur_vert,
             composeSource({korvid::glsl::gfx::fx::shaders::cdof_common_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_bokeh_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_pre_blur_frag}),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform(uCoCTexture, UniformType::texture, 0, false, 1),
              makeUniform(uBlurQuality, UniformType::float32, 5.0f, true),
              makeUniform(uNearPlaneMaxBlur, UniformType::float32, 1.0f, true),
              makeUniform(uFarPlaneMaxBlur, UniformType::float32, 2.0f, true)}) {}

} // namespace gfx::shader::cinematic_dof
