#include "simhost/SystemSteps.h"

namespace simhost {

// A paste on Linux reads the X display's clipboard, which tests set with util::SetClipboard.
std::string RaiseFault(Host&, bool, FaultKind) {
    return "fault works on Windows only";
}

std::string PutOnClipboard(const std::string&) {
    return "clipboard works on Windows only";
}

} // namespace simhost
