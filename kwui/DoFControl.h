#pragma once

#include "kwui/ImControl.h"

#include <functional>
#include <memory>
#include <string>

namespace gfx::fx {
class DepthOfField;
}

namespace kwui {

// The simple depth of field's controls, editing the effect's values in place through its
// accessors. "Sample with mouse" runs the sampling action, when there is one.
class DoFControl : public ImControl {
public:
    using SamplingAction = std::function<void()>;

    explicit DoFControl(std::shared_ptr<gfx::fx::DepthOfField> effect, SamplingAction samplingAction = {});

    // Also the ImGui ID scope of the controls, so they never share IDs with other controls of the
    // same window that edit the same variables.
    const std::string& getName() const { return name; }

    void buildControls() override;

private:
    void manualDistanceModeControls();
    void cameraSimModeControls();
    void colorPopControls();
    void focusSamplingControls();
    void varControl(const char* varName);

    std::string name = "Depth of Field";
    std::shared_ptr<gfx::fx::DepthOfField> effect;
    SamplingAction samplingAction;
};

} // namespace kwui
