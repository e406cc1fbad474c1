/*
 * Only a NUL character is ever replaced, so a key that already carries a character passes through
 * unchanged.
 */
#include "kwui/SimulatorKey.h"

namespace kwui {

char typedCharacter(char key, XPLMKeyFlags flags, char virtualKey) {
    const bool control = (flags & xplm_ControlFlag) != 0;
    return key == '\0' && control && virtualKey == kVirtualKeyV ? kPasteCharacter : key;
}

} // namespace kwui
