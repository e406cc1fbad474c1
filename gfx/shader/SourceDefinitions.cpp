/*
 * Puts definitions after the first line, since GLSL wants #version ahead of them.
 */
#include "gfx/shader/SourceDefinitions.h"

namespace gfx::shader {

std::string withDefinitions(std::string_view source, std::string_view definitions) {
    const std::size_t versionEnd = source.find('\n');
    if (versionEnd == std::string_view::npos) {
        // With no newline the source comes back unchanged, without the definitions.
        return std::string(source);
    }
    std::string defined(source.substr(0, versionEnd + 1));
    defined += definitions;
    defined += '\n';
    defined += source.substr(versionEnd + 1);
    return defined;
}

} // namespace gfx::shader
