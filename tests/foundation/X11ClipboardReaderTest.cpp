/*
 * Reads the clipboard through X11ClipboardReader while a second X client in the same process plays
 * the program that owns it. SelectionOwner claims CLIPBOARD on its own connection and answers
 * conversion requests on a thread, so the blocking read on the test's thread can be served. Each
 * case fills the owner's table with types and bytes and compares the text the reader makes of
 * them. ClipboardTest sees to a display before the first case and holds it for the whole suite.
 */
#include "foundation/X11ClipboardReader.h"
#include "fixtures/Clipboard.h"
#include "foundation/Utilities.h"

#include "simhost/XvfbServer.h"

// gtest goes first: Xlib defines macros (None, Bool) that clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <utf8.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A busy X server may refuse a new connection for a moment: tries again until the deadline.
Display* openDisplayWithin(std::chrono::milliseconds deadline = 20s) {
    // The first attempt comes before any look at the clock, so even a zero deadline tries once.
    // The result is null when time runs out, and callers check for that.
    const auto end = std::chrono::steady_clock::now() + deadline;
    Display* display = XOpenDisplay(nullptr);
    while (display == nullptr && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(50ms);
        display = XOpenDisplay(nullptr);
    }
    return display;
}

// What the owner puts into the requestor's property for one target.
struct Offer {
    std::string type;
    int format = 8;
    std::string data;
};

// A CLIPBOARD owner on its own connection, answering conversion requests from a table of
// targets; a target not in the table is refused. `silent` owners never answer.
class SelectionOwner {
  public:
    explicit SelectionOwner(std::map<std::string, Offer> offers, bool silent = false)
        : offers(std::move(offers)), silent(silent), display(openDisplayWithin()) {
        if (display == nullptr) {
            throw std::runtime_error("no X display");
        }
        // The window is never mapped; it only gives the selection an owner that requests can be
        // sent to.
        window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        clipboard = XInternAtom(display, "CLIPBOARD", False);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        XSync(display, False);
        // Asks the server who owns the selection, as XSetSelectionOwner itself reports no failure.
        // Past this point a reader can already send requests, which wait in the connection until
        // the thread starts.
        if (XGetSelectionOwner(display, clipboard) != window) {
            throw std::runtime_error("cannot own the clipboard");
        }
        // Started last, when all the fields it uses are set. From here until the join only this
        // thread touches the display, so the connection needs no Xlib locking.
        server = std::thread([this] { serve(); });
    }
    ~SelectionOwner() {
        // The order matters: the flag ends the loop, the join waits for a running answer, and only
        // then may the connection be closed. The wait in serve() delays this by about 20 ms at
        // most.
        stopping = true;
        server.join();
        XCloseDisplay(display);
    }

  private:
    void serve() {
        while (!stopping) {
            // Empties Xlib's own queue before waiting, because events already read from the socket
            // would not wake poll.
            while (XPending(display) > 0) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == SelectionRequest && !silent) {
                    answer(event.xselectionrequest);
                }
            }
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            // The time limit lets the loop look at the stop flag even when no event arrives.
            poll(&connection, 1, 20);
        }
    }

    void answer(const XSelectionRequestEvent& request) {
        XSelectionEvent notify{};
        notify.type = SelectionNotify;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.time = request.time;
        // None tells the requestor that the conversion was refused; it stays so unless the target
        // is found in the table.
        notify.property = None;
        char* targetName = XGetAtomName(display, request.target);
        auto offer = offers.find(targetName);
        XFree(targetName);
        if (offer != offers.end()) {
            const Offer& o = offer->second;
            Atom type = XInternAtom(display, o.type.c_str(), False);
            int units = static_cast<int>(o.data.size()) / (o.format / 8);
            XChangeProperty(display, request.requestor, request.property, type, o.format, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(o.data.data()), units);
            notify.property = request.property;
        }
        // Sent after the property is written, on the same connection, so the data is in place when
        // the requestor learns of it. An event mask of 0 delivers the event to the client that
        // created the requestor's window.
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&notify));
        XFlush(display);
    }

    std::map<std::string, Offer> offers;
    bool silent;
    Display* display;
    Window window = 0;
    Atom clipboard = 0;
    std::atomic<bool> stopping{false};
    std::thread server;
};

class ClipboardTest : public ::testing::Test {
  protected:
    // A private server, when one is started, lives as long as the suite.
    static void SetUpTestSuite() { server = simhost::XvfbServer::ensureDisplay(); }
    // Lets go of the suite's hold on the server once the last case has run.
    static void TearDownTestSuite() { server.reset(); }

    // The reader ends as soon as the owner answers: the long limit only covers a busy machine.
    static std::string read(std::size_t maxBytes = 4096) { return X11ClipboardReader(20s, maxBytes).readText(); }

    static inline std::shared_ptr<simhost::XvfbServer> server;
};

TEST_F(ClipboardTest, WithoutOwnerGivesEmptyText) {
    Display* display = openDisplayWithin();
    ASSERT_NE(display, nullptr);
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    // Leaves the selection without an owner, whatever an earlier client had set. Closing the
    // display sends the request, so it is done before the read below.
    XSetSelectionOwner(display, clipboard, None, CurrentTime);
    XCloseDisplay(display);

    EXPECT_EQ(read(), "");
    EXPECT_EQ(util::GetClipboard(), "");
}

TEST_F(ClipboardTest, TakesUtf8TextAsItIs) {
    // Both targets are offered with different text, so the result shows that UTF8_STRING is
    // preferred.
    SelectionOwner owner(
        {{"UTF8_STRING", {"UTF8_STRING", 8, "Grüße ✈ 1013 hPa"}}, {"STRING", {"STRING", 8, "wrong answer"}}});
    EXPECT_EQ(read(), "Grüße ✈ 1013 hPa");
}

TEST_F(ClipboardTest, ConvertsLatin1WhenOnlyStringIsOffered) {
    // The literal is split after \xDF because the following e would be read as another hex digit.
    // In Latin-1 the bytes FC, DF and B0 are ü, ß and °.
    SelectionOwner owner({{"STRING",
                           {"STRING", 8,
                            "Gr\xFC\xDF"
                            "e \xB0"}}});
    EXPECT_EQ(read(), "Grüße °");
}

TEST_F(ClipboardTest, DecodesByTheTypeTheOwnerAnsweredWith) {
    // The request is for UTF8_STRING but the answer is typed STRING, so the byte E9 must be read
    // as Latin-1 é; as UTF-8 it would be an incomplete sequence.
    SelectionOwner owner({{"UTF8_STRING", {"STRING", 8, "caf\xE9"}}});
    EXPECT_EQ(read(), "café");
}

TEST_F(ClipboardTest, AnswersThatAreNotTextGiveEmptyText) {
    const std::pair<const char*, Offer> answers[] = {
        // An INCR answer holds the size of the text to come, not text.
        {"INCR", {"INCR", 32, std::string("\x00\x00\x10\x00\x00\x00\x00\x00", 8)}},
        {"ATOM", {"ATOM", 32, std::string(8, '\x01')}},
        {"image/png", {"image/png", 8, "\x89PNG"}},
        {"UTF8_STRING in 32-bit units", {"UTF8_STRING", 32, "abcdefgh"}},
    };
    for (const auto& [name, offer] : answers) {
        // The same answer stands under both targets, so falling back from one to the other finds
        // no text either.
        SelectionOwner owner({{"UTF8_STRING", offer}, {"STRING", offer}});
        EXPECT_EQ(read(), "") << name;
    }
}

TEST_F(ClipboardTest, EndsTheTextAtItsFirstNul) {
    // The length is given because a plain literal would end at the NUL: 5 + 1 + 4 = 10 bytes.
    SelectionOwner owner({{"UTF8_STRING", {"UTF8_STRING", 8, std::string("front\0back", 10)}}});
    EXPECT_EQ(read(), "front");
}

TEST_F(ClipboardTest, GivesValidUtf8WhateverTheOwnerSends) {
    // FF occurs nowhere in UTF-8, and C3 opens a two-byte sequence that never ends. What replaces
    // them is left open; only valid output and the intact start are required.
    SelectionOwner owner({{"UTF8_STRING", {"UTF8_STRING", 8, "ok\xFF\xC3"}}});
    std::string text = read();
    EXPECT_TRUE(utf8::is_valid(text.begin(), text.end())) << text;
    EXPECT_EQ(text.substr(0, 2), "ok");
}

TEST_F(ClipboardTest, TakesNoMoreThanTheCapWithoutCuttingACharacter) {
    std::string longText;
    for (int i = 0; i < 100; ++i) {
        longText += "é";
    }
    // The single-byte "a" shifts the two-byte characters to odd offsets, so an even cap falls
    // inside one of them.
    SelectionOwner owner({{"UTF8_STRING", {"UTF8_STRING", 8, "a" + longText}}});
    std::string text = read(16);
    // 16 bytes are "a", seven "é" and half of the eighth.
    EXPECT_EQ(text, "a" + longText.substr(0, 14));
}

TEST_F(ClipboardTest, OwnerThatNeverAnswersGivesEmptyText) {
    // The offered text is never sent, so the read can end only by its time limit, kept short here
    // because the case waits it out.
    SelectionOwner owner({{"UTF8_STRING", {"UTF8_STRING", 8, "never sent"}}}, true);
    EXPECT_EQ(X11ClipboardReader(200ms, 4096).readText(), "");
}

TEST_F(ClipboardTest, TextSetThroughXclipReadsBack) {
    EXPECT_TRUE(korvid::test::setClipboardAndWait("Preset «Dusk» ✈"));
}

} // namespace
