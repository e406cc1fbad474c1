#pragma once

#include <string>

namespace simhost {

class Host;

// Scenario steps that act on the operating system itself (Windows only). Each returns an empty
// text on success, else what went wrong.

enum class FaultKind { accessViolation, stackOverflow };

// A fault on the main thread, raised while the first plug-in's id is current (as inside one of its
// callbacks) or, with `asPlugin` false, the simulator's. The process ends by the system's handling,
// so it returns only with an error.
std::string RaiseFault(Host& host, bool asPlugin, FaultKind kind);

// Puts the text (UTF-8) on the system clipboard as Unicode text, for a plug-in to paste.
std::string PutOnClipboard(const std::string& text);

} // namespace simhost
