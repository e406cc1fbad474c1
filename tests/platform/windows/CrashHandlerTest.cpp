// Each case runs in a child process of this program: it installs a recording filter, registers
// the crash handler with a callback writing a marker, and faults.
#include "foundation/CrashHandler.h"
#include "foundation/Utilities.h"

#include "ChildProcess.h"
#include "TempFolder.h"
#include "WindowsTestMain.h"
#include "XplmStub.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <dbghelp.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The handler is registered while kOurPlugin is current. Switching to kOtherPlugin before the
// fault makes the crash another plug-in's.
constexpr XPLMPluginID kOurPlugin = 7;
constexpr XPLMPluginID kOtherPlugin = 9;
// The first argument by which main tells a child from a test run. This one is followed by the
// case's name and folder, the next one by the path of the report.
constexpr wchar_t kChildFlag[] = L"--crash-child";
constexpr wchar_t kDbghelpChildFlag[] = L"--dbghelp-child";
// Wine's dump writer reads the debug information of every loaded system module first: tens of
// seconds when several children write at once.
constexpr std::chrono::seconds kChildTimeLimit{200};
// How many seconds of dump names DumpNameTaken occupies in advance, from the current second on.
// The fault has to come within them, or it meets no taken name.
constexpr int kPlaceholderSeconds = 4;

// The files a child and its test share, under the case's folder.
struct CaseFiles {
    // Has to stay the first member: the paths below are built from it, and members are initialised
    // in the order of their declaration.
    std::filesystem::path root;
    std::filesystem::path dumps = root / "dumps";
    std::filesystem::path marker = root / "marker.txt";
    std::filesystem::path faultingThread = root / "faulting-thread.txt";
    std::filesystem::path filter = root / "filter.txt";
    std::filesystem::path laterFilter = root / "later-filter.txt";
    std::filesystem::path regularFile = root / "file";
};

// Set by RunCrashChild before the case runs. It is global because the filters and the callback
// have fixed signatures with no room for a path.
CaseFiles g_files;

void AppendLine(const std::filesystem::path& file, const std::string& line) {
    // Opened for appending and created if absent, so each call adds one line and the parent learns
    // from the number of lines how often a filter or callback ran. The handle is closed at once
    // because the process may end right after.
    HANDLE handle = CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return;
    }
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(handle);
}

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

LONG WINAPI RecordingFilter(EXCEPTION_POINTERS* exception) {
    AppendLine(g_files.filter, std::to_string(exception->ExceptionRecord->ExceptionCode));
    // As the answer of the top-level filter, this ends the process with the exception's code as
    // its exit code, which is what the parent compares.
    return EXCEPTION_EXECUTE_HANDLER;
}

// Writes to a file of its own, so the parent can tell a filter installed after the handler from
// the one installed before it.
LONG WINAPI LaterFilter(EXCEPTION_POINTERS* exception) {
    AppendLine(g_files.laterFilter, std::to_string(exception->ExceptionRecord->ExceptionCode));
    return EXCEPTION_EXECUTE_HANDLER;
}

// The pointer is volatile, so the compiler cannot see the null and turn the store into a trap.
void Fault() {
    volatile int* volatile target = nullptr;
    *target = 1;
}

void WriteMarker() {
    AppendLine(g_files.marker, std::to_string(GetCurrentThreadId()));
}

// The marker comes first, so its line is there although the callback then faults itself. The
// parent still expects one dump and the exit code of an access violation.
void WriteMarkerThenFault() {
    WriteMarker();
    Fault();
}

// Leaves the callback by a C++ exception instead. The child must still end with the code of the
// first fault, not with that of the exception.
void WriteMarkerThenThrow() {
    WriteMarker();
    throw std::runtime_error("the callback failed");
}

void RegisterOurs() {
    crash_handler::register_crash_handler(g_files.dumps, WriteMarker);
}

DWORD WINAPI FaultingThread(void*) {
    Fault();
    return 0;
}

// Local time to the second, which forms the start of a dump's file name; "_dump.dmp" follows it.
std::string StampOf(std::time_t when) {
    char stamp[32];
    std::size_t length = util::WriteLocalTimeStamp(when, stamp);
    return std::string(stamp, length);
}

// What each child does before it faults.
void OursOnTheMainThread() {
    SetUnhandledExceptionFilter(RecordingFilter);
    RegisterOurs();
    // Has to be on disk before the fault, since nothing after it runs. The parent compares this id
    // with the thread named in the dump.
    AppendLine(g_files.faultingThread, std::to_string(GetCurrentThreadId()));
    Fault();
}

// Registered as our plug-in but faulting while another is current: no dump and no callback, and
// the earlier filter gets the exception once.
void AnotherPluginsCallback() {
    SetUnhandledExceptionFilter(RecordingFilter);
    RegisterOurs();
    xplm_stub::setCurrentPlugin(kOtherPlugin);
    Fault();
}

// Our plug-in is still current here, but the fault is on a thread other than the registering one,
// so the handler passes it to the earlier filter. The wait does not come back, as the fault ends
// the whole process.
void SecondThread() {
    SetUnhandledExceptionFilter(RecordingFilter);
    RegisterOurs();
    HANDLE thread = CreateThread(nullptr, 0, FaultingThread, nullptr, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
}

// With no filter from before the registration, the handler has nothing to pass the fault on to,
// and the system must end the process with the same exit code.
void NotOursWithoutEarlierFilter() {
    RegisterOurs();
    xplm_stub::setCurrentPlugin(kOtherPlugin);
    Fault();
}

void DumpsFolderDeleted() {
    std::filesystem::create_directories(g_files.dumps);
    RegisterOurs();
    // The folder exists at registration and is gone at the fault, so the one dump expected shows
    // that it is created again during the crash.
    std::filesystem::remove_all(g_files.dumps);
    Fault();
}

void DumpNameTaken() {
    RegisterOurs();
    std::filesystem::create_directories(g_files.dumps);
    std::time_t now = std::time(nullptr);
    // Takes the names of this second and the next three. If the loop starts at second 10 and the
    // fault comes at 11, the file for 11 is in the way: it must become the dump, while those for
    // 10, 12 and 13 keep their text.
    for (int second = 0; second < kPlaceholderSeconds; ++second) {
        std::ofstream(g_files.dumps / (StampOf(now + second) + "_dump.dmp")) << "stale";
    }
    Fault();
}

// No folder can be made below a regular file, so no dump appears, yet the callback must still run.
void DumpsFolderUnderARegularFile() {
    std::ofstream(g_files.regularFile) << "not a folder";
    crash_handler::register_crash_handler(g_files.regularFile / "dumps", WriteMarker);
    Fault();
}

void CallbackFaults() {
    SetUnhandledExceptionFilter(RecordingFilter);
    crash_handler::register_crash_handler(g_files.dumps, WriteMarkerThenFault);
    Fault();
}

void CallbackThrows() {
    SetUnhandledExceptionFilter(RecordingFilter);
    crash_handler::register_crash_handler(g_files.dumps, WriteMarkerThenThrow);
    Fault();
}

void FilterOverOursThenUnregister() {
    SetUnhandledExceptionFilter(RecordingFilter);
    RegisterOurs();
    SetUnhandledExceptionFilter(LaterFilter);
    // LaterFilter is on top at this point. The fault is expected in RecordingFilter, so
    // unregistering puts back the filter from before the registration even over a later one.
    crash_handler::unregister_crash_handler();
    Fault();
}

void RegisteredTwiceNotOurs() {
    SetUnhandledExceptionFilter(RecordingFilter);
    RegisterOurs();
    // Had the second registration saved our own handler as the earlier filter, passing the fault
    // on would lead back to the handler and not to RecordingFilter.
    RegisterOurs();
    xplm_stub::setCurrentPlugin(kOtherPlugin);
    Fault();
}

void UnregisterNeverRegistered() {
    SetUnhandledExceptionFilter(RecordingFilter);
    // With nothing registered there is no saved filter to restore, and the current one must stay.
    crash_handler::unregister_crash_handler();
    Fault();
}

void UnregisterTwice() {
    SetUnhandledExceptionFilter(RecordingFilter);
    RegisterOurs();
    crash_handler::unregister_crash_handler();
    SetUnhandledExceptionFilter(LaterFilter);
    // The first call already restored RecordingFilter. A second restore would push out
    // LaterFilter, which is expected to get the fault.
    crash_handler::unregister_crash_handler();
    Fault();
}

enum class Check { nothingMore, dumpContent, placeholdersKept };

// One row per child: the function it runs, then how many dumps and how many lines in each file the
// parent expects. The name also travels on the command line to pick the function and becomes the
// test's name, so it must be unique and made of ASCII letters, digits or underscores.
struct CrashCase {
    const char* name;
    void (*child)();
    int dumps;
    int markerLines;
    int filterLines;
    int laterFilterLines;
    Check check = Check::nothingMore;
};

void PrintTo(const CrashCase& crashCase, std::ostream* out) {
    *out << crashCase.name;
}

const CrashCase kCrashCases[] = {
    {"OursOnTheMainThread", OursOnTheMainThread, 1, 1, 0, 0, Check::dumpContent},
    {"AnotherPluginsCallback", AnotherPluginsCallback, 0, 0, 1, 0},
    {"SecondThread", SecondThread, 0, 0, 1, 0},
    {"NotOursWithoutEarlierFilter", NotOursWithoutEarlierFilter, 0, 0, 0, 0},
    {"DumpsFolderDeleted", DumpsFolderDeleted, 1, 1, 0, 0},
    {"DumpNameTaken", DumpNameTaken, 1, 1, 0, 0, Check::placeholdersKept},
    {"DumpsFolderUnderARegularFile", DumpsFolderUnderARegularFile, 0, 1, 0, 0},
    {"CallbackFaults", CallbackFaults, 1, 1, 0, 0},
    {"CallbackThrows", CallbackThrows, 1, 1, 0, 0},
    {"FilterOverOursThenUnregister", FilterOverOursThenUnregister, 0, 0, 1, 0},
    {"RegisteredTwiceNotOurs", RegisteredTwiceNotOurs, 0, 0, 1, 0},
    {"UnregisterNeverRegistered", UnregisterNeverRegistered, 0, 0, 1, 0},
    {"UnregisterTwice", UnregisterTwice, 0, 0, 0, 1},
};

int RunCrashChild(const std::wstring& name, const std::filesystem::path& root) {
    g_files = CaseFiles{root};
    // The C runtime's own filter; each case sets what it needs.
    SetUnhandledExceptionFilter(nullptr);
    // Comes before the case, because the registration happens inside it and needs our id to be
    // current.
    xplm_stub::setCurrentPlugin(kOurPlugin);
    for (const CrashCase& crashCase : kCrashCases) {
        if (name == std::wstring(crashCase.name, crashCase.name + std::strlen(crashCase.name))) {
            crashCase.child();
            return 3; // the fault did not end the child
        }
    }
    // Neither 2, for an unknown name, nor 3 equals the access violation code, so both fail the
    // parent's check of the exit code.
    return 2;
}

// Registers the handler, as the plug-in does at its start, and writes where its dbghelp came from.
int RunDbghelpChild(const std::filesystem::path& report) {
    crash_handler::register_crash_handler(report.parent_path() / "dumps", [] {});
    std::wstring path(MAX_PATH, L'\0');
    // Finds the library only if it is already loaded, so this asks between registering and
    // unregistering. Otherwise path stays all NULs, c_str() ends at once and the report is empty.
    if (HMODULE dbghelp = GetModuleHandleW(L"dbghelp.dll")) {
        path.resize(GetModuleFileNameW(dbghelp, path.data(), MAX_PATH));
    }
    crash_handler::unregister_crash_handler();
    std::ofstream(report, std::ios::binary) << util::Utf8FromPath(path.c_str());
    return 0;
}

std::vector<std::filesystem::path> FindDumps(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        // Goes by content, not by name: a minidump begins with MDMP. The "stale" placeholders are
        // thus not counted despite their names, and a dump in a wrong folder is still found.
        if (entry.is_regular_file() && ReadAll(entry.path()).starts_with("MDMP")) {
            dumps.push_back(entry.path());
        }
    }
    return dumps;
}

struct DumpedException {
    bool found = false;
    DWORD threadId = 0;
    DWORD code = 0;
};

// Reads the header, then walks the stream directory to the first exception stream. Positions in a
// minidump are offsets from the start of the file. Each structure is copied out with memcpy, as
// the bytes need not be aligned for it, and a dump that is too short gives found = false.
DumpedException ReadExceptionStream(const std::string& dump) {
    DumpedException result;
    MINIDUMP_HEADER header{};
    if (dump.size() < sizeof(header)) {
        return result;
    }
    std::memcpy(&header, dump.data(), sizeof(header));
    for (ULONG32 at = 0; at < header.NumberOfStreams; ++at) {
        MINIDUMP_DIRECTORY directory{};
        // Entries are 12 bytes each: with the directory at offset 32, entry 2 begins at 32 + 2 *
        // 12 = 56.
        std::size_t offset = header.StreamDirectoryRva + at * sizeof(directory);
        if (offset + sizeof(directory) > dump.size()) {
            return result;
        }
        std::memcpy(&directory, dump.data() + offset, sizeof(directory));
        MINIDUMP_EXCEPTION_STREAM stream{};
        if (directory.StreamType != ExceptionStream || directory.Location.Rva + sizeof(stream) > dump.size()) {
            continue;
        }
        std::memcpy(&stream, dump.data() + directory.Location.Rva, sizeof(stream));
        return {true, stream.ThreadId, stream.ExceptionRecord.ExceptionCode};
    }
    return result;
}

class CrashHandlerTest : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashHandlerTest, ChildEndsWithWhatTheTableSays) {
    const CrashCase& crashCase = GetParam();
    TempFolder folder;
    CaseFiles files{folder.path};
    std::time_t before = std::time(nullptr);
    ChildExit exit = RunChild(
        ThisProgram(),
        {kChildFlag, std::wstring(crashCase.name, crashCase.name + std::strlen(crashCase.name)), folder.path.wstring()},
        kChildTimeLimit);
    std::time_t after = std::time(nullptr);

    ASSERT_TRUE(exit.finished) << "the child hung";
    // Every case ends by the fault: the recording filters and the system both end it with its code.
    EXPECT_EQ(exit.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));

    std::vector<std::filesystem::path> dumps = FindDumps(folder.path);
    std::vector<std::string> marker = ReadLines(files.marker);
    EXPECT_EQ(dumps.size(), static_cast<std::size_t>(crashCase.dumps));
    EXPECT_EQ(marker.size(), static_cast<std::size_t>(crashCase.markerLines));
    std::vector<std::string> filtered = ReadLines(files.filter);
    EXPECT_EQ(filtered.size(), static_cast<std::size_t>(crashCase.filterLines));
    for (const std::string& code : filtered) {
        EXPECT_EQ(code, std::to_string(EXCEPTION_ACCESS_VIOLATION));
    }
    EXPECT_EQ(ReadLines(files.laterFilter).size(), static_cast<std::size_t>(crashCase.laterFilterLines));
    for (const std::filesystem::path& dump : dumps) {
        EXPECT_EQ(dump.parent_path(), files.dumps);
    }

    // The sizes are asked again because the EXPECT checks above do not stop the test, and dumps[0]
    // needs an element.
    if (crashCase.check == Check::dumpContent && dumps.size() == 1 && marker.size() == 1) {
        std::set<std::string> names;
        // The exact second of the crash is unknown, so each second of the child's run is accepted:
        // a run from 10 to 12 allows three names.
        for (std::time_t when = before; when <= after; ++when) {
            names.insert(StampOf(when) + "_dump.dmp");
        }
        EXPECT_TRUE(names.contains(util::Utf8FromPath(dumps[0].filename()))) << dumps[0].filename();
        DumpedException exception = ReadExceptionStream(ReadAll(dumps[0]));
        ASSERT_TRUE(exception.found);
        EXPECT_EQ(exception.code, static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION));
        // The dump describes the faulting thread, though another thread wrote it.
        EXPECT_EQ(std::vector<std::string>{std::to_string(exception.threadId)}, ReadLines(files.faultingThread));
    }
    if (crashCase.check == Check::placeholdersKept) {
        int stale = 0;
        for (const auto& entry : std::filesystem::directory_iterator(files.dumps)) {
            stale += ReadAll(entry.path()) == "stale";
        }
        // One placeholder has given way to the dump, so 3 of the 4 keep their text.
        EXPECT_EQ(stale, kPlaceholderSeconds - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashHandlerTest, testing::ValuesIn(kCrashCases),
                         [](const testing::TestParamInfo<CrashCase>& info) { return std::string(info.param.name); });

// A dbghelp.dll beside the program, in the simulator's folder where anyone may have dropped one,
// is not the one the handler loads.
TEST(CrashHandlerLibraryTest, DbghelpComesFromTheSystemFolder) {
    TempFolder folder;
    const std::filesystem::path program = folder.path / ThisProgram().filename();
    std::filesystem::copy_file(ThisProgram(), program);
    // The default DLL search looks in the program's own folder before the system's, so a load by
    // bare name from the copied program would pick this file.
    std::filesystem::copy_file(util::PathFromUtf8(KORVID_PLANTED_DLL), folder.path / "dbghelp.dll");
    const std::filesystem::path report = folder.path / "dbghelp.txt";

    ChildExit exit = RunChild(program, {kDbghelpChildFlag, report.wstring()}, kChildTimeLimit);
    ASSERT_TRUE(exit.finished) << "the child hung";
    EXPECT_EQ(exit.code, 0u);
    const std::string loaded = ReadAll(report);
    wchar_t system[MAX_PATH];
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    // Ignores case, since the same folder may be spelled System32 or system32. The length from
    // GetSystemDirectoryW leaves out the closing NUL.
    EXPECT_EQ(CompareStringOrdinal(util::PathFromUtf8(loaded).parent_path().c_str(), -1, system,
                                   static_cast<int>(length), TRUE),
              CSTR_EQUAL)
        << "dbghelp came from " << loaded;
}

} // namespace

int main(int argc, char** argv) {
    // Children branch off before the test framework runs; otherwise each would run the tests and
    // start children of its own. The arguments come from the wide command line, so a folder with
    // letters outside the ANSI code page arrives intact.
    std::vector<std::wstring> arguments = CommandLineArguments();
    if (arguments.size() == 3 && arguments[0] == kChildFlag) {
        return RunCrashChild(arguments[1], arguments[2]);
    }
    if (arguments.size() == 2 && arguments[0] == kDbghelpChildFlag) {
        return RunDbghelpChild(arguments[1]);
    }
    return RunWindowsTests(argc, argv);
}
