#pragma once

#include "XPLM.h"

namespace kwui {

// What Ctrl+V produces: the character a text field pastes on.
inline constexpr char kPasteCharacter = 22;
// The simulator's virtual key of the letter V.
inline constexpr char kVirtualKeyV = 0x56;

// The character a key event of the simulator stands for. A control combination may arrive as a
// NUL character with only its virtual key; Ctrl+V then stands for the character it produces.
char typedCharacter(char key, XPLMKeyFlags flags, char virtualKey);

} // namespace kwui
