#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace korvid::ui {

// The overlay's palette, one place for every bar and label that draws in it.
struct Colors {
    Colors() = delete;

    // The component slider's knob.
    static const glm::vec4 primary;
    // The component slider's stoppers.
    static const glm::vec4 accent;
    static const glm::vec4 panel;
    static const glm::vec4 text;
    // State colours of clickable texts and buttons.
    static const glm::vec3 normal;
    static const glm::vec3 hover;
    static const glm::vec3 pressed;
    static const glm::vec3 iconTint;
};

} // namespace korvid::ui
