#pragma once

namespace kwui {

// What every input handler answers. Capture makes the enclosing layout send the widget every
// later button and key event until it answers Release.
enum class HandleResult : int { Ignored = 0, Handled = 1, Capture = 2, Release = 3 };

} // namespace kwui
