/*
 * Answers the simulator's plug-in queries from three values that the setters change and the XPLM
 * functions read. Only the plug-in ID is atomic, so the two paths must be set while no other
 * thread asks for them. Texts go out through one helper that cuts them to 1023 bytes and leaves a
 * null buffer alone.
 */
#include "XplmStub.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<XPLMPluginID> currentPlugin{1};
std::string pluginFilePath;
std::string systemPath;

// The simulator's buffers hold 1024 bytes with the closing NUL.
void copyOut(char* out, const std::string& text) {
    if (out != nullptr) {
        std::size_t length = std::min<std::size_t>(text.size(), 1023);
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
    }
}

} // namespace

namespace xplm_stub {

void setCurrentPlugin(XPLMPluginID id) {
    currentPlugin = id;
}

void setPluginFilePath(const std::string& path) {
    pluginFilePath = path;
}

void setSystemPath(const std::string& path) {
    systemPath = path;
}

} // namespace xplm_stub

extern "C" {

XPLMPluginID XPLMGetMyID(void) {
    return currentPlugin;
}

void XPLMGetPluginInfo(XPLMPluginID, char* outName, char* outFilePath, char* outSignature, char* outDescription) {
    copyOut(outName, "Korvid");
    copyOut(outFilePath, pluginFilePath);
    copyOut(outSignature, "quillonworks.plugin.korvid");
    copyOut(outDescription, "");
}

// Splits the caller's buffer in place at the last backslash: "C:\a\b.xpl" becomes "C:\a", and the
// result points at "b.xpl" in the same buffer.
char* XPLMExtractFileAndPath(char* inFullPath) {
    char* separator = std::strrchr(inFullPath, '\\');
    if (separator == nullptr) {
        return inFullPath;
    }
    *separator = '\0';
    return separator + 1;
}

void XPLMGetSystemPath(char* outSystemPath) {
    copyOut(outSystemPath, systemPath);
}

} // extern "C"
