// The Windows crash hook: an unhandled-exception filter writing a minidump.
#include "platform/windows/CrashHandler.h"

#include "foundation/CrashHandler.h"
#include "foundation/CrashState.h"
#include "foundation/Utilities.h"

#include <dbghelp.h>

#include <array>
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

LPTOP_LEVEL_EXCEPTION_FILTER s_prev_filter = nullptr;
bool s_registered = false;
MiniDumpWriteDumpFunction s_write_dump = nullptr;

// The dumps folder in UTF-16 with a closing separator, and room behind it for the file name:
// filled at registration, so the crash allocates nothing.
std::vector<wchar_t> s_dump_path;
std::size_t s_folder_length = 0;

// Never by bare name: the search would start in the simulator's folder.
HMODULE find_dbghelp() {
    if (HMODULE loaded = GetModuleHandleW(L"dbghelp.dll")) {
        return loaded;
    }
    std::array<wchar_t, MAX_PATH> system{};
    UINT length = GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size()));
    constexpr wchar_t kName[] = L"\\dbghelp.dll";
    if (length == 0 || length + std::size(kName) > system.size()) {
        return nullptr;
    }
    std::memcpy(system.data() + length, kName, sizeof(kName));
    return LoadLibraryW(system.data());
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
    s_prev_filter = SetUnhandledExceptionFilter(unhandled_exception_filter);
    s_registered = true;
}

void unregister_crash_handler() {
    if (!s_registered) {
        return;
    }
    SetUnhandledExceptionFilter(s_prev_filter);
    s_prev_filter = nullptr;
    s_registered = false;
}

LONG WINAPI unhandled_exception_filter(EXCEPTION_POINTERS* exception) {
    try {
        if (is_us_executing()) {
            if (claim_first_crash()) {
                write_minidump(exception);
                run_crash_callback();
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

void write_minidump(EXCEPTION_POINTERS* exception) {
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
    information.ThreadId = GetCurrentThreadId();
    information.ExceptionPointers = exception;
    information.ClientPointers = FALSE;
    writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal, &information, nullptr, nullptr);
    CloseHandle(file);
}

} // namespace crash_handler
