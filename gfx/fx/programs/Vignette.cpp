/*
 * Sets up an effect that works on the colour copy at unit 0, with its shape and strength given by
 * six uniforms.
 */
#include "gfx/fx/programs/Vignette.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/vignette.frag.glsl.h"

namespace gfx::shader::sweetfx {

// uType and uSlope are int32, so numbers set on them are converted to int before upload. uCenter
// starts at 0.5, 0.5 and uIntensity at 0.
Vignette::Vignette()
    : Shader("swfx/vignette", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::vignette_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              builtInUniform(BuiltInVarRef::colorTexture, 0), makeUniform("uType", UniformType::int32, 0, true),
              makeUniform("uRatio", UniformType::float32, 1.0f, true),
              makeUniform("uRadius", UniformType::float32, 2.0f, true),
              makeUniform("uIntensity", UniformType::float32, 0.0f, true),
              makeUniform("uSlope", UniformType::int32, 2, true),
              makeUniform("uCenter", UniformType::vec2, glm::vec2(0.5f, 0.5f), true)}) {}

} // namespace gfx::shader::sweetfx
