#pragma once

#include "gfx/shader/Uniform.h"

#include <memory>
#include <string>
#include <vector>

namespace gfx::shader {

// Uniforms of a program built from another's source, whose values the other program's uniforms
// hold: the effect model and the control windows write there, each draw copies what changed.
class UniformMirror {
public:
    // A uniform named `name` standing for `source`; a built-in one is fed by the frame, not copied.
    std::shared_ptr<Uniform> follow(const std::shared_ptr<Uniform>& source, const std::string& name);
    // Marks for upload each value that changed since the last copy.
    void copyChanged();

private:
    struct Followed {
        std::shared_ptr<Uniform> source;
        std::shared_ptr<Uniform> target;
    };

    std::vector<Followed> followed;
};

} // namespace gfx::shader
