#pragma once

namespace kwui {

// What every input handler answers. Capture on a press makes the enclosing layout send the
// widget that button's later events until the button is released; keys go to whichever widget
// wants the keyboard.
enum class HandleResult : int { Ignored = 0, Handled = 1, Capture = 2, Release = 3 };

} // namespace kwui
