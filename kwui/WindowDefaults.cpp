/*
 * Stateless callbacks for windows that ignore an event: drawing and keys do nothing, and returning
 * 0 leaves wheel and clicks unconsumed.
 */
#include "kwui/WindowDefaults.h"

namespace kwui {

void drawNothing(XPLMWindowID, void*) {}

void ignoreKey(XPLMWindowID, char, XPLMKeyFlags, char, void*, int) {}

XPLMCursorStatus defaultCursor(XPLMWindowID, int, int, void*) {
    return xplm_CursorDefault;
}

int passWheel(XPLMWindowID, int, int, int, int, void*) {
    return 0;
}

int passClick(XPLMWindowID, int, int, XPLMMouseStatus, void*) {
    return 0;
}

} // namespace kwui
