/*
 * Builds the program that computes the focus distance from the depth buffer and the previous focus
 * value. It joins the same depth helpers as CalculateCoC, so both passes share that code and carry
 * the same six built-in uniforms.
 */
#include "gfx/fx/programs/CalculateFocus.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_calculate_focus.frag.glsl.h"
#include "gfx/fx/shaders/cdof_depth.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

// Depth keeps slot 0 and the earlier focus value goes in slot 1, so this pass needs that value
// stored in a texture of its own before it runs.
CalculateFocus::CalculateFocus()
    : Shader("CinematicDoF/CalculateFocus", korvid::glsl::gfx::shaders::quad_render_vert,
             composeSource({korvid::glsl::gfx::fx::shaders::cdof_depth_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_calculate_focus_frag}),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::depthTexture, 0),
              builtInUniform(BuiltInVarRef::depthReverseFloatZ, 0), builtInUniform(BuiltInVarRef::depthFlippedY, 0),
              builtInUniform(BuiltInVarRef::camNear, 0), builtInUniform(BuiltInVarRef::camFar, 0),
              makeUniform(uPrevFocusTex, UniformType::texture, 0, false, 1),
              makeUniform(uFocusSampleCoord, UniformType::vec2, glm::vec2(0.5f, 0.5f), true),
              makeUniform(uAutoFocusSpeed, UniformType::float32, 0.25f, true)}) {}

} // namespace gfx::shader
