/*
 * Holds one effect-level value and copies it to its linked uniforms; until the effect has linked
 * them, push() changes nothing.
 */
#include "gfx/fx/GlobalUniform.h"

#include <utility>

namespace gfx::fx {

GlobalUniform::GlobalUniform(std::string name, shader::UniformType type, UniformValue value, shader::UiData uiData)
    : name(std::move(name)), type(type), value(std::move(value)), uiData(std::move(uiData)) {}

void GlobalUniform::push() {
    for (const std::shared_ptr<shader::Uniform>& uniform : linkedUniforms) {
        uniform->value = value;
        uniform->dirty = true;
    }
}

} // namespace gfx::fx
