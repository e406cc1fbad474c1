#pragma once

// The crash handler's state and its ownership test, shared by each platform's crash hook (POSIX
// signals in foundation/CrashHandlerPosix.cpp, the unhandled-exception filter in platform/windows).

#include "sdk/XPLM.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>

#ifndef _WIN32
#include <pthread.h>
#endif

namespace crash_handler {

#ifdef _WIN32
using ThreadId = std::uint32_t;
#else
using ThreadId = pthread_t;
#endif

// The calling thread's id; each platform's hook defines it, allocation-free.
ThreadId current_thread_id();

extern std::filesystem::path dumps_dir;
extern std::function<void()> on_crash;
extern ThreadId s_main_thread;
extern XPLMPluginID s_my_plugin_id;
extern std::set<ThreadId> s_known_threads;
extern std::atomic<bool> s_thread_lock;

// What every platform's registration starts with: the folder, the calling thread as the main
// thread, the plug-in's id and the callback (replacing any earlier one).
void record_registration(const std::filesystem::path& dumpsDir, std::function<void()> onCrash);

// True for the process's first crash of the plug-in only, so one process writes one report and
// runs the callback once, also when the report or the callback faults again.
bool claim_first_crash();

// Runs the callback when there is one; what it throws stays here, the crash is being handled.
void run_crash_callback() noexcept;

} // namespace crash_handler
