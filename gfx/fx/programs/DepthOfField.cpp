/*
 * Builds the single-pass depth of field from the shared colour-effect vertex stage and one
 * fragment file. The frame and the depth texture are both inputs, with the camera range and depth
 * conventions supplied alongside. The other uniforms cover focus, blur distances, colour pop and
 * the depth view.
 */
#include "gfx/fx/programs/DepthOfField.h"

#include "gfx/fx/shaders/color_effect.vert.glsl.h"
#include "gfx/fx/shaders/simple_dof.frag.glsl.h"

namespace gfx::shader {

// Colour is slot 0 and depth slot 1, unlike CalculateCoC, where depth is slot 0. uFocusDist is
// written as a literal here, apart from the constant of the same spelling in cinematic_dof.
DepthOfField::DepthOfField()
    : Shader("dof", korvid::glsl::gfx::fx::shaders::color_effect_vert, korvid::glsl::gfx::fx::shaders::simple_dof_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::colorTexture, 0),
              builtInUniform(BuiltInVarRef::depthTexture, 1), builtInUniform(BuiltInVarRef::depthReverseFloatZ, 0),
              builtInUniform(BuiltInVarRef::depthFlippedY, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              builtInUniform(BuiltInVarRef::camNear, 0), builtInUniform(BuiltInVarRef::camFar, 0),
              makeUniform("uVisualizeDepth", UniformType::boolean, false, false),
              makeUniform("uColorPop", UniformType::boolean, false, false),
              makeUniform("uColorPopStrength", UniformType::float32, 1.0f, false),
              makeUniform("uFocusDist", UniformType::float32, 5.0f, false),
              makeUniform("uNearBlurDist", UniformType::float32, 1.0f, false),
              makeUniform("uFarBlurDist", UniformType::float32, 20.0f, false),
              makeUniform("uBlurClamp", UniformType::float32, 1.0f, false)}) {}

} // namespace gfx::shader
