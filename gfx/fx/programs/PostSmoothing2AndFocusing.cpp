/*
 * Builds the last smoothing pass, which produces the effect's output, with or without the Gaussian
 * compiled in. As in PostSmoothing1, one flag chooses the name, the source and the uniforms
 * together.
 */
#include "gfx/fx/programs/PostSmoothing2AndFocusing.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_post_smoothing2.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader::cinematic_dof {

namespace {

UniformList secondSmoothingUniforms(bool smoothing) {
    // These serve both forms: even without smoothing the pass still dithers and blends, so it
    // keeps the circle of confusion, both images and the noise.
    UniformList uniforms{Shader::builtInUniform(BuiltInVarRef::ndcNearClip, 0),
                         Shader::builtInUniform(BuiltInVarRef::pixelSize, 0),
                         Shader::builtInUniform(BuiltInVarRef::screenDimension, 0),
                         makeUniform(uCoCTexture, UniformType::texture, 0, false, 0),
                         makeUniform(uCombinerTexture, UniformType::texture, 0, false, 1),
                         makeUniform(uPostSmoothing1Texture, UniformType::texture, 0, false, 2),
                         makeUniform(uNoiseTexture, UniformType::texture, 0, false, 3)};
    // The amount matters to the Gaussian alone, which returns its input at once in the other form.
    if (smoothing) {
        uniforms.push_back(makeUniform(uPostBlurSmoothing, UniformType::float32, 0.0f, true));
    }
    return uniforms;
}

} // namespace

// The "/off" ending keeps the names of the two forms apart.
PostSmoothing2AndFocusing::PostSmoothing2AndFocusing(bool smoothing)
    : Shader(smoothing ? "CinematicDoF/PostSmoothing2AndFocusing" : "CinematicDoF/PostSmoothing2AndFocusing/off",
             korvid::glsl::gfx::shaders::quad_render_vert,
             smoothingSource(smoothing, korvid::glsl::gfx::fx::shaders::cdof_post_smoothing2_frag),
             secondSmoothingUniforms(smoothing)) {}

} // namespace gfx::shader::cinematic_dof
