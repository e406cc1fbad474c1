#pragma once

#include <filesystem>
#include <functional>

namespace crash_handler {

// Catches SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGINT and SIGTERM. A fault while the plug-in is
// executing writes a stack trace into `dumpsDir`, runs `onCrash` and aborts; every other signal
// goes on to the action installed before. Call on the simulator's main thread.
void register_crash_handler(const std::filesystem::path& dumpsDir, std::function<void()> onCrash);

// Gives back the earlier actions and alternate signal stack, where ours are still installed.
// Call on the thread that registered.
void unregister_crash_handler();

// Whether the calling thread was executing the plug-in.
bool is_us_executing();

// Writes the trace, then runs the callback. The argument is not used.
void handle_crash(void* signal);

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
