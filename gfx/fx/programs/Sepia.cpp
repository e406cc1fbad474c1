/*
 * Sets up a tint effect over the colour copy, which is bound to texture unit 0.
 */
#include "gfx/fx/programs/Sepia.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/sepia.frag.glsl.h"

namespace gfx::shader::sweetfx {

// uIntensity starts at 0 and uTint at a brown, with red strongest and blue weakest.
Sepia::Sepia()
    : Shader("swfx/sepia", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::sepia_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uTint", UniformType::vec3, glm::vec3(0.4235f, 0.3294f, 0.2509f), true),
              makeUniform("uIntensity", UniformType::float32, 0.0f, true)}) {}

} // namespace gfx::shader::sweetfx
