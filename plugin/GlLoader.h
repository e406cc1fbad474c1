#pragma once

namespace korvid {

// Loads the GL entry points the plug-in uses from the process's GL library. False when there is
// no GL library, no glXGetProcAddressARB in it, no current context to load from, or the context
// lacks an entry point the plug-in calls beyond OpenGL 3.3 (each such one is logged).
bool LoadGlEntryPoints();

} // namespace korvid
