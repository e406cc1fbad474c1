/*
 * Gives the overlay's palette its values: red, green and blue from 0 to 1, with a fourth, opaque
 * alpha of 1 in the vec4 colours.
 */
#include "ui/Colors.h"

namespace korvid::ui {

const glm::vec4 Colors::primary{0.87f, 0.87f, 0.87f, 1.0f};
const glm::vec4 Colors::accent{0.158f, 0.41f, 0.07f, 1.0f};
const glm::vec4 Colors::panel{0.129f, 0.129f, 0.129f, 1.0f};
const glm::vec4 Colors::text{0.87f, 0.87f, 0.87f, 1.0f};
const glm::vec3 Colors::normal{0.87f, 0.87f, 0.87f};
const glm::vec3 Colors::hover{1.0f, 1.0f, 1.0f};
const glm::vec3 Colors::pressed{0.671f, 0.671f, 0.671f};
const glm::vec3 Colors::iconTint{0.15f, 0.56f, 0.07f};

} // namespace korvid::ui
