#pragma once

#include "gfx/shader/UniformValue.h"

#include <string>

namespace kwui {

// Immediate-mode controls drawn into the current ImGui window.
class ImControl {
public:
    virtual ~ImControl() = default;
    virtual void buildControls() = 0;

    // One control, chosen by the UI data's kind, that edits `value` in place. A value or bound that
    // does not fit the kind draws no control and is logged once. `help` (may be null) adds a "(?)"
    // marker with the help as its tooltip.
    static void buildUniformControl(const std::string& label, UniformValue& value, gfx::shader::UiData& uiData,
                                    const char* help);
};

} // namespace kwui
