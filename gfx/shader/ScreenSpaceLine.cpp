/*
 * Sets up line drawing with per-vertex colour; the window size is the one uniform registered, fed
 * from the frame on use.
 */
#include "gfx/shader/ScreenSpaceLine.h"

#include "gfx/shaders/ss_line_shader.vert.glsl.h"
#include "gfx/shaders/vertex_color.frag.glsl.h"

namespace gfx::shader {

namespace glsl = korvid::glsl::gfx::shaders;

ScreenSpaceLine::ScreenSpaceLine()
    : Shader("ss_line_shader", glsl::ss_line_shader_vert, glsl::vertex_color_frag,
             {builtInUniform(BuiltInVarRef::screenDimension, 0)}) {}

} // namespace gfx::shader
