/*
 * Builds the lift, gamma and gain program, which takes one vec3 for each of the three, so red,
 * green and blue can be set separately.
 */
#include "gfx/fx/programs/LiftGammaGain.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/liftgammagain.frag.glsl.h"

namespace gfx::shader::sweetfx {

// glm::vec3(1.0f) fills all three components, giving (1, 1, 1).
LiftGammaGain::LiftGammaGain()
    : Shader("swfx/liftgammagain", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::liftgammagain_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uRGB_Lift", UniformType::vec3, glm::vec3(1.0f), true),
              makeUniform("uRGB_Gamma", UniformType::vec3, glm::vec3(1.0f), true),
              makeUniform("uRGB_Gain", UniformType::vec3, glm::vec3(1.0f), true)}) {}

} // namespace gfx::shader::sweetfx
