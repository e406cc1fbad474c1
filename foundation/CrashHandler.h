#pragma once

#include <filesystem>
#include <functional>

namespace crash_handler {

// Linux catches SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGINT and SIGTERM: a fault while the plug-in is
// executing writes a stack trace into `dumpsDir`, runs `onCrash` and aborts; every other signal
// goes on to the action installed before. Windows installs an unhandled-exception filter: a crash
// of the plug-in writes a minidump into `dumpsDir` and runs `onCrash`; other crashes go on to the
// filter installed before. Registering again unregisters first. Call on the simulator's main thread.
void register_crash_handler(const std::filesystem::path& dumpsDir, std::function<void()> onCrash);

// Gives back what registration replaced; does nothing when nothing is registered. Linux restores
// only the signal actions and alternate stack that are still ours; Windows reinstalls the saved
// filter, also over one installed later, which may point into this unloading plug-in.
// Call on the thread that registered.
void unregister_crash_handler();

// Whether the calling thread was executing the plug-in.
bool is_us_executing();

#ifndef _WIN32
// Writes the trace, then runs the callback. The argument is not used.
void handle_crash(void* signal);
#endif

void register_thread_for_crash_handler();
void unregister_thread_from_crash_handler();

// Counts the current thread's crashes as the plug-in's for as long as it lives.
class StThreadCrashCookie {
public:
    StThreadCrashCookie() { register_thread_for_crash_handler(); }
    ~StThreadCrashCookie() { unregister_thread_from_crash_handler(); }
    StThreadCrashCookie(const StThreadCrashCookie&) = delete;
    StThreadCrashCookie& operator=(const StThreadCrashCookie&) = delete;
};

} // namespace crash_handler
