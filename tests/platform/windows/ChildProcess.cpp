/*
 * Runs a program as a child process under a time limit, and gives the running program its own path
 * and UTF-16 arguments.
 */
#include "ChildProcess.h"

#include <shellapi.h>

std::filesystem::path ThisProgram() {
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(length);
    return path;
}

ChildExit RunChild(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                   std::chrono::milliseconds limit) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\"";
    for (const std::wstring& argument : arguments) {
        commandLine += L" \"" + argument + L"\"";
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        // A child that could not start looks like one killed at the limit: finished is false.
        return {};
    }
    CloseHandle(process.hThread);
    ChildExit exit;
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0) {
        exit.finished = GetExitCodeProcess(process.hProcess, &exit.code) != FALSE;
    } else {
        TerminateProcess(process.hProcess, 1);
        // TerminateProcess returns before the process is gone; without this wait the child could
        // still hold files that the caller wants to delete.
        WaitForSingleObject(process.hProcess, INFINITE);
    }
    CloseHandle(process.hProcess);
    return exit;
}

std::vector<std::wstring> CommandLineArguments() {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::wstring> arguments;
    for (int at = 1; at < count; ++at) {
        arguments.emplace_back(words[at]);
    }
    LocalFree(words);
    return arguments;
}
