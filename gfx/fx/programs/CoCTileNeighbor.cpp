/*
 * Builds the program that takes the minimum over neighbouring tiles. Its fragment file is used
 * whole, without composeSource, so it has to be complete by itself, #version line included.
 */
#include "gfx/fx/programs/CoCTileNeighbor.h"

#include "gfx/fx/programs/CinematicDoFUniformNames.h"
#include "gfx/fx/shaders/cdof_coc_tile_neighbor.frag.glsl.h"
#include "gfx/shaders/quad_render.vert.glsl.h"

namespace gfx::shader {

using namespace cinematic_dof;

CoCTileNeighbor::CoCTileNeighbor()
    : Shader("CinematicDoF/CoCTileNeighbor", korvid::glsl::gfx::shaders::quad_render_vert,
             korvid::glsl::gfx::fx::shaders::cdof_coc_tile_neighbor_frag,
             {builtInUniform(BuiltInVarRef::ndcNearClip, 0), builtInUniform(BuiltInVarRef::pixelSize, 0),
              makeUniform(uCoCTexture, UniformType::texture, 0, false, 0)}) {}

} // namespace gfx::shader
