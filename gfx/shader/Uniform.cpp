/*
 * Builds uniforms, directly or in shared ownership, moving the value and the control data into
 * place.
 */
#include "gfx/shader/Uniform.h"

#include <utility>

namespace gfx::shader {

// The name is copied, so the caller's text need not outlive the uniform; builtIn, location and
// dirty keep their header defaults.
Uniform::Uniform(const char* name, UniformType type, UniformValue value, bool linkable, int textureUnit,
                 std::optional<UiData> uiData)
    : name(name), type(type), value(std::move(value)), textureUnit(textureUnit), uiData(std::move(uiData)),
      linkable(linkable) {}

std::shared_ptr<Uniform> makeUniform(const char* name, UniformType type, UniformValue value, bool linkable,
                                     int textureUnit, std::optional<UiData> uiData) {
    return std::make_shared<Uniform>(name, type, std::move(value), linkable, textureUnit, std::move(uiData));
}

} // namespace gfx::shader
