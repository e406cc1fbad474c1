// util::GetClipboard on Windows: the Unicode text format, which the system also supplies when
// only the ANSI one was put, as UTF-8.
#include "foundation/Utilities.h"

#include "platform/windows/Utf16Text.h"

#include <windows.h>

namespace util {

namespace {

// The X11 reader's cap, so a paste is bounded alike on both systems.
constexpr std::size_t kClipboardMaxBytes = 4'000'000;

// Closes only what it opened: a clipboard another thread holds open stays open.
class OpenedClipboard {
public:
    OpenedClipboard() : opened(OpenClipboard(nullptr) != FALSE) {}
    ~OpenedClipboard() {
        if (opened) {
            CloseClipboard();
        }
    }
    OpenedClipboard(const OpenedClipboard&) = delete;
    OpenedClipboard& operator=(const OpenedClipboard&) = delete;

    bool isOpen() const { return opened; }

private:
    bool opened;
};

class LockedGlobal {
public:
    explicit LockedGlobal(HANDLE handle) : handle(handle), data(GlobalLock(handle)) {}
    ~LockedGlobal() {
        if (data != nullptr) {
            GlobalUnlock(handle);
        }
    }
    LockedGlobal(const LockedGlobal&) = delete;
    LockedGlobal& operator=(const LockedGlobal&) = delete;

    // The block's text, never longer than the block.
    std::u16string_view text() const {
        if (data == nullptr) {
            return {};
        }
        return {static_cast<const char16_t*>(data), GlobalSize(handle) / sizeof(char16_t)};
    }

private:
    HANDLE handle;
    void* data;
};

} // namespace

std::string GetClipboard() {
    OpenedClipboard clipboard;
    if (!clipboard.isOpen()) {
        return {};
    }
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    if (data == nullptr) {
        return {};
    }
    LockedGlobal locked(data);
    try {
        return Utf8FromUtf16(locked.text(), kClipboardMaxBytes);
    } catch (...) {
        // Out of memory for the copy: nothing to paste.
        return {};
    }
}

} // namespace util
