#pragma once

namespace kwui {

// The simulator's mouse status values.
enum class MouseBtnState : int { Down = 1, Drag = 2, Up = 3 };

} // namespace kwui
