/*
 * Builds the program that writes a signed blur size from scene depth and a focus distance. The
 * depth helpers are joined ahead of the pass's own fragment file, and the uniform list brings the
 * camera range and depth conventions along with the lens settings.
 */
#include "gfx/fx/programs/CalculateCoC.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_calculate_coc.frag.glsl.h"
#include "gfx/fx/shaders/cdof_depth.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

// The depth texture holds slot 0, so the focus texture takes slot 1. The helpers come first in the
// list because GLSL needs a function declared before it is called.
CalculateCoC::CalculateCoC()
    : Shader("CinematicDoF/CalculateCoC", korvid::glsl::gfx::shaders::quad_render_vert,
             composeSource({korvid::glsl::gfx::fx::shaders::cdof_depth_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_calculate_coc_frag}),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::depthTexture, 0),
              builtInUniform(BuiltInVarRef::depthReverseFloatZ, 0), builtInUniform(BuiltInVarRef::depthFlippedY, 0),
              builtInUniform(BuiltInVarRef::camNear, 0), builtInUniform(BuiltInVarRef::camFar, 0),
              makeUniform(uCurFocusTex, UniformType::texture, 0, false, 1),
              makeUniform(uAutoLensControl, UniformType::boolean, true, true),
              makeUniform(uFocalLength, UniformType::float32, 100.0f, true),
              makeUniform(uFNumber, UniformType::float32, 2.8f, true),
              makeUniform(uFocusDist, UniformType::float32, 5.0f, true)}) {}

} // namespace gfx::shader
