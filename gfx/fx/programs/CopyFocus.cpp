/*
 * Builds a program that copies the focus value from one texture. CalculateFocus takes the previous
 * focus as an input, so this copy has to be made after the current value has been drawn.
 */
#include "gfx/fx/programs/CopyFocus.h"

#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_copy_focus.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

CopyFocus::CopyFocus()
    : Shader("CinematicDoF/CopyFocus", korvid::glsl::gfx::shaders::quad_render_vert,
             korvid::glsl::gfx::fx::shaders::cdof_copy_focus_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0),
              makeUniform(uCurFocusTex, UniformType::texture, 0, false, 0)}) {}

} // namespace gfx::shader
