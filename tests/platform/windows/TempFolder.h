#pragma once

#include "foundation/Utilities.h"

#include <windows.h>

#include <filesystem>
#include <string>
#include <system_error>

// A fresh folder under the user's temporary folder, whose name holds a blank, accents and CJK
// letters, removed with its content at the end.
class TempFolder {
public:
    TempFolder() {
        wchar_t temp[MAX_PATH + 1];
        DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        std::filesystem::path base(std::wstring(temp, length));
        std::string unique = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64());
        path = base / util::PathFromUtf8("Korvid plug-in é ü 日本語 " + unique);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;
};
