// Korvid's declarations of the simulator's plug-in interface: the types, constants and functions
// the plug-in calls. The host process (the simulator, or simhost) provides the definitions.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
// Windows exports nothing from a DLL unless told to, and the host looks up a plug-in's entry
// points by name, so each of them needs this mark.
#define KORVID_PLUGIN_EXPORT __declspec(dllexport)
#else
#define KORVID_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

// Opaque handles issued by the host. All four are plain void pointers, so the compiler accepts a
// window where a dataref is wanted; keep them apart by hand.
typedef void* XPLMWindowID;
typedef void* XPLMDataRef;
typedef void* XPLMCommandRef;
typedef void* XPLMMenuID;
// Plain ints rather than enum types, which fixes their size in the binary interface; nothing ties
// a value to the constants below at compile time.
typedef int XPLMPluginID;
typedef int XPLMDrawingPhase;
typedef int XPLMMouseStatus;
typedef int XPLMCursorStatus;
typedef int XPLMKeyFlags;
typedef int XPLMWindowLayer;
typedef int XPLMWindowPositioningMode;
typedef int XPLMCommandPhase;
typedef int XPLMHostApplicationID;
typedef int XPLMFontID;

enum {
    XPLM_NO_PLUGIN_ID = -1,
    XPLM_PLUGIN_XPLANE = 0,
};

enum {
    xplm_Phase_Modern3D = 31,
    xplm_Phase_Window = 50,
};

enum {
    xplm_MouseDown = 1,
    xplm_MouseDrag = 2,
    xplm_MouseUp = 3,
};

enum {
    xplm_CursorDefault = 0,
    xplm_CursorHidden = 1,
    xplm_CursorArrow = 2,
    xplm_CursorCustom = 3,
};

enum {
    // Single bits that arrive combined: shift, control and a key press give 1 + 4 + 8 = 13. Test
    // them with &, not ==.
    xplm_ShiftFlag = 1,
    xplm_OptionAltFlag = 2,
    xplm_ControlFlag = 4,
    xplm_DownFlag = 8,
    xplm_UpFlag = 16,
};

enum {
    xplm_WindowLayerFlightOverlay = 0,
    xplm_WindowLayerFloatingWindows = 1,
    xplm_WindowLayerModal = 2,
};

enum {
    xplm_WindowDecorationNone = 0,
    xplm_WindowDecorationRoundRectangle = 1,
};

enum {
    xplm_WindowPositionFree = 0,
    xplm_WindowCenterOnMonitor = 1,
    xplm_WindowFullScreenOnMonitor = 2,
    xplm_WindowFullScreenOnAllMonitors = 3,
    xplm_WindowPopOut = 4,
    xplm_WindowVR = 5,
};

enum {
    // A held command sends one begin, continues while it is held, and one end; CommandTable::run
    // notes a built-in action at begin alone.
    xplm_CommandBegin = 0,
    xplm_CommandContinue = 1,
    xplm_CommandEnd = 2,
};

enum {
    xplm_Host_Unknown = 0,
    xplm_Host_XPlane = 1,
};

enum {
    xplmFont_Basic = 0,
    xplmFont_Proportional = 18,
};

// Messages the simulator sends to every plug-in.
enum {
    XPLM_MSG_PLANE_LOADED = 102,
};

// The user's own aircraft in messages and aircraft queries.
enum {
    XPLM_USER_AIRCRAFT = 0,
};

typedef int (*XPLMDrawCallback_f)(XPLMDrawingPhase inPhase, int inIsBefore, void* inRefcon);
typedef void (*XPLMDrawWindow_f)(XPLMWindowID inWindowID, void* inRefcon);
// A nonzero losingFocus means the window is giving up the keyboard, so the key arguments are not a
// key press.
typedef void (*XPLMHandleKey_f)(XPLMWindowID inWindowID, char inKey, XPLMKeyFlags inFlags,
                                char inVirtualKey, void* inRefcon, int losingFocus);
// A nonzero result consumes the click; 0 lets it pass to what lies behind the window.
typedef int (*XPLMHandleMouseClick_f)(XPLMWindowID inWindowID, int x, int y,
                                      XPLMMouseStatus inMouse, void* inRefcon);
typedef XPLMCursorStatus (*XPLMHandleCursor_f)(XPLMWindowID inWindowID, int x, int y,
                                               void* inRefcon);
typedef int (*XPLMHandleMouseWheel_f)(XPLMWindowID inWindowID, int x, int y, int wheel,
                                      int clicks, void* inRefcon);
typedef void (*XPLMMenuHandler_f)(void* inMenuRef, void* inItemRef);
// Returning 0 ends the handling of the command, as in CommandTable::run; any other value passes it
// on.
typedef int (*XPLMCommandCallback_f)(XPLMCommandRef inCommand, XPLMCommandPhase inPhase,
                                     void* inRefcon);

// The window-creation record; its 88-byte layout is part of the binary interface.
typedef struct {
    // The caller stores sizeof(XPLMCreateWindow_t) here, so the host can tell which trailing
    // fields the record has.
    int structSize;
    int left;
    // Screen y grows upwards, so top is greater than bottom.
    int top;
    int right;
    int bottom;
    int visible;
    // The six ints before it take 24 bytes, so on a 64-bit build this pointer sits at offset 24
    // without padding.
    XPLMDrawWindow_f drawWindowFunc;
    XPLMHandleMouseClick_f handleMouseClickFunc;
    XPLMHandleKey_f handleKeyFunc;
    XPLMHandleCursor_f handleCursorFunc;
    XPLMHandleMouseWheel_f handleMouseWheelFunc;
    void* refcon;
    // Two ints side by side at offsets 72 and 76 keep the last pointer at 80, aligned to 8; one
    // more int here would add padding and break the 88 bytes.
    int decorateAsFloatingWindow;
    XPLMWindowLayer layer;
    XPLMHandleMouseClick_f handleRightClickFunc;
} XPLMCreateWindow_t;

// Identity, paths and host
void XPLMGetVersions(int* outXPlaneVersion, int* outXPLMVersion,
                     XPLMHostApplicationID* outHostID);
void XPLMEnableFeature(const char* inFeature, int inEnable);
XPLMPluginID XPLMGetMyID(void);
// No buffer sizes are passed here or in the path calls below, so the caller must supply arrays
// large enough for the text.
void XPLMGetPluginInfo(XPLMPluginID inPlugin, char* outName, char* outFilePath,
                       char* outSignature, char* outDescription);
void XPLMGetSystemPath(char* outSystemPath);
// Cuts the path in place, leaving the folder in inFullPath, and returns a pointer to the file name
// inside that same buffer, so the buffer must outlive the result.
char* XPLMExtractFileAndPath(char* inFullPath);
void XPLMGetNthAircraftModel(int inIndex, char* outFileName, char* outPath);
void XPLMDebugString(const char* inString);

// Datarefs
XPLMDataRef XPLMFindDataRef(const char* inDataRefName);
int XPLMGetDatai(XPLMDataRef inDataRef);
void XPLMSetDatai(XPLMDataRef inDataRef, int inValue);
float XPLMGetDataf(XPLMDataRef inDataRef);
void XPLMSetDataf(XPLMDataRef inDataRef, float inValue);
int XPLMGetDatavf(XPLMDataRef inDataRef, float* outValues, int inOffset, int inMax);
int XPLMGetDatavi(XPLMDataRef inDataRef, int* outValues, int inOffset, int inMax);

// Drawing
int XPLMRegisterDrawCallback(XPLMDrawCallback_f inCallback, XPLMDrawingPhase inPhase,
                             int inWantsBefore, void* inRefcon);
int XPLMUnregisterDrawCallback(XPLMDrawCallback_f inCallback, XPLMDrawingPhase inPhase,
                               int inWantsBefore, void* inRefcon);
// The simulator remembers the OpenGL state set through this call, so changing these states
// directly with OpenGL leaves its record out of step.
void XPLMSetGraphicsState(int inEnableFog, int inNumberTexUnits, int inEnableLighting,
                          int inEnableAlphaTesting, int inEnableAlphaBlending,
                          int inEnableDepthTesting, int inEnableDepthWriting);
void XPLMBindTexture2d(int inTextureNum, int inTextureUnit);
void XPLMGenerateTextureNumbers(int* outTextureIDs, int inCount);
void XPLMDrawString(float* inColorRGB, int inXOffset, int inYOffset, char* inChar,
                    int* inWordWrapWidth, XPLMFontID inFontID);

// Windows
XPLMWindowID XPLMCreateWindowEx(XPLMCreateWindow_t* inParams);
void XPLMDestroyWindow(XPLMWindowID inWindowID);
void XPLMGetScreenBoundsGlobal(int* outLeft, int* outTop, int* outRight, int* outBottom);
void XPLMSetWindowPositioningMode(XPLMWindowID inWindowID, XPLMWindowPositioningMode inMode,
                                  int inMonitorIndex);
void XPLMSetWindowGeometry(XPLMWindowID inWindowID, int inLeft, int inTop, int inRight,
                           int inBottom);
void XPLMGetWindowGeometry(XPLMWindowID inWindowID, int* outLeft, int* outTop, int* outRight,
                           int* outBottom);
void XPLMSetWindowIsVisible(XPLMWindowID inWindowID, int inIsVisible);
int XPLMGetWindowIsVisible(XPLMWindowID inWindowID);
void XPLMSetWindowTitle(XPLMWindowID inWindowID, const char* inWindowTitle);
void XPLMTakeKeyboardFocus(XPLMWindowID inWindowID);
int XPLMHasKeyboardFocus(XPLMWindowID inWindowID);

// Menus
XPLMMenuID XPLMFindPluginsMenu(void);
XPLMMenuID XPLMCreateMenu(const char* inName, XPLMMenuID inParentMenu, int inParentItem,
                          XPLMMenuHandler_f inHandler, void* inMenuRef);
int XPLMAppendMenuItem(XPLMMenuID inMenu, const char* inItemName, void* inItemRef,
                       int inDeprecatedAndIgnored);
void XPLMRemoveMenuItem(XPLMMenuID inMenu, int inIndex);
void XPLMDestroyMenu(XPLMMenuID inMenuID);

// Commands
XPLMCommandRef XPLMCreateCommand(const char* inName, const char* inDescription);
XPLMCommandRef XPLMFindCommand(const char* inName);
void XPLMRegisterCommandHandler(XPLMCommandRef inComand, XPLMCommandCallback_f inHandler,
                                int inBefore, void* inRefcon);
// CommandTable::removeHandler matches callback, inBefore and inRefcon together, so all three must
// repeat what was registered.
void XPLMUnregisterCommandHandler(XPLMCommandRef inComand, XPLMCommandCallback_f inHandler,
                                  int inBefore, void* inRefcon);
// Each begin needs a matching XPLMCommandEnd, or the command stays held.
void XPLMCommandBegin(XPLMCommandRef inCommand);
void XPLMCommandEnd(XPLMCommandRef inCommand);
void XPLMCommandOnce(XPLMCommandRef inCommand);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// Offset 80 plus an 8-byte pointer gives 88. The second test lets builds with 4-byte pointers
// through, where the record is smaller.
static_assert(sizeof(XPLMCreateWindow_t) == 88 || sizeof(void*) != 8,
              "the window-creation record must keep its 88-byte layout");
#endif
