#include "gfx/shader/UniformMirror.h"

namespace gfx::shader {

std::shared_ptr<Uniform> UniformMirror::follow(const std::shared_ptr<Uniform>& source, const std::string& name) {
    auto target = makeUniform(name.c_str(), source->type, source->value, false, source->textureUnit);
    target->builtIn = source->builtIn;
    if (source->builtIn == BuiltInVarRef::none) {
        // The source holds what the user set; the first draw uploads all of it.
        target->dirty = true;
        followed.push_back({source, target});
    }
    return target;
}

void UniformMirror::copyChanged() {
    for (Followed& value : followed) {
        if (value.target->value != value.source->value) {
            value.target->value = value.source->value;
            value.target->dirty = true;
        }
    }
}

} // namespace gfx::shader
