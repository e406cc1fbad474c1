// The Linux crash hook: POSIX signal handlers on an alternate stack writing a stack trace.
#include "foundation/CrashHandler.h"

#include "foundation/CrashState.h"
#include "foundation/Utilities.h"

#include <execinfo.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <span>
#include <string>

namespace crash_handler {

namespace {

struct sigaction s_prev_sigsegv {};
struct sigaction s_prev_sigabrt {};
struct sigaction s_prev_sigfpe {};
struct sigaction s_prev_sigint {};
struct sigaction s_prev_sigill {};
struct sigaction s_prev_sigterm {};

struct HandledSignal {
    int number;
    struct sigaction* previous;
};

constexpr std::array<HandledSignal, 6> kHandledSignals = {{
    {SIGSEGV, &s_prev_sigsegv},
    {SIGABRT, &s_prev_sigabrt},
    {SIGFPE, &s_prev_sigfpe},
    {SIGINT, &s_prev_sigint},
    {SIGILL, &s_prev_sigill},
    {SIGTERM, &s_prev_sigterm},
}};

constexpr int kMaxFrames = 64;
// The kernel here refuses less than its own minimum, and the crash callback logs on this stack.
constexpr std::size_t kMinAlternateStackBytes = 64 * 1024;
constexpr char kTraceSuffix[] = "_trace.txt";
constexpr std::size_t kTimeStampBytes = 32;

// Mapped with a guard page below it, so running off the end faults instead of corrupting memory.
struct AlternateStack {
    void* mapping = nullptr;
    std::size_t mappedBytes = 0;
    stack_t installed{};
    stack_t previous{};
};
AlternateStack alternate_stack;

bool s_registered = false;

// The dumps folder with a closing separator, ready before any crash: the handler may not allocate.
char s_trace_folder[PATH_MAX] = {};

void handle_posix_sig(int signal, siginfo_t* info, void* context);

const struct sigaction* previous_action(int signal) {
    for (const HandledSignal& handled : kHandledSignals) {
        if (handled.number == signal) {
            return handled.previous;
        }
    }
    return nullptr;
}

bool is_handler_function(const struct sigaction& action) {
    if (action.sa_flags & SA_SIGINFO) {
        return action.sa_sigaction != nullptr;
    }
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

bool is_ours(const struct sigaction& action) {
    return (action.sa_flags & SA_SIGINFO) && action.sa_sigaction == handle_posix_sig;
}

void call_previous_handler(const struct sigaction& previous, int signal, siginfo_t* info, void* context) {
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, context);
    } else {
        previous.sa_handler(signal);
    }
}

void set_default_action(int signal) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(signal, &fallback, nullptr);
}

// With SIGABRT back at its default, abort() cannot land in this handler again.
[[noreturn]] void abort_for_good() {
    set_default_action(SIGABRT);
    std::abort();
}

// SIGINT and SIGTERM come from outside: they are never the plug-in's crash.
void pass_request_on(int signal, siginfo_t* info, void* context) {
    const struct sigaction& previous = *previous_action(signal);
    if (is_handler_function(previous)) {
        call_previous_handler(previous, signal, info, context);
        return;
    }
    if (previous.sa_handler == SIG_IGN) {
        return;
    }
    set_default_action(signal);
    sigset_t pending;
    sigemptyset(&pending);
    sigaddset(&pending, signal);
    pthread_sigmask(SIG_UNBLOCK, &pending, nullptr);
    raise(signal);
}

void handle_posix_sig(int signal, siginfo_t* info, void* context) {
    if (signal == SIGINT || signal == SIGTERM) {
        pass_request_on(signal, info, context);
        return;
    }
    if (is_us_executing()) {
        if (claim_first_crash()) {
            handle_crash(nullptr);
        }
    } else {
        const struct sigaction& previous = *previous_action(signal);
        if (is_handler_function(previous)) {
            call_previous_handler(previous, signal, info, context);
        }
    }
    abort_for_good();
}

// Done at registration, so that writing the trace needs no allocation and no library loading.
void prepare_trace_folder() {
    // backtrace loads its unwinder on first use, and the time zone is read on first use.
    void* frame = nullptr;
    backtrace(&frame, 1);
    char stamp[kTimeStampBytes];
    util::WriteLocalTimeStamp(std::time(nullptr), stamp);

    std::error_code error;
    std::filesystem::create_directories(dumps_dir, error);
    std::string folder = (dumps_dir / "").string();
    std::size_t needed = folder.size() + kTimeStampBytes + sizeof(kTraceSuffix);
    if (needed > sizeof(s_trace_folder)) {
        s_trace_folder[0] = '\0';
        return;
    }
    std::memcpy(s_trace_folder, folder.c_str(), folder.size() + 1);
}

// The trace file's full name, in the caller's buffer; false when it cannot be made.
bool format_trace_path(std::span<char> path) {
    std::size_t folderLength = std::strlen(s_trace_folder);
    if (folderLength == 0) {
        return false;
    }
    std::memcpy(path.data(), s_trace_folder, folderLength);
    std::size_t stampLength =
        util::WriteLocalTimeStamp(std::time(nullptr), path.subspan(folderLength, kTimeStampBytes));
    if (stampLength == 0) {
        return false;
    }
    std::memcpy(path.data() + folderLength + stampLength, kTraceSuffix, sizeof(kTraceSuffix));
    return true;
}

void write_trace() {
    void* frames[kMaxFrames];
    int count = backtrace(frames, kMaxFrames);
    char path[PATH_MAX];
    if (!format_trace_path(path)) {
        return;
    }
    int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_SYNC | O_CLOEXEC, 0644);
    if (file < 0) {
        return;
    }
    backtrace_symbols_fd(frames, count, file);
    close(file);
}

std::size_t alternate_stack_bytes(std::size_t page) {
    long suggested = sysconf(_SC_SIGSTKSZ);
    std::size_t bytes = std::max(kMinAlternateStackBytes, suggested > 0 ? static_cast<std::size_t>(suggested) : 0);
    return (bytes + page - 1) / page * page;
}

void install_alternate_stack() {
    auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::size_t bytes = alternate_stack_bytes(page);
    void* mapping = mmap(nullptr, bytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED) {
        return;
    }
    mprotect(mapping, page, PROT_NONE);
    stack_t stack{};
    stack.ss_sp = static_cast<char*>(mapping) + page;
    stack.ss_size = bytes;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &alternate_stack.previous) != 0) {
        munmap(mapping, bytes + page);
        return;
    }
    alternate_stack = {mapping, bytes + page, stack, alternate_stack.previous};
}

void restore_alternate_stack() {
    if (alternate_stack.mapping == nullptr) {
        return;
    }
    stack_t current{};
    sigaltstack(nullptr, &current);
    // Someone installed a stack after ours and may give ours back later: leave both alone.
    if (current.ss_sp != alternate_stack.installed.ss_sp) {
        return;
    }
    stack_t previous = alternate_stack.previous;
    previous.ss_flags = (previous.ss_flags & SS_DISABLE) ? SS_DISABLE : 0;
    sigaltstack(&previous, nullptr);
    munmap(alternate_stack.mapping, alternate_stack.mappedBytes);
    alternate_stack = {};
}

} // namespace

void register_crash_handler(const std::filesystem::path& dumpsDir, std::function<void()> onCrash) {
    // Registering twice would save our own handler as the earlier action, which then calls itself.
    if (s_registered) {
        unregister_crash_handler();
    }
    record_registration(dumpsDir, std::move(onCrash));
    prepare_trace_folder();
    install_alternate_stack();

    struct sigaction action {};
    action.sa_sigaction = handle_posix_sig;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (const HandledSignal& handled : kHandledSignals) {
        sigaction(handled.number, &action, handled.previous);
    }
    s_registered = true;
}

void unregister_crash_handler() {
    if (!s_registered) {
        return;
    }
    for (const HandledSignal& handled : kHandledSignals) {
        struct sigaction current {};
        sigaction(handled.number, nullptr, &current);
        if (is_ours(current)) {
            sigaction(handled.number, handled.previous, nullptr);
        }
    }
    restore_alternate_stack();
    s_registered = false;
}

ThreadId current_thread_id() {
    return pthread_self();
}

void handle_crash(void* /*signal*/) {
    write_trace();
    run_crash_callback();
}

} // namespace crash_handler
