#include "TemporaryTree.h"

#include "platform/windows/ChildProcess.h"
#include "updater/program/program_start.h"

#include <gmock/gmock.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kWindowDeadline{60};

// The shipped program started as the plug-in starts it, in its own folder, with its output in a
// file; killed at the end if it still runs.
class StartedUpdater {
public:
    StartedUpdater(const std::filesystem::path& program, const std::filesystem::path& console) {
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        HANDLE output = CreateFileW(console.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = output;
        startup.hStdError = output;
        std::wstring commandLine = L"\"" + program.wstring() + L"\"";
        const std::wstring folder = program.parent_path().wstring();
        if (CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, folder.c_str(),
                           &startup, &process) != FALSE) {
            CloseHandle(process.hThread);
        }
        CloseHandle(output);
    }
    ~StartedUpdater() {
        if (process.hProcess != nullptr) {
            TerminateProcess(process.hProcess, 1);
            WaitForSingleObject(process.hProcess, INFINITE);
            CloseHandle(process.hProcess);
        }
    }
    StartedUpdater(const StartedUpdater&) = delete;
    StartedUpdater& operator=(const StartedUpdater&) = delete;

    bool started() const { return process.hProcess != nullptr; }
    bool running() const { return WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }

    // Its message box: a dialog of this process with the updater's caption.
    HWND messageBox() const {
        struct Search {
            DWORD processId;
            HWND found;
        } search{process.dwProcessId, nullptr};
        EnumWindows(
            [](HWND window, LPARAM argument) -> BOOL {
                auto& search = *reinterpret_cast<Search*>(argument);
                DWORD owner = 0;
                GetWindowThreadProcessId(window, &owner);
                wchar_t className[16] = {};
                wchar_t caption[32] = {};
                GetClassNameW(window, className, 16);
                GetWindowTextW(window, caption, 32);
                if (owner == search.processId && std::wstring_view(className) == L"#32770" &&
                    std::wstring_view(caption) == L"Korvid Updater") {
                    search.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }

    HWND waitForMessageBox() const {
        const auto deadline = Clock::now() + kWindowDeadline;
        HWND found = messageBox();
        while (found == nullptr && running() && Clock::now() < deadline) {
            Sleep(50);
            found = messageBox();
        }
        return found;
    }

    // The exit code, or STILL_ACTIVE when the program has not ended by the deadline.
    DWORD waitForExit() const {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(kWindowDeadline / std::chrono::milliseconds(1))) ==
            WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
        }
        return code;
    }

private:
    PROCESS_INFORMATION process{};
};

std::wstring dialogText(HWND dialog) {
    // A message box's text is its static control of id 0xFFFF.
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, 0xFFFF, text, 512);
    return text;
}

// The wrapper gives this test an X server without GLX, so the updater's window cannot open: the
// user must see why in a message box, since the simulator has quit and no console is watching.
TEST(UpdaterWindowsStartTest, AWindowThatCannotOpenIsExplainedInAMessageBox) {
    PluginTree tree;
    const auto program = tree.workingDirectory() / "korvid_updater.exe";
    std::filesystem::copy_file(pathFromUtf8(KORVID_UPDATER_FOLDER "/korvid_updater.exe"), program);
    const auto console = tree.rootPath() / "console.txt";
    StartedUpdater updater(program, console);
    ASSERT_TRUE(updater.started());

    HWND messageBox = updater.waitForMessageBox();
    ASSERT_NE(messageBox, nullptr) << "no message box; the program said: " << readFile(console);
    const std::string message = "The updater cannot start: Cannot open a window with OpenGL";
    EXPECT_EQ(dialogText(messageBox), pathFromUtf8(message).wstring());
    EXPECT_TRUE(updater.running()) << "the program ended before its message box was answered";
    PostMessageW(messageBox, WM_COMMAND, IDOK, 0);

    EXPECT_EQ(updater.waitForExit(), 1u);
    const std::string output = readFile(console);
    EXPECT_THAT(output, HasSubstr("SEVERE ")) << output;
    EXPECT_THAT(output, HasSubstr("[caller info not available] " + message)) << output;
}

// A DLL asked for by bare name, planted where a search by default finds it.
struct PlantedDll {
    const char* place;
    const wchar_t* name;
    bool loadsOnceRestricted;
};

constexpr PlantedDll kPlantedDlls[] = {
    {"a folder on PATH", L"korvid_planted_on_path.dll", false},
    {"the working directory", L"korvid_planted_in_working_directory.dll", false},
    {"the program's own folder", L"korvid_planted_beside_program.dll", true},
};

bool loads(const wchar_t* name) {
    HMODULE module = LoadLibraryW(name);
    if (module == nullptr) {
        return false;
    }
    FreeLibrary(module);
    return true;
}

// GLFW and the GL driver load DLLs by bare name: once the updater restricted its search, neither
// PATH nor the working directory (a folder the user may have downloaded anything into) is looked in.
TEST(UpdaterWindowsStartTest, RestrictedSearchTakesDllsFromTheProgramsFolderOnly) {
    TemporaryFolder folders;
    const auto onPath = folders.path() / "on path";
    const auto working = folders.path() / "working directory";
    const auto own = ThisProgram().parent_path();
    std::filesystem::create_directories(onPath);
    std::filesystem::create_directories(working);
    const std::filesystem::path source = pathFromUtf8(KORVID_PLANTED_DLL);
    std::filesystem::copy_file(source, onPath / kPlantedDlls[0].name);
    std::filesystem::copy_file(source, working / kPlantedDlls[1].name);
    std::filesystem::copy_file(source, own / kPlantedDlls[2].name, std::filesystem::copy_options::overwrite_existing);
    struct Removal {
        std::filesystem::path file;
        ~Removal() { std::filesystem::remove(file); }
    } beside{own / kPlantedDlls[2].name};
    const std::wstring path = onPath.wstring() + L";" + _wgetenv(L"PATH");
    SetEnvironmentVariableW(L"PATH", path.c_str());
    SetCurrentDirectoryW(working.c_str());

    for (const PlantedDll& planted : kPlantedDlls) {
        EXPECT_TRUE(loads(planted.name)) << "a default search does not look in " << planted.place;
    }
    restrictLibrarySearch();
    for (const PlantedDll& planted : kPlantedDlls) {
        EXPECT_EQ(loads(planted.name), planted.loadsOnceRestricted) << "from " << planted.place;
    }
    SetCurrentDirectoryW(own.c_str());
}

} // namespace
} // namespace updater::test
