#pragma once

#include "XPLM.h"

namespace kwui {

// Window callbacks that answer what the simulator does for a window that has no use for the
// event. The simulator needs a function for every callback of a window, none may be null.
void drawNothing(XPLMWindowID window, void* refcon);
void ignoreKey(XPLMWindowID window, char key, XPLMKeyFlags flags, char virtualKey, void* refcon, int losingFocus);
// The simulator keeps its own cursor.
XPLMCursorStatus defaultCursor(XPLMWindowID window, int x, int y, void* refcon);
// The wheel and clicks go on to whatever lies below, the simulator in the end.
int passWheel(XPLMWindowID window, int x, int y, int wheel, int clicks, void* refcon);
int passClick(XPLMWindowID window, int x, int y, XPLMMouseStatus status, void* refcon);

} // namespace kwui
