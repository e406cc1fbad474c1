/*
 * Sets up text drawing from a single texture on unit 0.
 */
#include "gfx/shader/FontRenderer.h"

#include "gfx/shader/UiUniformNames.h"
#include "gfx/shaders/font_renderer.vert.glsl.h"
#include "gfx/shaders/grayscale_texture_quad.frag.glsl.h"

namespace gfx::shader {

namespace glsl = korvid::glsl::gfx::shaders;

// screenDimension is listed because positions come in window pixels and have to be scaled by the
// window's size.
FontRenderer::FontRenderer()
    : Shader("font_renderer", glsl::font_renderer_vert, glsl::grayscale_texture_quad_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::screenDimension, 0),
              makeUniform(textureUniformName, UniformType::texture, 0, false, 0)}) {}

} // namespace gfx::shader
