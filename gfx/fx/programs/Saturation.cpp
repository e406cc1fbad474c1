/*
 * Sets up a colour effect that reads the colour copy from unit 0 and has three adjustable inputs.
 */
#include "gfx/fx/programs/Saturation.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/saturation.frag.glsl.h"

namespace gfx::shader {

// The default uCustomCoefficient weights, 0.2125 + 0.7154 + 0.0721, add up to 1, so a sum weighted
// by them leaves a grey unchanged.
Saturation::Saturation()
    : Shader("saturation", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::saturation_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uCoefficientMode", UniformType::int32, 1, true),
              makeUniform("uCustomCoefficient", UniformType::vec3, glm::vec3(0.2125f, 0.7154f, 0.0721f), true),
              makeUniform("uAdjustment", UniformType::float32, 1.0f, true)}) {}

} // namespace gfx::shader
