#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace gfx::shader::cinematic_dof {

// One stage's source from shared helper files and the program's own file, in that order. Every
// file starts with its "#version" line, so each is checked on its own at build time; only the
// first keeps it.
std::string composeSource(std::initializer_list<std::string_view> files);

// The level of detail the far and near bokeh blurs read their taps at: one for the whole draw,
// worked out from the textures' sizes, which ships; or the one the sampler picks from each
// pixel's footprint, which a test measures the first against.
enum class TapLevel { oneForTheDraw, perPixel };

// A bokeh blur's fragment source: the shared helpers and the disc blurs' parts before the pass's
// own file.
std::string bokehBlurSource(TapLevel level, std::string_view passFile);

// A smoothing pass's fragment source: the shared helpers and the Gaussian smoothing before the
// pass's own file; without smoothing, the Gaussian returns its input at once.
std::string smoothingSource(bool smoothing, std::string_view passFile);

} // namespace gfx::shader::cinematic_dof
