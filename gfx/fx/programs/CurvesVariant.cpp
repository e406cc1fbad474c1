/*
 * Builds one fixed form of the Curves program by adding definitions to the same fragment file.
 */
#include "gfx/fx/programs/CurvesVariant.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/curves.frag.glsl.h"
#include "gfx/shader/SourceDefinitions.h"

#include <fmt/format.h>

namespace gfx::shader::sweetfx {

// The number goes into the name, so variant 3 is "swfx/curves/3", and two variants given one
// number would share a name. uMode and uFormula are left out because the definitions settle them.
CurvesVariant::CurvesVariant(int variant, const std::string& definitions)
    : Shader(fmt::format("swfx/curves/{}", variant), korvid::glsl::gfx::fx::shaders::color_effect_vert,
             withDefinitions(korvid::glsl::gfx::fx::shaders::curves_frag, definitions),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              makeUniform("uContrast", UniformType::float32, 0.65f, false)}) {}

} // namespace gfx::shader::sweetfx
