#pragma once

#include "sdk/XPLM.h"

#include <string>

// The simulator functions the Windows layer and the environment call, for tests without a
// simulator. Paths are UTF-8, as the simulator gives them with native paths enabled.
namespace xplm_stub {

// What XPLMGetMyID answers: the plug-in whose code the simulator runs now.
void setCurrentPlugin(XPLMPluginID id);

// The plug-in binary's full path, as XPLMGetPluginInfo gives it.
void setPluginFilePath(const std::string& path);

// The simulator's root folder, as XPLMGetSystemPath gives it.
void setSystemPath(const std::string& path);

} // namespace xplm_stub
