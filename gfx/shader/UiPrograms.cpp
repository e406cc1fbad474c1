/*
 * Pairs embedded GLSL vertex and fragment sources into named Shader objects, building a new one on
 * each call. The last argument lists the built-in uniforms of the program.
 */
#include "gfx/shader/UiPrograms.h"

#include "gfx/shaders/colored_point.frag.glsl.h"
#include "gfx/shaders/colored_point.vert.glsl.h"
#include "gfx/shaders/line_shader.vert.glsl.h"
#include "gfx/shaders/screenspace_colored_triangles.vert.glsl.h"
#include "gfx/shaders/uniform_color.frag.glsl.h"
#include "gfx/shaders/vertex_color.frag.glsl.h"

namespace gfx::shader {

namespace glsl = korvid::glsl::gfx::shaders;

// The empty list declares no built-in uniform, so nothing but the drawing code supplies this
// program's matrix and colour.
Shader makeLineShader() {
    return Shader("line_shader", glsl::line_shader_vert, glsl::uniform_color_frag, {});
}

Shader makeScreenspaceColoredTriangles() {
    return Shader("screenspace_colored_triangles", glsl::screenspace_colored_triangles_vert, glsl::vertex_color_frag,
                  {Shader::builtInUniform(BuiltInVarRef::ndcNearClip, 0),
                   Shader::builtInUniform(BuiltInVarRef::screenDimension, 0)});
}

// Declares the same two built-in uniforms as the triangle program, with different sources.
Shader makeColoredPoint() {
    return Shader("colored_point", glsl::colored_point_vert, glsl::colored_point_frag,
                  {Shader::builtInUniform(BuiltInVarRef::ndcNearClip, 0),
                   Shader::builtInUniform(BuiltInVarRef::screenDimension, 0)});
}

} // namespace gfx::shader
