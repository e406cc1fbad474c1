/*
 * Builds the sharpening program from the shared colour-effect vertex stage and its own fragment
 * file. Besides the frame it takes the pixel size, which a filter needs to reach neighbouring
 * pixels.
 */
#include "gfx/fx/programs/LumaSharpen.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/lumasharpen.frag.glsl.h"

namespace gfx::shader::sweetfx {

// uPattern is an integer choice that starts at 1, not at 0.
LumaSharpen::LumaSharpen()
    : Shader("swfx/lumasharpen", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::lumasharpen_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uStrength", UniformType::float32, 1.0f, true),
              makeUniform("uClamp", UniformType::float32, 0.035f, true),
              makeUniform("uPattern", UniformType::int32, 1, true),
              makeUniform("uOffsetBias", UniformType::float32, 1.0f, true),
              makeUniform("uDebug", UniformType::boolean, false, true)}) {}

} // namespace gfx::shader::sweetfx
