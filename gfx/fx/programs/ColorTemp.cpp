/*
 * Builds the colour temperature program from the shared colour-effect vertex stage and its own
 * fragment file; the frame comes in through slot 0, and two floats control the change.
 */
#include "gfx/fx/programs/ColorTemp.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/color_temp.frag.glsl.h"

namespace gfx::shader {

ColorTemp::ColorTemp()
    : Shader("color_temp", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::color_temp_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uTemp", UniformType::float32, 0.0f, true),
              makeUniform("uTempStrength", UniformType::float32, 1.0f, true)}) {}

} // namespace gfx::shader
