#pragma once

#include "gfx/shader/UniformValue.h"

namespace gfx::shader::cinematic_dof {

// The control of a program's own debug switch, shown with the pass's uniforms.
inline UiData debugCheckbox(bool defaultValue) {
    return UiData{defaultValue, false, true, UiWidget::checkbox, 0.01f, {}};
}

} // namespace gfx::shader::cinematic_dof
