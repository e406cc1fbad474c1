/*
 * Reports each recorded violation on the error output and appends it to a JSON list in call order.
 */
#include "simhost/Violations.h"

#include <iostream>

namespace simhost {

void Violations::record(int step, XPLMPluginID plugin, const std::string& function, const std::string& message) {
    std::cerr << "simhost: " << function << " refused: " << message << '\n';
    list.push_back({{"step", step}, {"plugin", plugin}, {"function", function}, {"message", message}});
}

} // namespace simhost
