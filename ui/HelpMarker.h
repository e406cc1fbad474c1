#pragma once

namespace korvid {

// A greyed "(?)" whose tooltip shows `text` while it is hovered.
void HelpMarker(const char* text);

} // namespace korvid
