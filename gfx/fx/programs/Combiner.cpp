/*
 * Builds the program that puts the sharp frame, the far blur and the near blur together. Its four
 * textures each have their own slot, and the fragment file is used whole, with no shared helpers
 * joined in.
 */
#include "gfx/fx/programs/Combiner.h"

#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/programs/DebugCheckbox.h"
#include "gfx/fx/shaders/cdof_combiner.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader::cinematic_dof {

// The frame holds slot 0, which moves uCoCTexture to slot 1 here. The debug switch passes false
// both as its value and to its checkbox; change the two together, or the control's default would
// differ from the uniform's.
Combiner::Combiner()
    : Shader("CinematicDoF/Combiner", korvid::glsl::gfx::shaders::quad_render_vert,
             korvid::glsl::gfx::fx::shaders::cdof_combiner_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform(uCoCTexture, UniformType::texture, 0, false, 1),
              makeUniform(uNearBokehBlurTexture, UniformType::texture, 0, false, 2),
              makeUniform(uTentFilterTexture, UniformType::texture, 0, false, 3),
              makeUniform(uNearPlaneMaxBlur, UniformType::float32, 1.0f, true),
              makeUniform(uFarPlaneMaxBlur, UniformType::float32, 2.0f, true),
              makeUniform("uShowOnlyFarPlaneBlurred", UniformType::boolean, false, false, 0, debugCheckbox(false))}) {}

} // namespace gfx::shader::cinematic_dof
