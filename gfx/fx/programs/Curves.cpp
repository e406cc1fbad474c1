/*
 * Builds the contrast-curve program whose mode and formula are integer uniforms, so both can be
 * changed without a new program. CurvesVariant uses the same fragment file with those two choices
 * fixed.
 */
#include "gfx/fx/programs/Curves.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/curves.frag.glsl.h"

namespace gfx::shader::sweetfx {

Curves::Curves()
    : Shader("swfx/curves", korvid::glsl::gfx::fx::shaders::color_effect_vert,
             korvid::glsl::gfx::fx::shaders::curves_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uMode", UniformType::int32, 0, true), makeUniform("uFormula", UniformType::int32, 4, true),
              makeUniform("uContrast", UniformType::float32, 0.65f, true)}) {}

} // namespace gfx::shader::sweetfx
