#include "plugin/GlLoader.h"

#include <windows.h>

namespace korvid {

// Only the GL library the simulator loaded counts: loading one ourselves would give entry points
// of no context the simulator draws with.
bool HasSystemGl() {
    HMODULE library = GetModuleHandleW(L"opengl32.dll");
    return library != nullptr && GetProcAddress(library, "wglGetProcAddress") != nullptr;
}

} // namespace korvid
