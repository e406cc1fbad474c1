/*
 * Builds the depth-of-field program that blurs the far plane. The constructor hands the Shader
 * base a name, the disc-blur vertex stage, a fragment source put together by bokehBlurSource, and
 * the uniform list with its starting values. The tap level picks both the name and the source,
 * while the uniforms are the same for either choice.
 */
#include "gfx/fx/programs/BokehBlur.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_bokeh_blur.frag.glsl.h"
#include "gfx/fx/shaders/cdof_disc_blur.vert.glsl.h"

namespace gfx::shader::cinematic_dof {

// The two levels get different names, so the variants can be told apart. Slots 0 and 1 must stay
// distinct, since both textures are inputs of the same draw.
BokehBlur::BokehBlur(TapLevel level)
    : Shader(level == TapLevel::oneForTheDraw ? "CinematicDoF/BokehBlur" : "CinematicDoF/BokehBlur/perPixelLevel",
             korvid::glsl::gfx::fx::shaders::cdof_disc_blur_vert,
             bokehBlurSource(level, korvid::glsl::gfx::fx::shaders::cdof_bokeh_blur_frag),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uCoCTexture, UniformType::texture, 0, false, 0),
              makeUniform(uPreBlurTexture, UniformType::texture, 0, false, 1),
              makeUniform(uBlurQuality, UniformType::float32, 5.0f, true),
              makeUniform(uBokehBusyFactor, UniformType::float32, 0.5f, true),
              makeUniform(uFarPlaneMaxBlur, UniformType::float32, 2.0f, true),
              makeUniform(uHighlightAnamorphicFactor, UniformType::float32, 1.0f, true),
              makeUniform(uHighlightAnamorphicSpreadFactor, UniformType::float32, 0.0f, true),
              makeUniform(uHighlightAnamorphicAlignmentFactor, UniformType::float32, 0.0f, true),
              makeUniform(uHighlightThresholdFarPlane, UniformType::float32, 0.0f, true),
              makeUniform(uHighlightGainFarPlane, UniformType::float32, 0.5f, true)}) {}

} // namespace gfx::shader::cinematic_dof
