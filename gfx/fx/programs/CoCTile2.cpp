/*
 * Builds the vertical tile pass from the shared tile helpers and its own fragment file. The circle
 * of confusion is its one texture, and it takes no adjustable settings.
 */
#include "gfx/fx/programs/CoCTile2.h"

#include "gfx/fx/programs/CinematicDoFShaderSource.h"
#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_coc_tile.frag.glsl.h"
#include "gfx/fx/shaders/cdof_coc_tile2.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

// The helper file goes first and keeps its #version line; composeSource strips that line from the
// pass file.
CoCTile2::CoCTile2()
    : Shader("CinematicDoF/CoCTile2", korvid::glsl::gfx::shaders::quad_render_vert,
             composeSource({korvid::glsl::gfx::fx::shaders::cdof_coc_tile_frag,
                            korvid::glsl::gfx::fx::shaders::cdof_coc_tile2_frag}),
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uCoCTexture, UniformType::texture, 0, false, 0)}) {}

} // namespace gfx::shader
