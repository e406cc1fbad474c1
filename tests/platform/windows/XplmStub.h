#pragma once

#include "sdk/XPLM.h"

// The simulator functions the Windows layer calls, for tests without a simulator.
namespace xplm_stub {

// What XPLMGetMyID answers: the plug-in whose code the simulator runs now.
void setCurrentPlugin(XPLMPluginID id);

} // namespace xplm_stub
