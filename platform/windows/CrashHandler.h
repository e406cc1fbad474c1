#pragma once

// The Windows crash hook behind foundation/CrashHandler.h.

#include <windows.h>

namespace crash_handler {

// The process's unhandled-exception filter while registered. A crash of the plug-in has the
// registration's reporter thread write one minidump and run the callback, once per process, waits
// for it and returns 0 (the system ends the process); any other goes to the filter installed
// before, or gets 0 when there was none.
LONG WINAPI unhandled_exception_filter(EXCEPTION_POINTERS* exception);

// Writes "<local time stamp>_dump.dmp" into the dumps folder, making the folder when it is gone,
// for the exception of the given thread. Allocates nothing: everything it needs was prepared at
// registration.
void write_minidump(EXCEPTION_POINTERS* exception, DWORD faultingThread);

} // namespace crash_handler
