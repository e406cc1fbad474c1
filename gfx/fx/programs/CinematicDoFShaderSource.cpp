/*
 * Assembles fragment sources for the depth-of-field programs by joining GLSL files as text. Both
 * pass-specific builders go through composeSource, then add a define for one of their two
 * variants.
 */
#include "gfx/fx/programs/CinematicDoFShaderSource.h"

#include "gfx/fx/shaders/cdof_bokeh.frag.glsl.h"
#include "gfx/fx/shaders/cdof_common.frag.glsl.h"
#include "gfx/fx/shaders/cdof_smoothing.frag.glsl.h"
#include "gfx/shader/SourceDefinitions.h"

namespace gfx::shader::cinematic_dof {

namespace {

// Gives a view into the caller's text, empty when there is no line break. Whatever the first line
// holds is dropped unchecked.
std::string_view withoutFirstLine(std::string_view text) {
    const std::size_t lineEnd = text.find('\n');
    return lineEnd == std::string_view::npos ? std::string_view{} : text.substr(lineEnd + 1);
}

} // namespace

std::string composeSource(std::initializer_list<std::string_view> files) {
    std::string source;
    bool first = true;
    for (std::string_view file : files) {
        // GLSL allows one #version, ahead of all other code: "#version X\nA" and "#version X\nB"
        // give "#version X\nA\nB\n".
        source += first ? file : withoutFirstLine(file);
        // Keeps a file that lacks a final line break from running into the next one's first line.
        source += '\n';
        first = false;
    }
    return source;
}

std::string bokehBlurSource(TapLevel level, std::string_view passFile) {
    std::string source = composeSource(
        {korvid::glsl::gfx::fx::shaders::cdof_common_frag, korvid::glsl::gfx::fx::shaders::cdof_bokeh_frag, passFile});
    return level == TapLevel::oneForTheDraw ? source : withDefinitions(source, "#define TAP_LEVEL_PER_PIXEL");
}

std::string smoothingSource(bool smoothing, std::string_view passFile) {
    std::string source = composeSource({korvid::glsl::gfx::fx::shaders::cdof_common_frag,
                                        korvid::glsl::gfx::fx::shaders::cdof_smoothing_frag, passFile});
    // The define marks the variant that is off; with smoothing on, the joined source is used as it
    // is.
    return smoothing ? source : withDefinitions(source, "#define WITHOUT_SMOOTHING");
}

} // namespace gfx::shader::cinematic_dof
