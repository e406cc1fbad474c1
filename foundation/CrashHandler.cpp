/*
 * Decides whether a crash belongs to the plug-in and lets only the first such crash be claimed.
 * Registration records the main thread and the plug-in id, other threads enter themselves in a
 * locked set, and is_us_executing checks the calling thread against these.
 */
#include "foundation/CrashHandler.h"

#include "foundation/CrashState.h"

namespace crash_handler {

std::filesystem::path dumps_dir;
std::function<void()> on_crash;
ThreadId s_main_thread{};
XPLMPluginID s_my_plugin_id = XPLM_NO_PLUGIN_ID;
std::set<ThreadId> s_known_threads;
std::atomic<bool> s_thread_lock{false};

namespace {

std::atomic<bool> has_called_out{false};

void take_thread_lock() {
    while (s_thread_lock.exchange(true, std::memory_order_acquire)) {
    }
}

void release_thread_lock() {
    s_thread_lock.store(false, std::memory_order_release);
}

} // namespace

void record_registration(const std::filesystem::path& dumpsDir, std::function<void()> onCrash) {
    dumps_dir = dumpsDir;
    s_main_thread = current_thread_id();
    s_my_plugin_id = XPLMGetMyID();
    on_crash = std::move(onCrash);
}

bool claim_first_crash() {
    return !has_called_out.exchange(true);
}

void run_crash_callback() noexcept {
    try {
        if (on_crash) {
            on_crash();
        }
    } catch (...) {
    }
}

bool is_us_executing() {
    ThreadId self = current_thread_id();
    if (self == s_main_thread) {
        // The main thread also runs the simulator and other plug-ins, so the thread id alone
        // proves nothing there.
        return XPLMGetMyID() == s_my_plugin_id;
    }
    // Never wait here: the crash may have interrupted the lock's holder.
    if (s_thread_lock.exchange(true, std::memory_order_acquire)) {
        // A held lock therefore makes the crash count as not the plug-in's.
        return false;
    }
    bool known = s_known_threads.contains(self);
    release_thread_lock();
    return known;
}

void register_thread_for_crash_handler() {
    take_thread_lock();
    s_known_threads.insert(current_thread_id());
    release_thread_lock();
}

void unregister_thread_from_crash_handler() {
    take_thread_lock();
    // The set keeps no count: after two registrations on one thread, a single removal ends its
    // membership.
    s_known_threads.erase(current_thread_id());
    release_thread_lock();
}

} // namespace crash_handler
