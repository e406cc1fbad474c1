/*
 * Sets up a textured quad whose fragment stage can swap the texture's colour for another.
 */
#include "gfx/shader/OverridableTextureQuad.h"

#include "gfx/shader/UiUniformNames.h"
#include "gfx/shaders/overridable_texture_quad.frag.glsl.h"
#include "gfx/shaders/texture_quad.vert.glsl.h"

namespace gfx::shader {

namespace glsl = korvid::glsl::gfx::shaders;

// No override colour is registered here, so setUniform finds only uNDCNearClip and the texture
// uniform.
OverridableTextureQuad::OverridableTextureQuad()
    : Shader("overridable_texture_quad", glsl::texture_quad_vert, glsl::overridable_texture_quad_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0),
              makeUniform(textureUniformName, UniformType::texture, 0, false, 0)}) {}

} // namespace gfx::shader
