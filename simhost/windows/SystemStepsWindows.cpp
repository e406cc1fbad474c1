#include "simhost/SystemSteps.h"

#include "simhost/Host.h"
#include "simhost/windows/WideText.h"

#include <cstdint>
#include <cstring>

namespace simhost {

namespace {

constexpr XPLMPluginID kFirstPlugin = 1;

// Through a pointer the compiler cannot know, so the write really faults (a known null store
// would become an illegal instruction).
void writeToNowhere() {
    static volatile std::uintptr_t nowhere = 0;
    *reinterpret_cast<volatile int*>(nowhere) = 1;
}

// Each frame holds a page the compiler cannot drop, and the call is not the last step, so the
// recursion really runs the stack out.
int recurseForever(int depth) {
    static volatile bool goDeeper = true;
    volatile char page[4096];
    page[0] = static_cast<char>(depth);
    const int below = goDeeper ? recurseForever(depth + 1) : 0;
    return below + page[0];
}

void overflowTheStack() {
    recurseForever(0);
}

DWORD WINAPI workForever(void*) {
    Sleep(INFINITE);
    return 0;
}

// A simulator has threads of its own that never end; a fault on the main thread leaves them
// running, so the process ends only when the fault's handling ends it.
void startWorkerThread() {
    if (HANDLE worker = CreateThread(nullptr, 0, workForever, nullptr, 0, nullptr)) {
        CloseHandle(worker);
    }
}

// The clipboard's owner: a message-only window that lives as long as the process.
HWND clipboardOwner() {
    static const HWND owner = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"simhost clipboard";
        RegisterClassW(&windowClass);
        return CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               windowClass.hInstance, nullptr);
    }();
    return owner;
}

// A movable block holding the text with its closing NUL, as CF_UNICODETEXT wants it.
HGLOBAL unicodeBlock(const std::wstring& text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (block == nullptr) {
        return nullptr;
    }
    void* data = GlobalLock(block);
    std::memcpy(data, text.c_str(), bytes);
    GlobalUnlock(block);
    return block;
}

} // namespace

std::string RaiseFault(Host& host, bool asPlugin, FaultKind kind) {
    void (*fault)() = kind == FaultKind::stackOverflow ? overflowTheStack : writeToNowhere;
    startWorkerThread();
    if (!asPlugin) {
        fault();
    } else if (host.plugin(kFirstPlugin) != nullptr) {
        host.asPlugin(kFirstPlugin, fault);
    } else {
        return "no plug-in to fault in";
    }
    return "the fault did not end the process";
}

std::string PutOnClipboard(const std::string& text) {
    const std::wstring wide = utf16FromUtf8(text);
    HWND owner = clipboardOwner();
    if (owner == nullptr || !OpenClipboard(owner)) {
        return "cannot open the clipboard (" + systemErrorText(GetLastError()) + ")";
    }
    HGLOBAL block = EmptyClipboard() ? unicodeBlock(wide) : nullptr;
    // Once set, the block is the system's; else it is still ours to free.
    bool placed = block != nullptr && SetClipboardData(CF_UNICODETEXT, block) != nullptr;
    DWORD error = GetLastError();
    if (!placed && block != nullptr) {
        GlobalFree(block);
    }
    CloseClipboard();
    return placed ? std::string() : "cannot put the text on the clipboard (" + systemErrorText(error) + ")";
}

} // namespace simhost
