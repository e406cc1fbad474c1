// The Windows crash hook: an unhandled-exception filter writing a minidump.
#include "platform/windows/CrashHandler.h"

#include "foundation/CrashHandler.h"
#include "foundation/CrashState.h"
#include "foundation/Utilities.h"

#include <dbghelp.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace crash_handler {

namespace {

using MiniDumpWriteDumpFunction = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                                PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

constexpr wchar_t kDumpSuffix[] = L"_dump.dmp";
constexpr std::size_t kTimeStampChars = 32;

// Generous, since wine's dump writer takes tens of seconds on a loaded machine; a bound all the
// same, so a report that deadlocks (the faulting thread held a lock it needs) cannot hang the
// simulator instead of letting it end.
constexpr DWORD kReportTimeLimitMs = 120000;

LPTOP_LEVEL_EXCEPTION_FILTER s_prev_filter = nullptr;
bool s_registered = false;
MiniDumpWriteDumpFunction s_write_dump = nullptr;

// The dumps folder in UTF-16 with a closing separator, and room behind it for the file name:
// filled at registration, so the crash allocates nothing.
std::vector<wchar_t> s_dump_path;
std::size_t s_folder_length = 0;

// From the system folder only, and its own imports from there too: a search by bare name or full
// path would start them in the simulator's folder.
HMODULE find_dbghelp() {
    if (HMODULE loaded = GetModuleHandleW(L"dbghelp.dll")) {
        return loaded;
    }
    return LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

// The crash report is made on a thread of its own, started at registration and woken by the
// filter: a faulting thread may have no stack left (a stack overflow), and the dump writer is
// meant to be called from another thread than the one it describes.
struct CrashReporter {
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    HANDLE wake = nullptr;     // set by the filter, or by unregistering to end the thread
    HANDLE reported = nullptr; // set when the dump and the callback are done
    DWORD faultingThread = 0;
    HANDLE faultingHandle = nullptr; // to wait for it to end
    EXCEPTION_POINTERS* exception = nullptr; // none: end without a report
};
CrashReporter s_reporter;

// Wine ends only the thread whose stack overflowed, and the process runs on with its other threads
// (a simulator's own never end), or ends with whichever is last. Once that thread is gone the
// process ends here with the crash's code, as Windows ends it.
void end_after_stack_overflow(DWORD code) {
    if (code == EXCEPTION_STACK_OVERFLOW && s_reporter.faultingHandle != nullptr &&
        WaitForSingleObject(s_reporter.faultingHandle, kReportTimeLimitMs) == WAIT_OBJECT_0) {
        TerminateProcess(GetCurrentProcess(), code);
    }
}

DWORD WINAPI report_crash(void*) {
    WaitForSingleObject(s_reporter.wake, INFINITE);
    DWORD code = 0;
    if (s_reporter.exception != nullptr) {
        write_minidump(s_reporter.exception, s_reporter.faultingThread);
        run_crash_callback();
        code = s_reporter.exception->ExceptionRecord->ExceptionCode;
    }
    SetEvent(s_reporter.reported);
    end_after_stack_overflow(code);
    return code;
}

void close_handle(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

void stop_reporter() {
    if (s_reporter.thread != nullptr) {
        s_reporter.exception = nullptr;
        SetEvent(s_reporter.wake);
        WaitForSingleObject(s_reporter.thread, INFINITE);
    }
    close_handle(s_reporter.thread);
    s_reporter.threadId = 0;
    close_handle(s_reporter.wake);
    close_handle(s_reporter.reported);
    close_handle(s_reporter.faultingHandle);
}

void start_reporter() {
    s_reporter.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    s_reporter.reported = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s_reporter.wake != nullptr && s_reporter.reported != nullptr) {
        s_reporter.thread = CreateThread(nullptr, 0, report_crash, nullptr, 0, &s_reporter.threadId);
    }
    if (s_reporter.thread == nullptr) {
        stop_reporter();
    }
}

// Without a reporter thread (it could not be started) the faulting thread makes the report itself.
void report(EXCEPTION_POINTERS* exception) {
    if (s_reporter.thread == nullptr) {
        write_minidump(exception, GetCurrentThreadId());
        run_crash_callback();
        return;
    }
    s_reporter.faultingThread = GetCurrentThreadId();
    // Opened while the thread is surely alive: it waits below.
    s_reporter.faultingHandle = OpenThread(SYNCHRONIZE, FALSE, s_reporter.faultingThread);
    s_reporter.exception = exception;
    SetEvent(s_reporter.wake);
    WaitForSingleObject(s_reporter.reported, kReportTimeLimitMs);
}

MiniDumpWriteDumpFunction find_dump_writer() {
    HMODULE dbghelp = find_dbghelp();
    if (dbghelp == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<MiniDumpWriteDumpFunction>(
        reinterpret_cast<void*>(GetProcAddress(dbghelp, "MiniDumpWriteDump")));
}

void prepare_dump_path() {
    std::wstring folder = dumps_dir.wstring();
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') {
        folder.push_back(L'\\');
    }
    s_folder_length = folder.size();
    s_dump_path.assign(folder.size() + kTimeStampChars + std::size(kDumpSuffix), L'\0');
    std::copy(folder.begin(), folder.end(), s_dump_path.begin());
    // The C library reads the time zone on first use.
    char stamp[kTimeStampChars];
    util::WriteLocalTimeStamp(std::time(nullptr), stamp);
}

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

// Creates the folder with its missing parents, in place in the prepared path.
bool make_dumps_folder() {
    wchar_t* path = s_dump_path.data();
    for (std::size_t at = 1; at < s_folder_length; ++at) {
        if (is_separator(path[at]) && !is_separator(path[at - 1])) {
            wchar_t separator = path[at];
            path[at] = L'\0';
            CreateDirectoryW(path, nullptr);
            path[at] = separator;
        }
    }
    path[s_folder_length] = L'\0';
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The file name behind the folder; false when the time cannot be had.
bool name_dump_file() {
    char stamp[kTimeStampChars];
    std::size_t length = util::WriteLocalTimeStamp(std::time(nullptr), stamp);
    if (length == 0) {
        return false;
    }
    wchar_t* name = s_dump_path.data() + s_folder_length;
    for (std::size_t at = 0; at < length; ++at) {
        name[at] = static_cast<wchar_t>(stamp[at]);
    }
    std::memcpy(name + length, kDumpSuffix, sizeof(kDumpSuffix));
    return true;
}

} // namespace

ThreadId current_thread_id() {
    return GetCurrentThreadId();
}

void register_crash_handler(const std::filesystem::path& dumpsDir, std::function<void()> onCrash) {
    // Else our own filter would be saved as the earlier one and call itself.
    if (s_registered) {
        unregister_crash_handler();
    }
    record_registration(dumpsDir, std::move(onCrash));
    s_write_dump = find_dump_writer();
    prepare_dump_path();
    start_reporter();
    s_prev_filter = SetUnhandledExceptionFilter(unhandled_exception_filter);
    s_registered = true;
}

void unregister_crash_handler() {
    if (!s_registered) {
        return;
    }
    SetUnhandledExceptionFilter(s_prev_filter);
    s_prev_filter = nullptr;
    stop_reporter();
    s_registered = false;
}

LONG WINAPI unhandled_exception_filter(EXCEPTION_POINTERS* exception) {
    try {
        // A fault while reporting belongs to the crash being reported: the process ends with it.
        if (s_reporter.thread != nullptr && GetCurrentThreadId() == s_reporter.threadId) {
            return EXCEPTION_CONTINUE_SEARCH;
        }
        if (is_us_executing()) {
            if (claim_first_crash()) {
                report(exception);
            }
            return EXCEPTION_CONTINUE_SEARCH;
        }
        if (s_prev_filter != nullptr) {
            return s_prev_filter(exception);
        }
    } catch (...) {
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

void write_minidump(EXCEPTION_POINTERS* exception, DWORD faultingThread) {
    MiniDumpWriteDumpFunction writeDump = s_write_dump != nullptr ? s_write_dump : find_dump_writer();
    if (writeDump == nullptr || s_dump_path.empty() || !make_dumps_folder() || !name_dump_file()) {
        return;
    }
    HANDLE file = CreateFileW(s_dump_path.data(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    MINIDUMP_EXCEPTION_INFORMATION information{};
    information.ThreadId = faultingThread;
    information.ExceptionPointers = exception;
    information.ClientPointers = FALSE;
    writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &information, nullptr, nullptr);
    CloseHandle(file);
}

} // namespace crash_handler
