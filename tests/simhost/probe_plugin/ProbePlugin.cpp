// A plug-in for simhost's Windows checks. Its start tells, through XPLMDebugString, the paths the
// simulator hands it and installs the crash handler as Korvid does, over its folder's "dumps"; the
// crash callback leaves a marker file. The paste message makes it tell the clipboard's text.
#include "simhost/probe_plugin/ProbePlugin.h"
#include "XPLM.h"
#include "foundation/CrashHandler.h"
#include "foundation/Utilities.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::size_t kPathBuffer = 1024;

void say(const std::string& text) {
    XPLMDebugString(text.c_str());
}

std::string pluginFile() {
    char path[kPathBuffer] = {};
    XPLMGetPluginInfo(XPLMGetMyID(), nullptr, path, nullptr, nullptr);
    return path;
}

std::filesystem::path pluginFolder() {
    std::string path = pluginFile();
    XPLMExtractFileAndPath(path.data());
    return util::PathFromUtf8(path.c_str()).parent_path();
}

void copyIdentity(char* buffer, const char* text) {
    std::strcpy(buffer, text);
}

} // namespace

extern "C" {

KORVID_PLUGIN_EXPORT int XPluginStart(char* outName, char* outSignature, char* outDescription) {
    copyIdentity(outName, probe_plugin::kName);
    copyIdentity(outSignature, "korvid.test.probe");
    copyIdentity(outDescription, "Tells what the simulator hands it");
    char systemPath[kPathBuffer] = {};
    XPLMGetSystemPath(systemPath);
    say(probe_plugin::kSystemPathLine + std::string(systemPath));
    say(probe_plugin::kPluginPathLine + pluginFile());
    static const std::filesystem::path marker = pluginFolder() / probe_plugin::kCrashMarker;
    crash_handler::register_crash_handler(pluginFolder() / "dumps", [] { std::ofstream(marker) << "crashed\n"; });
    return 1;
}

KORVID_PLUGIN_EXPORT int XPluginEnable(void) {
    return 1;
}

KORVID_PLUGIN_EXPORT void XPluginReceiveMessage(XPLMPluginID, int inMessage, void*) {
    if (inMessage == probe_plugin::kPasteMessage) {
        say(probe_plugin::kClipboardLine + util::GetClipboard());
    }
}

KORVID_PLUGIN_EXPORT void XPluginDisable(void) {}

KORVID_PLUGIN_EXPORT void XPluginStop(void) {
    crash_handler::unregister_crash_handler();
}

} // extern "C"
