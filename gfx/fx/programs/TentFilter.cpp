/*
 * Sets up a filter pass over the full-screen quad that reads uBokehBlurTexture from unit 0.
 */
#include "gfx/fx/programs/TentFilter.h"

#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_tent_filter.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader::cinematic_dof {

// uPixelSize is fed as 1 / window size, even though this pass draws at half size.
TentFilter::TentFilter()
    : Shader("CinematicDoF/TentFilter", korvid::glsl::gfx::shaders::quad_render_vert,
             korvid::glsl::gfx::fx::shaders::cdof_tent_filter_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uBokehBlurTexture, UniformType::texture, 0, false, 0)}) {}

} // namespace gfx::shader::cinematic_dof
