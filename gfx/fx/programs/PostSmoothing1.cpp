/*
 * Builds the first smoothing pass in two forms. One flag chooses the name, the source and the
 * uniform list together, so the three agree on whether smoothing is compiled in.
 */
#include "gfx/fx/programs/PostSmoothing1.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_post_smoothing1.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader::cinematic_dof {

namespace {

UniformList firstSmoothingUniforms(bool smoothing) {
    // The plain copy needs no circle of confusion, pixel size or smoothing amount. The combined
    // image stays in slot 1 although slot 0 is free, which matches the list for the smoothing
    // form.
    if (!smoothing) {
        return {Shader::builtInUniform(BuiltInVarRef::ndcNearClip, 0),
                makeUniform(uCombinerTexture, UniformType::texture, 0, false, 1)};
    }
    return {Shader::builtInUniform(BuiltInVarRef::ndcNearClip, 0), Shader::builtInUniform(BuiltInVarRef::pixelSize, 0),
            makeUniform(uCoCTexture, UniformType::texture, 0, false, 0),
            makeUniform(uCombinerTexture, UniformType::texture, 0, false, 1),
            makeUniform(uPostBlurSmoothing, UniformType::float32, 0.0f, true)};
}

} // namespace

PostSmoothing1::PostSmoothing1(bool smoothing)
    : Shader(smoothing ? "CinematicDoF/PostSmoothing1" : "CinematicDoF/PostSmoothing1/off",
             korvid::glsl::gfx::shaders::quad_render_vert,
             smoothingSource(smoothing, korvid::glsl::gfx::fx::shaders::cdof_post_smoothing1_frag),
             firstSmoothingUniforms(smoothing)) {}

} // namespace gfx::shader::cinematic_dof
