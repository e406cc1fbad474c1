#include "platform/windows/UpdaterStart.h"

#include "platform/windows/Utf16Text.h"

#include <windows.h>

#include <memory>
#include <string_view>

namespace korvid {

namespace {

struct LocalFreeDeleter {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

// The system's text for an error code, without its closing line break.
std::string systemErrorText(DWORD code) {
    wchar_t* buffer = nullptr;
    DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::unique_ptr<wchar_t, LocalFreeDeleter> owned(buffer);
    if (length == 0 || buffer == nullptr) {
        return "error " + std::to_string(code);
    }
    std::u16string_view text(reinterpret_cast<const char16_t*>(buffer), length);
    while (!text.empty() && (text.back() == u'\r' || text.back() == u'\n' || text.back() == u' ')) {
        text.remove_suffix(1);
    }
    return util::Utf8FromUtf16(text);
}

} // namespace

std::optional<UpdaterStartFailure> startUpdaterProcess(const std::filesystem::path& program) {
    // The full path as the application: no search, and no split at its blanks.
    const std::wstring application = program.wstring();
    const std::wstring folder = program.parent_path().wstring();
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::wstring commandLine = L"\"" + application + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                        &startup, &process)) {
        DWORD code = GetLastError();
        return UpdaterStartFailure{code, systemErrorText(code)};
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return std::nullopt;
}

} // namespace korvid
