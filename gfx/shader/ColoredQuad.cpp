/*
 * Sets up a flat colour program with no textures; the colour is a single vec4 uniform.
 */
#include "gfx/shader/ColoredQuad.h"

#include "gfx/shader/UiUniformNames.h"
#include "gfx/shaders/colored_quad.vert.glsl.h"
#include "gfx/shaders/uniform_color.frag.glsl.h"

namespace gfx::shader {

namespace glsl = korvid::glsl::gfx::shaders;

// The stored colour is opaque white until setUniform replaces it.
ColoredQuad::ColoredQuad()
    : Shader("colored_quad", glsl::colored_quad_vert, glsl::uniform_color_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0),
              makeUniform(colorUniformName, UniformType::vec4, glm::vec4(1.0f), false)}) {}

} // namespace gfx::shader
