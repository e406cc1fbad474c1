/*
 * Fetches the clipboard's text by asking its current owner over a private X connection. The owner
 * is asked for UTF-8 first and for Latin-1 if it refuses; it stores the answer as a property on a
 * window made for this purpose, and that property is then read, checked and turned into valid
 * UTF-8. Both requests share one deadline, so an owner that stays silent cannot block the caller
 * beyond the time limit.
 */
#include "foundation/X11ClipboardReader.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <utf8.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

std::string latin1ToUtf8(const std::string& latin1) {
    std::string text;
    for (unsigned char c : latin1) {
        // Latin-1 byte values equal their Unicode code points: 0xE9 becomes U+00E9, written as C3
        // A9.
        utf8::append(static_cast<char32_t>(c), std::back_inserter(text));
    }
    return text;
}

// The size cap may end the text inside a character; drop that part rather than garble it.
void dropCutCharacter(std::string& text) {
    auto isContinuation = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    std::size_t lead = text.size();
    // Steps back over at most three continuation bytes, the most a character can have. For "a"
    // followed by E2 82, lead ends on E2, which promises three bytes; only two are there, so the
    // text is cut to "a".
    while (lead > 0 && text.size() - lead < 3 && isContinuation(text[lead - 1])) {
        --lead;
    }
    // Empty, or nothing but continuation bytes; replace_invalid deals with those later.
    if (lead == 0) {
        return;
    }
    --lead;
    auto first = static_cast<unsigned char>(text[lead]);
    std::size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    if (text.size() - lead < length) {
        text.resize(lead);
    }
}

// Rounds up, so 0.3 ms left still waits 1 ms and 0 means that the deadline has passed. The lower
// bound matters because poll waits forever on a negative time.
int millisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

X11ClipboardReader::X11ClipboardReader(std::chrono::milliseconds timeLimit, std::size_t maxBytes)
    : timeLimit(timeLimit), maxBytes(maxBytes), display(XOpenDisplay(nullptr)) {
    // Without an X server the window and atoms are not set up, and readText returns an empty text.
    if (display == nullptr) {
        return;
    }
    int screen = DefaultScreen(display);
    // Never shown; it only receives the answer.
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, BlackPixel(display, screen),
                                 BlackPixel(display, screen));
    clipboardAtom = XInternAtom(display, "CLIPBOARD", False);
    propertyAtom = XInternAtom(display, "DRT_DATA", False);
    utf8StringAtom = XInternAtom(display, "UTF8_STRING", False);
}

X11ClipboardReader::~X11ClipboardReader() {
    if (display != nullptr) {
        // Closing the connection also destroys the window.
        XCloseDisplay(display);
    }
}

std::string X11ClipboardReader::readText() {
    if (display == nullptr) {
        return {};
    }
    deadline = std::chrono::steady_clock::now() + timeLimit;
    auto answer = convert(utf8StringAtom);
    // Only a refusal leads to the second request. A timeout is an empty optional, which does not
    // equal None, so a silent owner is not asked again.
    if (answer == XId{None}) {
        answer = convert(XA_STRING);
    }
    if (!answer || *answer == None) {
        return {};
    }
    return takeProperty();
}

std::optional<X11ClipboardReader::XId> X11ClipboardReader::convert(XId target) {
    XConvertSelection(display, clipboardAtom, target, propertyAtom, window, CurrentTime);
    XSync(display, False);
    return waitForAnswer();
}

std::optional<X11ClipboardReader::XId> X11ClipboardReader::waitForAnswer() {
    while (true) {
        // Xlib may already have read events into its own queue, where poll on the connection would
        // not see them, so the queue is emptied before waiting.
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionNotify && event.xselection.selection == clipboardAtom &&
                event.xselection.requestor == window) {
                // None here means that the owner refused the requested format.
                return event.xselection.property;
            }
        }
        int waitMs = millisecondsUntil(deadline);
        if (waitMs == 0) {
            return std::nullopt;
        }
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // The result does not matter: the loop looks at the queue and the deadline again either
        // way.
        poll(&connection, 1, waitMs);
    }
}

std::string X11ClipboardReader::takeProperty() {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long bytesAfter = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units.
    long units = static_cast<long>(maxBytes / 4);
    int status = XGetWindowProperty(display, window, propertyAtom, 0, units, False, AnyPropertyType, &type, &format,
                                    &count, &bytesAfter, &data);
    std::string raw;
    // Anything else (an INCR answer's size field among them) is not text.
    bool isText = status == Success && format == 8 && (type == utf8StringAtom || type == XA_STRING);
    if (isText && data != nullptr) {
        const char* bytes = reinterpret_cast<const char*>(data);
        // Format 8 makes count a number of bytes. The text ends at the first NUL, if there is one.
        raw.assign(bytes, strnlen(bytes, count));
    }
    if (data != nullptr) {
        XFree(data);
    }
    XDeleteProperty(display, window, propertyAtom);
    // One byte is one character in Latin-1, so the cap cannot split any.
    if (type == XA_STRING) {
        return latin1ToUtf8(raw);
    }
    // Bytes left over mean that the cap cut the text short.
    if (bytesAfter > 0) {
        dropCutCharacter(raw);
    }
    // Owners may send anything under the name UTF8_STRING.
    return utf8::replace_invalid(raw);
}
