/*
 * Builds the film grain program from the shared colour-effect vertex stage and its own fragment
 * file. The timer is among its inputs, so the grain can change from frame to frame.
 */
#include "gfx/fx/programs/FilmGrain.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/filmgrain.frag.glsl.h"

namespace gfx::shader::sweetfx {

// uIntensity starts at 0.0, so a caller that wants another strength has to set it.
FilmGrain::FilmGrain()
    : Shader("swfx/filmgrain", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::filmgrain_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::timer, 0),
              builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uIntensity", UniformType::float32, 0.0f, true),
              makeUniform("uVariance", UniformType::float32, 0.4f, true),
              makeUniform("uMean", UniformType::float32, 0.5f, true),
              makeUniform("uSignalToNoiseRatio", UniformType::int32, 2, true)}) {}

} // namespace gfx::shader::sweetfx
