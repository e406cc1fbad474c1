#include "XplmStub.h"

#include <atomic>

namespace {

std::atomic<XPLMPluginID> currentPlugin{1};

} // namespace

namespace xplm_stub {

void setCurrentPlugin(XPLMPluginID id) {
    currentPlugin = id;
}

} // namespace xplm_stub

extern "C" XPLMPluginID XPLMGetMyID(void) {
    return currentPlugin;
}
