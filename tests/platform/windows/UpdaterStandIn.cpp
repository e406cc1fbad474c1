// Stands in for the updater: records where it runs from, its folder and its command line into
// "record.txt" beside it, then waits (at most a minute) for "release" there before it ends,
// writing "finished.txt".
#include "fixtures/WaitUntil.h"
#include "foundation/Utilities.h"

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::filesystem::path ModulePath() {
    std::wstring path(32768, L'\0');
    path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
    return path;
}

std::filesystem::path CurrentFolder() {
    std::wstring folder(32768, L'\0');
    folder.resize(GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data()));
    return folder;
}

} // namespace

int main() {
    std::filesystem::path self = ModulePath();
    std::filesystem::path folder = self.parent_path();
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    {
        std::ofstream record(folder / "record.txt.part", std::ios::binary);
        record << util::Utf8FromPath(self) << "\n" << util::Utf8FromPath(CurrentFolder()) << "\n" << count << "\n";
        for (int at = 0; at < count; ++at) {
            record << util::Utf8FromPath(arguments[at]) << "\n";
        }
    }
    LocalFree(arguments);
    std::filesystem::rename(folder / "record.txt.part", folder / "record.txt");
    const bool released =
        korvid::test::waitUntil([&] { return std::filesystem::exists(folder / "release"); }, std::chrono::minutes(1));
    std::ofstream(folder / "finished.txt") << (released ? "released" : "not released");
    return 0;
}
