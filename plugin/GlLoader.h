#pragma once

namespace korvid {

// Loads the GL entry points the plug-in uses from the process's GL library. False when there is
// no GL library, no glXGetProcAddressARB in it, or no current context to load from.
bool LoadGlEntryPoints();

} // namespace korvid
