#pragma once

// What the probe plug-in says and answers to; its checks read its lines from the report's
// "debugStrings".
namespace probe_plugin {

inline constexpr const char* kName = "Probe";
inline constexpr const char* kSystemPathLine = "system path: ";
inline constexpr const char* kPluginPathLine = "plugin path: ";
inline constexpr const char* kClipboardLine = "clipboard: ";
// The message (sent with the scenario step "message") on which it tells the clipboard's text.
inline constexpr int kPasteMessage = 0x4B01;
// Written into its folder by its crash callback.
inline constexpr const char* kCrashMarker = "crash-callback-ran";

} // namespace probe_plugin
