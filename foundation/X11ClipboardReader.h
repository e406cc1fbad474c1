#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

struct _XDisplay;

// Reads the CLIPBOARD selection as UTF-8 text over a private X connection, through the property
// "DRT_DATA" of a hidden window. Asks for UTF8_STRING, then for STRING (Latin-1).
class X11ClipboardReader {
  public:
    // The owner's answer must arrive within `timeLimit`; at most `maxBytes` of the text are taken.
    X11ClipboardReader(std::chrono::milliseconds timeLimit, std::size_t maxBytes);
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // Empty without a display, owner, answer in time or text.
    std::string readText();

  private:
    // X ids, kept as their underlying type so that Xlib's macros stay out of this header.
    using XId = unsigned long;

    // The property the owner answered into (None when it refused); empty when no answer came.
    std::optional<XId> convert(XId target);
    std::optional<XId> waitForAnswer();
    std::string takeProperty();

    std::chrono::milliseconds timeLimit;
    std::size_t maxBytes;
    _XDisplay* display = nullptr;
    XId window = 0;
    XId clipboardAtom = 0;
    XId propertyAtom = 0;
    XId utf8StringAtom = 0;
    std::chrono::steady_clock::time_point deadline;
};
