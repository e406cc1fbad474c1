// Stands in for the updater: records where it runs from, its folder and its command line into
// "record.txt" beside it, then waits (at most a minute) for "release" there before it ends,
// writing "finished.txt". The test reads each file as soon as it is there, so each goes in whole.
#include "fixtures/WaitUntil.h"
#include "fixtures/WholeFile.h"
#include "foundation/Utilities.h"

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <filesystem>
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
    std::string record =
        util::Utf8FromPath(self) + "\n" + util::Utf8FromPath(CurrentFolder()) + "\n" + std::to_string(count) + "\n";
    for (int at = 0; at < count; ++at) {
        record += util::Utf8FromPath(arguments[at]) + "\n";
    }
    LocalFree(arguments);
    if (!korvid::test::writeWholeFile(folder / "record.txt", record)) {
        return 1;
    }
    const bool released =
        korvid::test::waitUntil([&] { return std::filesystem::exists(folder / "release"); }, std::chrono::minutes(1));
    return korvid::test::writeWholeFile(folder / "finished.txt", released ? "released\n" : "not released\n") ? 0 : 1;
}
