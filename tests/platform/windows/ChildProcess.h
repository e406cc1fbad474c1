#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

// This test program's own path, to run it again as a child.
std::filesystem::path ThisProgram();

// How a child ended: its exit code, or that it was killed at the time limit.
struct ChildExit {
    bool finished = false;
    DWORD code = 0;
};

// Runs the program with the arguments (each quoted: none may end in a backslash) and waits for it, at most `limit`; a
// child still running then is killed, so no case can hang the run.
ChildExit RunChild(const std::filesystem::path& program, const std::vector<std::wstring>& arguments,
                   std::chrono::milliseconds limit);

// The program's arguments after its name, from the UTF-16 command line.
std::vector<std::wstring> CommandLineArguments();
