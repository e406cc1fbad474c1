// The simulator's plug-in interface, exported from simhost's process as the simulator exports it.
#include "XPLM.h"
#include "simhost/Host.h"
#include "simhost/PathText.h"
#include "simhost/SimRoot.h"

#include <GL/glew.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

using simhost::Host;

namespace {

// The simulator's text out-parameters are fixed-size buffers supplied by the caller.
constexpr std::size_t kNameBuffer = 256;
// Twice the size used for names, and given to paths alone; a path that does not fit is cut short
// by copyOut, not refused.
constexpr std::size_t kPathBuffer = 512;
// Paths reach the plug-in in the system's own form, as with native paths enabled.
constexpr char kSeparator = static_cast<char>(std::filesystem::path::preferred_separator);

// Copies at most capacity - 1 bytes and then closes the text itself, so a caller's buffer ends in
// a NUL even when the text is cut: 300 characters into 256 leave 255 and the NUL at index 255. The
// capacity is taken on faith, as the interface passes no buffer size, and it must be at least 1 or
// the subtraction wraps round. A null buffer means the caller does not want this value.
void copyOut(char* buffer, const std::string& text, std::size_t capacity) {
    if (buffer == nullptr) {
        return;
    }
    std::size_t length = std::min(text.size(), capacity - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

Host& host() { return Host::instance(); }

// Handles are untyped pointers to the store's own records, so the cast checks nothing: only a
// handle that came from XPLMFindDataRef may be passed in. The menu and command casts below rest on
// the same rule.
simhost::DatarefStore::Dataref* dataref(XPLMDataRef ref) {
    return static_cast<simhost::DatarefStore::Dataref*>(ref);
}

simhost::MenuTree::Menu* menu(XPLMMenuID id) { return static_cast<simhost::MenuTree::Menu*>(id); }

simhost::CommandTable::Command* command(XPLMCommandRef ref) {
    return static_cast<simhost::CommandTable::Command*>(ref);
}

// Serves both array getters. A null out asks for the size alone; otherwise the result is the
// number of values copied.
template <typename Value>
int copyValues(const std::vector<Value>& values, Value* out, int offset, int max) {
    int size = static_cast<int>(values.size());
    if (out == nullptr) {
        return size;
    }
    // With 10 values, offset 8 and max 5, the count is 2 and elements 8 and 9 are copied. With
    // offset 12 the difference is -2, which clamps to 0. A negative max is raised to 0 first,
    // because clamp needs its upper bound not to lie below its lower one.
    int count = std::clamp(size - offset, 0, std::max(max, 0));
    // The start is clamped as well, so an offset past the end gives the end iterator and not one
    // beyond it, which would be undefined even for a copy of nothing.
    std::copy_n(values.begin() + std::clamp(offset, 0, size), count, out);
    return count;
}

} // namespace

extern "C" {

void XPLMGetVersions(int* outXPlaneVersion, int* outXPLMVersion, XPLMHostApplicationID* outHostID) {
    if (outXPlaneVersion) *outXPlaneVersion = host().options().xpVersion;
    if (outXPLMVersion) *outXPLMVersion = host().options().xplmVersion;
    if (outHostID) *outHostID = xplm_Host_XPlane;
}

// Leaves a line in the debug log and does nothing else, so enabling or disabling a feature changes
// no behaviour here. The null test matters because appending a null pointer to a std::string is
// undefined.
void XPLMEnableFeature(const char* inFeature, int inEnable) {
    host().addDebugString((std::string("simhost: feature ") + (inFeature ? inFeature : "") +
                           (inEnable ? " enabled" : " disabled")).c_str());
}

// A plain atomic read: the crash handler calls this from a signal handler.
XPLMPluginID XPLMGetMyID(void) { return host().currentPlugin(); }

void XPLMGetPluginInfo(XPLMPluginID inPlugin, char* outName, char* outFilePath, char* outSignature,
                       char* outDescription) {
    // For an id the host does not know, the four texts are set to empty, so a caller that reads
    // its buffers without a check finds a closed string and not leftover bytes.
    auto* record = host().plugin(inPlugin);
    if (record == nullptr) {
        copyOut(outName, "", kNameBuffer);
        copyOut(outFilePath, "", kNameBuffer);
        copyOut(outSignature, "", kNameBuffer);
        copyOut(outDescription, "", kNameBuffer);
        return;
    }
    copyOut(outName, record->name, kNameBuffer);
    // The path is the one text here with the larger buffer; the caller must supply 512 bytes for
    // it and 256 for each of the others.
    copyOut(outFilePath, simhost::nativePathText(record->binary), kPathBuffer);
    copyOut(outSignature, record->signature, kNameBuffer);
    copyOut(outDescription, record->description, kNameBuffer);
}

void XPLMGetSystemPath(char* outSystemPath) {
    std::string root = simhost::nativePathText(host().root());
    // The result ends in a separator, so a plug-in can append a relative path directly. The test
    // for empty comes first because back() on an empty string is undefined.
    if (root.empty() || root.back() != kSeparator) {
        root += kSeparator;
    }
    copyOut(outSystemPath, root, kPathBuffer);
}

// Splits the path in place by overwriting its last separator: with '/' as separator, "a/b/c.txt"
// becomes "a/b" and the result points at "c.txt". The result lies inside the caller's buffer and
// lives only as long as that does. Without a separator the buffer stays unchanged and the whole
// text counts as the file name.
char* XPLMExtractFileAndPath(char* inFullPath) {
    char* separator = std::strrchr(inFullPath, kSeparator);
    if (separator == nullptr) {
        return inFullPath;
    }
    *separator = '\0';
    return separator + 1;
}

void XPLMGetNthAircraftModel(int inIndex, char* outFileName, char* outPath) {
    // Only the user's aircraft has a model here; any other index yields an empty name and, through
    // the test below, an empty path instead of the path of a nameless file.
    std::string file = inIndex == XPLM_USER_AIRCRAFT ? host().options().aircraft : "";
    copyOut(outFileName, file, kNameBuffer);
    copyOut(outPath, file.empty() ? "" : simhost::nativePathText(simhost::SimRoot::aircraftPath(host().root(), file)), kPathBuffer);
}

void XPLMDebugString(const char* inString) { host().addDebugString(inString); }

XPLMDataRef XPLMFindDataRef(const char* inDataRefName) {
    return inDataRefName ? host().datarefs.find(inDataRefName) : nullptr;
}

int XPLMGetDatai(XPLMDataRef inDataRef) {
    return inDataRef ? simhost::DatarefStore::readInt(*dataref(inDataRef)) : 0;
}

void XPLMSetDatai(XPLMDataRef inDataRef, int inValue) {
    if (inDataRef == nullptr) return;
    // The write replaces the whole array with a single element and empties the other type, so the
    // value is held in one form only. After it, XPLMGetDatavf finds no floats and returns 0;
    // XPLMSetDataf does the same the other way round.
    dataref(inDataRef)->ints = {inValue};
    dataref(inDataRef)->floats.clear();
    dataref(inDataRef)->writtenByPlugin = true;
}

float XPLMGetDataf(XPLMDataRef inDataRef) {
    return inDataRef ? simhost::DatarefStore::readFloat(*dataref(inDataRef)) : 0.0f;
}

void XPLMSetDataf(XPLMDataRef inDataRef, float inValue) {
    if (inDataRef == nullptr) return;
    dataref(inDataRef)->floats = {inValue};
    dataref(inDataRef)->ints.clear();
    dataref(inDataRef)->writtenByPlugin = true;
}

int XPLMGetDatavf(XPLMDataRef inDataRef, float* outValues, int inOffset, int inMax) {
    return inDataRef ? copyValues(dataref(inDataRef)->floats, outValues, inOffset, inMax) : 0;
}

int XPLMGetDatavi(XPLMDataRef inDataRef, int* outValues, int inOffset, int inMax) {
    return inDataRef ? copyValues(dataref(inDataRef)->ints, outValues, inOffset, inMax) : 0;
}

int XPLMRegisterDrawCallback(XPLMDrawCallback_f inCallback, XPLMDrawingPhase inPhase, int inWantsBefore,
                             void* inRefcon) {
    // The current plug-in is stored as the callback's owner, so this must be called while the host
    // has the right plug-in marked as current. The result is 1 whatever the host does with the
    // record.
    host().registerDrawCallback({inCallback, inPhase, inWantsBefore, inRefcon, host().currentPlugin(), true});
    return 1;
}

int XPLMUnregisterDrawCallback(XPLMDrawCallback_f inCallback, XPLMDrawingPhase inPhase, int inWantsBefore,
                               void* inRefcon) {
    // Built from the same four values as at registration, but with 0 in the owner's place; the
    // caller has to repeat callback, phase, before flag and refcon.
    return host().unregisterDrawCallback({inCallback, inPhase, inWantsBefore, inRefcon, 0, true}) ? 1 : 0;
}

void XPLMSetGraphicsState(int inEnableFog, int inNumberTexUnits, int inEnableLighting, int inEnableAlphaTesting,
                          int inEnableAlphaBlending, int inEnableDepthTesting, int inEnableDepthWriting) {
    // The braces fill by position, so the order here must stay that of the members of the type
    // that set takes; swapping two of these ints would still compile.
    host().graphicsState.set({inEnableFog, inNumberTexUnits, inEnableLighting, inEnableAlphaTesting,
                              inEnableAlphaBlending, inEnableDepthTesting, inEnableDepthWriting});
}

void XPLMBindTexture2d(int inTextureNum, int inTextureUnit) {
    host().graphicsState.bindTexture(inTextureNum, inTextureUnit);
}

void XPLMGenerateTextureNumbers(int* outTextureIDs, int inCount) {
    // OpenGL writes its unsigned names straight into the caller's ints, which have the same width.
    // A GL context must be current, and the array must have room for inCount names.
    glGenTextures(inCount, reinterpret_cast<GLuint*>(outTextureIDs));
}

void XPLMDrawString(float* inColorRGB, int inXOffset, int inYOffset, char* inChar, int* inWordWrapWidth,
                    XPLMFontID inFontID) {
    // Nothing is drawn: the text is kept in the host's list, while colour, position, wrap width
    // and font are dropped. A null text still adds an entry, an empty one.
    host().drawnStrings.emplace_back(inChar ? inChar : "");
}

XPLMWindowID XPLMCreateWindowEx(XPLMCreateWindow_t* inParams) {
    if (inParams == nullptr || host().refusesWindows()) return nullptr;
    XPLMCreateWindow_t params{};
    // Plug-ins built against another SDK version may pass a shorter or longer record. Only the
    // bytes both sides know are copied: a shorter record leaves the later fields zero, a longer
    // one loses its tail. A negative structSize is raised to 0 first, since as a size_t it would
    // become huge and the whole of params would be read from the caller.
    std::memcpy(&params, inParams, std::min<std::size_t>(sizeof params, static_cast<std::size_t>(std::max(inParams->structSize, 0))));
    // Judged on the completed copy, where callbacks beyond the caller's structSize are null, and
    // before create, so a refused record leaves no window behind.
    if (!host().acceptsWindowCallbacks(params)) return nullptr;
    return host().windows.create(params, host().currentPlugin());
}

void XPLMDestroyWindow(XPLMWindowID inWindowID) { host().windows.destroy(inWindowID); }

void XPLMGetScreenBoundsGlobal(int* outLeft, int* outTop, int* outRight, int* outBottom) {
    const simhost::DesktopBounds desktop = host().desktopBounds();
    if (outLeft) *outLeft = desktop.left;
    if (outTop) *outTop = desktop.top;
    if (outRight) *outRight = desktop.right;
    if (outBottom) *outBottom = desktop.bottom;
}

void XPLMSetWindowPositioningMode(XPLMWindowID inWindowID, XPLMWindowPositioningMode inMode, int inMonitorIndex) {
    auto* window = host().windows.get(inWindowID);
    if (window == nullptr) return;
    window->positioningMode = inMode;
    window->monitor = inMonitorIndex;
    // fitFullScreen is handed the window alone, so mode and monitor are stored before the call.
    // The other modes leave the geometry as it was.
    if (inMode == xplm_WindowFullScreenOnMonitor || inMode == xplm_WindowFullScreenOnAllMonitors) {
        host().windows.fitFullScreen(*window);
    }
}

void XPLMSetWindowGeometry(XPLMWindowID inWindowID, int inLeft, int inTop, int inRight, int inBottom) {
    auto* window = host().windows.get(inWindowID);
    if (window == nullptr) return;
    window->left = inLeft;
    window->top = inTop;
    window->right = inRight;
    window->bottom = inBottom;
}

void XPLMGetWindowGeometry(XPLMWindowID inWindowID, int* outLeft, int* outTop, int* outRight, int* outBottom) {
    auto* window = host().windows.get(inWindowID);
    // For an unknown window the outputs stay untouched, unlike in XPLMGetPluginInfo, so the
    // caller's own initial values remain.
    if (window == nullptr) return;
    if (outLeft) *outLeft = window->left;
    if (outTop) *outTop = window->top;
    if (outRight) *outRight = window->right;
    if (outBottom) *outBottom = window->bottom;
}

void XPLMSetWindowIsVisible(XPLMWindowID inWindowID, int inIsVisible) {
    if (auto* window = host().windows.get(inWindowID)) window->visible = inIsVisible != 0;
}

int XPLMGetWindowIsVisible(XPLMWindowID inWindowID) {
    auto* window = host().windows.get(inWindowID);
    return window != nullptr && window->visible ? 1 : 0;
}

void XPLMSetWindowTitle(XPLMWindowID inWindowID, const char* inWindowTitle) {
    if (auto* window = host().windows.get(inWindowID)) window->title = inWindowTitle ? inWindowTitle : "";
}

void XPLMTakeKeyboardFocus(XPLMWindowID inWindowID) {
    // A handle that get does not find clears the focus instead of leaving it with its present
    // holder.
    host().windows.takeFocus(host().windows.get(inWindowID) != nullptr ? inWindowID : nullptr);
}

int XPLMHasKeyboardFocus(XPLMWindowID inWindowID) {
    // With no window focused, focus() is null and would equal a null handle; the first test keeps
    // that from being reported as having the focus.
    return inWindowID != nullptr && host().windows.focus() == inWindowID ? 1 : 0;
}

XPLMMenuID XPLMFindPluginsMenu(void) { return host().menus.pluginsMenu(); }

XPLMMenuID XPLMCreateMenu(const char* inName, XPLMMenuID inParentMenu, int inParentItem, XPLMMenuHandler_f inHandler,
                          void* inMenuRef) {
    return host().menus.create(inName ? inName : "", menu(inParentMenu), inParentItem, inHandler, inMenuRef,
                               host().currentPlugin());
}

// The unnamed last argument is ignored. The host's append result is passed through as the item's
// index, the number XPLMRemoveMenuItem takes.
int XPLMAppendMenuItem(XPLMMenuID inMenu, const char* inItemName, void* inItemRef, int) {
    return host().menus.append(menu(inMenu), inItemName ? inItemName : "", inItemRef);
}

void XPLMRemoveMenuItem(XPLMMenuID inMenu, int inIndex) { host().menus.removeItem(menu(inMenu), inIndex); }

void XPLMDestroyMenu(XPLMMenuID inMenuID) { host().menus.destroy(menu(inMenuID)); }

XPLMCommandRef XPLMCreateCommand(const char* inName, const char* inDescription) {
    return host().commands.create(inName ? inName : "", inDescription ? inDescription : "");
}

XPLMCommandRef XPLMFindCommand(const char* inName) { return inName ? host().commands.find(inName) : nullptr; }

void XPLMRegisterCommandHandler(XPLMCommandRef inComand, XPLMCommandCallback_f inHandler, int inBefore,
                                void* inRefcon) {
    // The owner is recorded from the current plug-in; removal below passes 0 in its place and
    // repeats the other three values.
    host().commands.addHandler(command(inComand), {inHandler, inBefore, inRefcon, host().currentPlugin()});
}

void XPLMUnregisterCommandHandler(XPLMCommandRef inComand, XPLMCommandCallback_f inHandler, int inBefore,
                                  void* inRefcon) {
    host().commands.removeHandler(command(inComand), {inHandler, inBefore, inRefcon, 0});
}

void XPLMCommandBegin(XPLMCommandRef inCommand) { host().runCommandPhase(command(inCommand), xplm_CommandBegin); }

void XPLMCommandEnd(XPLMCommandRef inCommand) { host().runCommandPhase(command(inCommand), xplm_CommandEnd); }

// Sends begin and end back to back within one call, with no continue phase between them.
void XPLMCommandOnce(XPLMCommandRef inCommand) {
    host().runCommandPhase(command(inCommand), xplm_CommandBegin);
    host().runCommandPhase(command(inCommand), xplm_CommandEnd);
}

} // extern "C"
