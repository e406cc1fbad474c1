#pragma once

namespace korvid {

// Loads the GL entry points the plug-in uses from the process's GL library. False when there is
// no GL library, no glXGetProcAddressARB (wglGetProcAddress on Windows) in it, no current context
// to load from, or the context lacks an entry point the plug-in calls beyond OpenGL 3.3 (each
// such one is logged).
bool LoadGlEntryPoints();

// Whether the process has the system's GL library with its entry-point look-up: libGL, opened
// here if need be, on Linux; on Windows the opengl32.dll already loaded, never loaded here.
bool HasSystemGl();

} // namespace korvid
