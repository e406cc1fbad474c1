/*
 * Builds the program for the near-plane blur, which draws on the blurred circle of confusion and
 * the far-blurred image. As in BokehBlur, the tap level picks the name and goes to
 * bokehBlurSource, and the vertex stage is the same. The quality, busy factor and anamorphic
 * settings start at the same values as there, but the highlight gain starts at 0.0 instead of 0.5.
 */
#include "gfx/fx/programs/NearBokehBlur.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/programs/DebugCheckbox.h"
#include "gfx/fx/shaders/cdof_disc_blur.vert.glsl.h"
#include "gfx/fx/shaders/cdof_near_bokeh_blur.frag.glsl.h"

namespace gfx::shader::cinematic_dof {

// Inside this constructor uCoCBlurTexture and uBokehBlurTexture mean the class's own constants,
// which hide the namespace ones but hold the same pointers. The two debug switches start false in
// both the uniform and its checkbox.
NearBokehBlur::NearBokehBlur(TapLevel level)
    : Shader(level == TapLevel::oneForTheDraw ? "CinematicDoF/NearBokehBlur"
                                              : "CinematicDoF/NearBokehBlur/perPixelLevel",
             korvid::glsl::gfx::fx::shaders::cdof_disc_blur_vert,
             bokehBlurSource(level, korvid::glsl::gfx::fx::shaders::cdof_near_bokeh_blur_frag),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uCoCBlurTexture, UniformType::texture, 0, false, 0),
              makeUniform(uBokehBlurTexture, UniformType::texture, 0, false, 1),
              makeUniform("uShowNearPlaneAlpha", UniformType::boolean, false, false, 0, debugCheckbox(false)),
              makeUniform("uShowNearPlaneBlurred", UniformType::boolean, false, false, 0, debugCheckbox(false)),
              makeUniform(uBlurQuality, UniformType::float32, 5.0f, true),
              makeUniform(uBokehBusyFactor, UniformType::float32, 0.5f, true),
              makeUniform(uNearPlaneMaxBlur, UniformType::float32, 1.0f, true),
              makeUniform(uHighlightAnamorphicFactor, UniformType::float32, 1.0f, true),
              makeUniform(uHighlightAnamorphicSpreadFactor, UniformType::float32, 0.0f, true),
              makeUniform(uHighlightAnamorphicAlignmentFactor, UniformType::float32, 0.0f, true),
              makeUniform(uHighlightThresholdNearPlane, UniformType::float32, 0.0f, true),
              makeUniform(uHighlightGainNearPlane, UniformType::float32, 0.0f, true)}) {}

} // namespace gfx::shader::cinematic_dof
