/*
 * Exercises the host's XPLM functions as a plug-in would call them, from paths and datarefs
 * through menus, commands and windows to drawing and scenario scripts. Tests drive the host with
 * direct calls or scenario text, then compare what the callbacks logged with what the JSON report
 * says. Calls inside asPlugin count as the plug-in's, the others as the simulator's. One host
 * serves a whole suite, so its report lists grow from test to test: tests that read them note the
 * length first, and windows, menus and draw callbacks are removed again because other tests expect
 * to find none.
 */
#include "simhost/Host.h"
#include "XPLM.h"
#include "fixtures/SimhostFixture.h"
#include "fixtures/WindowRecord.h"
#include "simhost/Scenario.h"
#include <GL/glew.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>

namespace {

using simhost::Host;

// 400 x 300 pixels at two pixels per boxel make a desktop of 200 x 150 boxels. Windows and mouse
// points below are in boxels, so x = 150 is still on the desktop, while the window size datarefs
// answer in pixels.
class HostTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("host", [](simhost::HostOptions& options) {
            options.width = 400;
            options.height = 300;
            options.uiScale = 2.0f;
        });
    }
};

TEST_F(HostTest, IdentityAndPathsAnswerAsTheSimulatorDoes) {
    int xplane = 0, xplm = 0, hostId = -1;
    XPLMGetVersions(&xplane, &xplm, &hostId);
    EXPECT_EQ(xplane, 11550);
    EXPECT_EQ(hostId, xplm_Host_XPlane);
    EXPECT_EQ(hostId, 1);

    // Outside asPlugin the caller is the simulator itself, which has an ID of its own.
    EXPECT_EQ(XPLMGetMyID(), XPLM_PLUGIN_XPLANE);
    EXPECT_EQ(asPlugin([] { return XPLMGetMyID(); }), pluginId);

    char root[1024] = {};
    XPLMGetSystemPath(root);
    EXPECT_EQ(std::string(root), Host::instance().root().string() + "/");

    char path[1024] = {};
    XPLMGetPluginInfo(pluginId, nullptr, path, nullptr, nullptr);
    // Splits the buffer in place: `file` points at the name inside `path`, and `path` itself now
    // ends before the last separator. That is why the folder can be compared below without the
    // file name.
    char* file = XPLMExtractFileAndPath(path);
    EXPECT_STREQ(file, "Korvid.xpl");
    EXPECT_EQ(std::string(path), (Host::instance().root() / "Resources/plugins/Korvid/lin_x64").string());
}

TEST_F(HostTest, DatarefsReadWriteAndUnknownNamesReadZero) {
    EXPECT_EQ(XPLMFindDataRef("sim/no/such/dataref"), nullptr);
    // A null reference is what a failed find returns, so using it unchecked reads zero.
    EXPECT_EQ(XPLMGetDatai(nullptr), 0);
    XPLMDataRef width = XPLMFindDataRef("sim/graphics/view/window_width");
    EXPECT_EQ(XPLMGetDatai(width), 400);

    XPLMDataRef viewport = XPLMFindDataRef("sim/graphics/view/viewport");
    int values[4] = {};
    // Without a buffer the call answers the array's length.
    EXPECT_EQ(XPLMGetDatavi(viewport, nullptr, 0, 0), 4);
    // Eight values are asked for from index 2 of an array of four, so only two are copied, and
    // they go to the front of the buffer: values[0] is element 2, the width, and values[1] is
    // element 3, the height.
    EXPECT_EQ(XPLMGetDatavi(viewport, values, 2, 8), 2);
    EXPECT_EQ(values[0], 400);
    EXPECT_EQ(values[1], 300);

    XPLMDataRef fov = XPLMFindDataRef("sim/graphics/view/field_of_view_deg");
    float before = XPLMGetDataf(fov);
    XPLMSetDataf(fov, 45.0f);
    EXPECT_EQ(Host::instance().report()["datarefWrites"]["sim/graphics/view/field_of_view_deg"], 45.0f);
    // The other tests share this host, so the old value goes back.
    XPLMSetDataf(fov, before);
}

TEST_F(HostTest, MenusShiftIndicesOnRemovalAndDestroySubMenus) {
    XPLMMenuID plugins = XPLMFindPluginsMenu();
    int item = XPLMAppendMenuItem(plugins, "Parent", nullptr, 0);
    XPLMMenuID parent = XPLMCreateMenu("Parent", plugins, item, nullptr, nullptr);
    int sub = XPLMAppendMenuItem(parent, "Sub", nullptr, 0);
    XPLMCreateMenu("Sub", parent, sub, nullptr, nullptr);
    // "Sub" has index 0, so "A" gets 1 and "B" gets 2.
    EXPECT_EQ(XPLMAppendMenuItem(parent, "A", nullptr, 0), 1);
    EXPECT_EQ(XPLMAppendMenuItem(parent, "B", nullptr, 0), 2);
    // Removing "A" moves "B" from index 2 to 1. The number the append returned for it no longer
    // holds.
    XPLMRemoveMenuItem(parent, 1);
    // "Parent" was appended last, so it is the back item of the plug-ins menu.
    auto items = Host::instance().menus.describe()["items"].back()["menu"]["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["name"], "B");

    // The submenu goes with its parent, so a path through it finds nothing any more.
    XPLMDestroyMenu(parent);
    EXPECT_FALSE(Host::instance().chooseMenu("Parent > Sub"));
    // The item that carried the menu is removed in a step of its own. The check below also needs
    // every other test to leave the plug-ins menu empty.
    XPLMRemoveMenuItem(plugins, item);
    EXPECT_TRUE(Host::instance().menus.describe()["items"].empty());
}

// Counts each phase it is called for. The answer 0 ends the handling of the command, so nothing
// after this handler sees it.
int stopHandler(XPLMCommandRef, XPLMCommandPhase, void* calls) {
    ++*static_cast<int*>(calls);
    return 0;
}

TEST_F(HostTest, CommandsAreCreatedOnceAndBeforeHandlersCanStopTheChain) {
    XPLMCommandRef first = XPLMCreateCommand("Test/cmd", "A test");
    // A name that exists gives back the same reference, even with another description.
    EXPECT_EQ(XPLMCreateCommand("Test/cmd", "Again"), first);
    EXPECT_EQ(XPLMFindCommand("Test/none"), nullptr);

    int calls = 0;
    XPLMCommandRef quit = XPLMFindCommand("sim/operation/quit");
    ASSERT_NE(quit, nullptr);
    // The 1 registers it to run before the simulator's own handling, which it can therefore
    // prevent.
    XPLMRegisterCommandHandler(quit, stopHandler, 1, &calls);
    XPLMCommandOnce(quit);
    // One XPLMCommandOnce brings two calls, for the begin and the end phase.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Host::instance().commands.simulatorActions().empty());
    // A handler is identified by function, order flag and refcon together, so all three repeat the
    // registration.
    XPLMUnregisterCommandHandler(quit, stopHandler, 1, &calls);
    XPLMCommandOnce(quit);
    EXPECT_EQ(calls, 2);
    // With the handler gone the same command reaches the simulator, which records one action.
    EXPECT_EQ(Host::instance().commands.simulatorActions().size(), 1u);
}

// The callbacks below find this through their window's refcon. It lives on the test's stack, so
// the window has to be destroyed before the test returns.
struct WindowLog {
    std::vector<std::string> events;
    int answer = 1;  // what its button and wheel callbacks answer
    XPLMCursorStatus cursor = xplm_CursorArrow;
};

// Writes "mouse status x y", where status 1 is a press, 2 a drag and 3 a release: "mouse 2 10 10"
// is a drag at (10, 10). An answer of 1 takes a press, 0 lets it go on to the window below.
int recordClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    auto* log = static_cast<WindowLog*>(refcon);
    log->events.push_back("mouse " + std::to_string(status) + " " + std::to_string(x) + " " + std::to_string(y));
    return log->answer;
}

int recordRightClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    auto* log = static_cast<WindowLog*>(refcon);
    log->events.push_back("right " + std::to_string(status) + " " + std::to_string(x) + " " + std::to_string(y));
    return log->answer;
}

// The wheel's axis and its clicks come before the position: "wheel 0 -2 60 60" is two clicks back
// on the vertical axis at (60, 60).
int recordWheel(XPLMWindowID, int x, int y, int wheel, int clicks, void* refcon) {
    auto* log = static_cast<WindowLog*>(refcon);
    log->events.push_back("wheel " + std::to_string(wheel) + " " + std::to_string(clicks) + " " + std::to_string(x) + " " +
                          std::to_string(y));
    return log->answer;
}

XPLMCursorStatus recordCursor(XPLMWindowID, int x, int y, void* refcon) {
    auto* log = static_cast<WindowLog*>(refcon);
    log->events.push_back("cursor " + std::to_string(x) + " " + std::to_string(y));
    return log->cursor;
}

// Logs the character itself, so Return appears as \r, and then the flags as a number: 8 for a key
// going down, 16 for one coming up.
void recordKey(XPLMWindowID, char key, XPLMKeyFlags flags, char, void* refcon, int) {
    static_cast<WindowLog*>(refcon)->events.push_back(std::string("key ") + key + " " + std::to_string(flags));
}

void destroySelf(XPLMWindowID window, void*) { XPLMDestroyWindow(window); }

// Makes a window whose input callbacks all write to `log`. The layer decides which of two
// overlapping windows is on top, whatever the order of creation. The result is null while the host
// refuses windows.
XPLMWindowID makeWindow(WindowLog& log, int layer, int left, int top, int right, int bottom) {
    XPLMCreateWindow_t params = korvid::test::windowRecord(left, top, right, bottom);
    params.handleMouseClickFunc = recordClick;
    params.handleKeyFunc = recordKey;
    params.handleRightClickFunc = recordRightClick;
    params.handleMouseWheelFunc = recordWheel;
    params.handleCursorFunc = recordCursor;
    params.refcon = &log;
    params.layer = layer;
    return XPLMCreateWindowEx(&params);
}

TEST_F(HostTest, MouseGoesToTheTopmostWindowAndStaysWithItUntilRelease) {
    WindowLog below, above;
    XPLMWindowID low = makeWindow(below, xplm_WindowLayerFloatingWindows, 0, 100, 100, 0);
    XPLMWindowID high = makeWindow(above, xplm_WindowLayerModal, 50, 100, 100, 50);
    // (60, 60) lies in both windows and the modal layer is on top, so that window takes the press.
    Host::instance().mouse(xplm_MouseDown, 60, 60);
    // (10, 10) lies in the lower window only, but the press is still held by the upper one, which
    // gets the drag and the release.
    Host::instance().mouse(xplm_MouseDrag, 10, 10);
    Host::instance().mouse(xplm_MouseUp, 10, 10);
    // Nothing is held after the release, so this press is placed afresh and reaches the lower
    // window.
    Host::instance().click(10, 10);
    EXPECT_EQ(above.events, (std::vector<std::string>{"mouse 1 60 60", "mouse 2 10 10", "mouse 3 10 10"}));
    EXPECT_EQ(below.events, (std::vector<std::string>{"mouse 1 10 10", "mouse 3 10 10"}));

    XPLMTakeKeyboardFocus(low);
    EXPECT_TRUE(XPLMHasKeyboardFocus(low));
    EXPECT_TRUE(simhost::Scenario::parse("key a\n").run(Host::instance()).empty());
    // The step sends the key down and then up, so the last event carries the up flag, 16.
    EXPECT_EQ(below.events.back(), "key a 16");
    XPLMDestroyWindow(low);
    XPLMDestroyWindow(high);
}

// The input records the report gained since `from`, as (button status takenBy window) lines.
std::vector<std::string> takers(std::size_t from) {
    std::vector<std::string> lines;
    // The step is the line of the scenario that caused the event, or 0 for a call made directly on
    // the host. The window is 0 when the simulator took it.
    const auto events = Host::instance().report()["mouseEvents"];
    for (std::size_t i = from; i < events.size(); ++i) {
        const auto& event = events[i];
        lines.push_back(std::to_string(event["step"].get<int>()) + " " + event["button"].get<std::string>() + " " +
                        event["status"].get<std::string>() + " " + event["takenBy"].get<std::string>() + " " +
                        std::to_string(event["window"].get<int>()));
    }
    return lines;
}

// The report knows windows by this number rather than by their handle. The window has to exist, as
// the lookup is dereferenced.
int windowNumber(XPLMWindowID id) { return Host::instance().windows.get(id)->id; }

TEST_F(HostTest, APressAnsweredZeroGoesToTheWindowBelowThenToTheSimulator) {
    WindowLog below, above;
    above.answer = 0;
    XPLMWindowID low = makeWindow(below, xplm_WindowLayerFloatingWindows, 0, 100, 100, 0);
    XPLMWindowID high = makeWindow(above, xplm_WindowLayerModal, 50, 100, 100, 50);
    const std::string lowId = std::to_string(windowNumber(low));
    const std::size_t from = host().report()["mouseEvents"].size();
    // Each line's number is the step expected in the records below. The last point, (150, 60), is
    // to the right of both windows.
    auto error = simhost::Scenario::parse("mouse down 60 60\n"
                                          "mouse drag 70 70\n"
                                          "mouse up 70 70\n"
                                          "rclick 60 60\n"
                                          "click 150 60\n")
                     .run(host());
    ASSERT_TRUE(error.empty()) << error;
    // The window above was offered the presses; the one below took them and their drags and release.
    EXPECT_EQ(above.events, (std::vector<std::string>{"mouse 1 60 60", "right 1 60 60"}));
    // Once the lower window has taken the press it alone gets the drag and the release. The upper
    // one is not asked again, though it lies under the pointer.
    EXPECT_EQ(below.events, (std::vector<std::string>{"mouse 1 60 60", "mouse 2 70 70", "mouse 3 70 70", "right 1 60 60",
                                                      "right 3 60 60"}));
    EXPECT_EQ(takers(from), (std::vector<std::string>{"1 left down window " + lowId, "2 left drag window " + lowId,
                                                      "3 left up window " + lowId, "4 right down window " + lowId,
                                                      "4 right up window " + lowId, "5 left down simulator 0",
                                                      "5 left up simulator 0"}));

    // Nobody takes it: the simulator has the press, and the windows see no drag or release.
    below.answer = 0;
    // Both windows now decline, and the log is emptied so that it shows only the next press.
    below.events.clear();
    host().mouse(xplm_MouseDown, 60, 60);
    host().mouse(xplm_MouseDrag, 61, 61);
    host().mouse(xplm_MouseUp, 61, 61);
    EXPECT_EQ(below.events, (std::vector<std::string>{"mouse 1 60 60"}));
    // The scenario added seven records: three for the left button's press, drag and release, two
    // for the right click and two for the click outside.
    const auto taken = takers(from + 7);
    EXPECT_EQ(taken, (std::vector<std::string>{"0 left down simulator 0", "0 left drag simulator 0",
                                               "0 left up simulator 0"}));
    const auto last = host().report()["mouseEvents"].back();
    EXPECT_EQ(last["x"], 61);
    EXPECT_EQ(last["owner"], XPLM_PLUGIN_XPLANE);
    XPLMDestroyWindow(low);
    XPLMDestroyWindow(high);
}

TEST_F(HostTest, WheelAndCursorGoToTheWindowsUnderThePointer) {
    WindowLog below, above;
    above.answer = 0;
    above.cursor = xplm_CursorHidden;
    XPLMWindowID low = makeWindow(below, xplm_WindowLayerFloatingWindows, 0, 100, 100, 0);
    XPLMWindowID high = makeWindow(above, xplm_WindowLayerModal, 50, 100, 100, 50);
    // The upper window is asked first and declines, so the lower one takes the wheel and is
    // returned.
    EXPECT_EQ(host().wheel(60, 60, -2), low);
    below.answer = 0;
    // Both were asked and both declined, which gives null.
    EXPECT_EQ(host().wheel(60, 60, 1), nullptr);
    // Unlike the wheel, the cursor is settled by the upper window alone: it answers "hidden", and
    // the lower one's log below has no "cursor 60 60".
    EXPECT_EQ(host().moveMouse(60, 60), xplm_CursorHidden);
    EXPECT_EQ(host().moveMouse(10, 10), xplm_CursorArrow);
    // No window lies there, so the default cursor is the answer.
    EXPECT_EQ(host().moveMouse(150, 10), xplm_CursorDefault);
    // The lower window still declines the wheel here, and the step succeeds all the same: an
    // unclaimed wheel is no error.
    EXPECT_TRUE(simhost::Scenario::parse("wheel 10 20 3\nmouse move 11 21\n").run(host()).empty());
    EXPECT_EQ(above.events, (std::vector<std::string>{"wheel 0 -2 60 60", "wheel 0 1 60 60", "cursor 60 60"}));
    EXPECT_EQ(below.events, (std::vector<std::string>{"wheel 0 -2 60 60", "wheel 0 1 60 60", "cursor 10 10",
                                                      "wheel 0 3 10 20", "cursor 11 21"}));
    // "hover" is no mouse action, so the step fails.
    EXPECT_FALSE(simhost::Scenario::parse("mouse hover 1 1\n").run(host()).empty());
    XPLMDestroyWindow(low);
    XPLMDestroyWindow(high);
}

TEST_F(HostTest, KeysWithoutAFocusedWindowAreReportedUnclaimed) {
    WindowLog log;
    XPLMWindowID window = makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 100, 100, 0);
    const std::size_t from = host().report()["unclaimedKeys"].size();
    XPLMTakeKeyboardFocus(window);
    // A letter stands for a press and a release. Three numbers stand for one event, given as
    // character, flags and virtual key, so Return is logged only once.
    ASSERT_TRUE(simhost::Scenario::parse("key a\nkey 13 8 13\n").run(host()).empty());
    // Null takes the focus from the window, and the keys that follow belong to nobody.
    XPLMTakeKeyboardFocus(nullptr);
    // The two blank lines count, so the key is reported with step 3.
    ASSERT_TRUE(simhost::Scenario::parse("\n\nkey b\n").run(host()).empty());
    XPLMDestroyWindow(window);
    host().key(27, xplm_DownFlag, 27);

    EXPECT_EQ(log.events, (std::vector<std::string>{"key a 8", "key a 16", "key \r 8"}));
    const auto unclaimed = host().report()["unclaimedKeys"];
    // A char becomes its number in this JSON: the character is 98 for 'b', while the virtual key
    // is that of the capital, 66.
    const nlohmann::json expected = {{{"step", 3}, {"key", 'b'}, {"flags", xplm_DownFlag}, {"virtualKey", 'B'}},
                                     {{"step", 3}, {"key", 'b'}, {"flags", xplm_UpFlag}, {"virtualKey", 'B'}},
                                     {{"step", 0}, {"key", 27}, {"flags", xplm_DownFlag}, {"virtualKey", 27}}};
    // Only the records added since `from` are compared, as earlier tests may have left their own.
    EXPECT_EQ(nlohmann::json(std::vector<nlohmann::json>(unclaimed.begin() + from, unclaimed.end())), expected);
}

TEST_F(HostTest, TheReportStepWritesTheStateOfThatMoment) {
    WindowLog log;
    XPLMWindowID window = makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 100, 100, 0);
    XPLMTakeKeyboardFocus(window);
    const auto file = host().root() / "focused-report.json";
    ASSERT_TRUE(simhost::Scenario::parse("report " + file.string() + "\n").run(host()).empty());
    // The window is gone before the file is read, so a focused window in it can only come from the
    // moment of the step.
    XPLMDestroyWindow(window);

    std::ifstream in(file);
    const auto report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_EQ(report["windows"].size(), 1u);
    EXPECT_TRUE(report["windows"][0]["keyboardFocus"].get<bool>());
    // A file that cannot be written, here for want of its folder, makes the step fail.
    EXPECT_FALSE(simhost::Scenario::parse("report " + (host().root() / "no/such/folder/r.json").string() + "\n")
                     .run(host())
                     .empty());
}

TEST_F(HostTest, WindowCreationIsRefusedWhileTheSwitchIsOn) {
    WindowLog log;
    // The switch can be set by a call or by a scenario step. Both work on the same state, so the
    // step below undoes this call.
    host().setRefuseWindows(true);
    EXPECT_EQ(makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 10, 10, 0), nullptr);
    EXPECT_TRUE(simhost::Scenario::parse("refuse-windows off\n").run(host()).empty());
    XPLMWindowID made = makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 10, 10, 0);
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(simhost::Scenario::parse("refuse-windows on\n").run(host()).empty());
    EXPECT_EQ(makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 10, 10, 0), nullptr);
    // Refusing new windows leaves the existing ones alone.
    EXPECT_EQ(host().windows.describe().size(), 1u);
    // Only the words on and off are meant here, and another word is an error.
    EXPECT_FALSE(simhost::Scenario::parse("refuse-windows maybe\n").run(host()).empty());
    // Left on, the switch would make window creation fail in the tests that follow.
    host().setRefuseWindows(false);
    XPLMDestroyWindow(made);
}

// One callback to leave out. The field's name is looked for in the violation's message and also
// names the test case, so it has to be spelled as in the record and be a valid identifier.
struct MissingCallback {
    const char* field;
    void (*clear)(XPLMCreateWindow_t&);
};
// GoogleTest finds this by its name and argument type and prints the field, where it would
// otherwise print the struct's bytes.
void PrintTo(const MissingCallback& missing, std::ostream* out) {
    *out << missing.field;
}

// GoogleTest treats this as a suite of its own and runs the inherited SetUpTestSuite for it again.
class WindowWithoutCallback : public HostTest, public ::testing::WithParamInterface<MissingCallback> {};

// The simulator needs a function for every callback: a null one is refused, named, and recorded
// against the plug-in as a violation, which fails a run of the program.
TEST_P(WindowWithoutCallback, IsRefusedAndRecordedNamingTheCallback) {
    XPLMCreateWindow_t params = korvid::test::windowRecord(0, 10, 10, 0);
    // The record is complete but for this one field, so nothing else can be the reason for the
    // refusal.
    GetParam().clear(params);
    const std::size_t recorded = host().violations.describe().size();
    // Made as the plug-in, so that the violation is recorded against its ID.
    EXPECT_EQ(asPlugin([&] { return XPLMCreateWindowEx(&params); }), nullptr);
    EXPECT_TRUE(host().windows.describe().empty());
    const auto& violations = host().violations.describe();
    // Exactly one more: a refused window is recorded once, and the entry at the back is the one to
    // look at.
    ASSERT_EQ(violations.size(), recorded + 1);
    EXPECT_EQ(violations.back()["function"], "XPLMCreateWindowEx");
    EXPECT_EQ(violations.back()["plugin"], pluginId);
    const std::string message = violations.back()["message"];
    EXPECT_NE(message.find(GetParam().field), std::string::npos) << message;
    EXPECT_EQ(host().report()["violations"], violations);
}

// The captureless lambdas convert to the plain function pointer in the struct. The last argument
// names each case after its field, so a failure shows as ".../handleKeyFunc" instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, WindowWithoutCallback,
    ::testing::Values(
        MissingCallback{"drawWindowFunc", [](XPLMCreateWindow_t& p) { p.drawWindowFunc = nullptr; }},
        MissingCallback{"handleMouseClickFunc", [](XPLMCreateWindow_t& p) { p.handleMouseClickFunc = nullptr; }},
        MissingCallback{"handleKeyFunc", [](XPLMCreateWindow_t& p) { p.handleKeyFunc = nullptr; }},
        MissingCallback{"handleCursorFunc", [](XPLMCreateWindow_t& p) { p.handleCursorFunc = nullptr; }},
        MissingCallback{"handleMouseWheelFunc", [](XPLMCreateWindow_t& p) { p.handleMouseWheelFunc = nullptr; }},
        MissingCallback{"handleRightClickFunc", [](XPLMCreateWindow_t& p) { p.handleRightClickFunc = nullptr; }}),
    [](const auto& info) { return std::string(info.param.field); });

// The older, shorter record ends before the right-click field, so it needs no function for it.
TEST_F(HostTest, AShorterRecordWithoutTheRightClickFieldIsAccepted) {
    XPLMCreateWindow_t params = korvid::test::windowRecord(0, 10, 10, 0);
    // The size says where the caller's record ends. This one stops just before
    // decorateAsFloatingWindow, and the right-click field lies beyond that, so its null must not
    // count as a missing callback.
    params.structSize = offsetof(XPLMCreateWindow_t, decorateAsFloatingWindow);
    params.handleRightClickFunc = nullptr;
    const std::size_t recorded = host().violations.describe().size();
    XPLMWindowID made = asPlugin([&] { return XPLMCreateWindowEx(&params); });
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(host().violations.describe().size(), recorded);
    XPLMDestroyWindow(made);
}

TEST_F(HostTest, TheCloseBoxHidesTheWindowWithThatTitleAndKeepsIt) {
    WindowLog log;
    XPLMWindowID made = makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 10, 10, 0);
    XPLMSetWindowTitle(made, "Two words");
    // The title is the rest of the line, blanks included.
    EXPECT_TRUE(simhost::Scenario::parse("close Two words\n").run(host()).empty());
    // Closing hides the window but does not destroy it: the handle stays valid, and the test still
    // has to destroy it at the end.
    EXPECT_FALSE(XPLMGetWindowIsVisible(made));
    // Hidden, it has no close box to press; shown again, it has.
    EXPECT_FALSE(simhost::Scenario::parse("close Two words\n").run(host()).empty());
    XPLMSetWindowIsVisible(made, 1);
    EXPECT_TRUE(simhost::Scenario::parse("close Two words\n").run(host()).empty());
    EXPECT_FALSE(simhost::Scenario::parse("close Two\n").run(host()).empty());
    // The report of that moment lists it, hidden.
    const auto report = host().root() / "close-report.json";
    EXPECT_TRUE(simhost::Scenario::parse("report " + report.string() + "\n").run(host()).empty());
    std::ifstream written(report);
    const auto windows = nlohmann::json::parse(written, nullptr, false)["windows"];
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0]["title"], "Two words");
    EXPECT_EQ(windows[0]["visible"], false);
    XPLMDestroyWindow(made);
}

TEST_F(HostTest, ScreenBoundsAreInBoxels) {
    int left = -1, top = -1, right = -1, bottom = -1;
    // The variables start at -1, so a value the call failed to write could not pass for the
    // expected 0.
    XPLMGetScreenBoundsGlobal(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(bottom, 0);
    // 400 pixels / 2 = 200 boxels across, and 300 / 2 = 150 up.
    EXPECT_EQ(right, 200);
    EXPECT_EQ(top, 150);
}

TEST_F(HostTest, AWindowMayDestroyItselfWhileItDraws) {
    XPLMCreateWindow_t params = korvid::test::windowRecord(0, 10, 10, 0);
    params.drawWindowFunc = destroySelf;
    XPLMCreateWindowEx(&params);
    // The window goes in the first frame, during the host's own pass over the windows. The second
    // shows that drawing carries on without it.
    Host::instance().runFrames(2);
    EXPECT_TRUE(Host::instance().windows.describe().empty());
}

struct PhaseLog {
    std::vector<std::string> calls;
    XPLMPluginID seenAs = -1;
};

// Notes each call as "phase before" or "phase after", and which plug-in the host says is running.
// It also checks that drawing goes to the simulator's framebuffer at that moment. An EXPECT
// failing in here counts against the running test.
int logPhase(XPLMDrawingPhase phase, int before, void* refcon) {
    auto* log = static_cast<PhaseLog*>(refcon);
    log->calls.push_back(std::to_string(phase) + (before ? " before" : " after"));
    log->seenAs = XPLMGetMyID();
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<unsigned>(draw), Host::instance().simFramebuffer());
    return 1;
}

// Removes itself while the host is still running the callbacks, which must not disturb those that
// follow. The removal repeats the registered phase, order and refcon.
int unregisterSelf(XPLMDrawingPhase phase, int before, void* refcon) {
    ++*static_cast<int*>(refcon);
    XPLMUnregisterDrawCallback(unregisterSelf, phase, before, refcon);
    return 1;
}

TEST_F(HostTest, DrawCallbacksRunInTheSimulatorsOrderAsTheirPlugin) {
    PhaseLog log;
    int selfCalls = 0;
    asPlugin([&] {
        // Registered in nearly the reverse of the order expected below, so the host has to sort by
        // phase and put "before" ahead of "after" itself.
        for (auto [phase, before] : {std::pair{xplm_Phase_Window, 0}, {xplm_Phase_Window, 1}, {xplm_Phase_Modern3D, 0},
                                     {xplm_Phase_Modern3D, 1}}) {
            XPLMRegisterDrawCallback(logPhase, phase, before, &log);
        }
        XPLMRegisterDrawCallback(unregisterSelf, xplm_Phase_Window, 1, &selfCalls);
    });
    Host::instance().runFrames(2);
    // Four registrations in each of two frames. unregisterSelf keeps its own count and is not
    // among them.
    EXPECT_EQ(log.calls.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(log.calls.begin(), log.calls.begin() + 4),
              (std::vector<std::string>{"31 before", "31 after", "50 before", "50 after"}));
    EXPECT_EQ(log.seenAs, pluginId);
    // Two frames but one call, as it was gone by the second.
    EXPECT_EQ(selfCalls, 1);
    // `log` ends with this test, so no callback may keep pointing to it.
    for (auto [phase, before] : {std::pair{xplm_Phase_Window, 0}, {xplm_Phase_Window, 1}, {xplm_Phase_Modern3D, 0},
                                 {xplm_Phase_Modern3D, 1}}) {
        XPLMUnregisterDrawCallback(logPhase, phase, before, &log);
    }
}

int drawNothing(XPLMDrawingPhase, int, void*) { return 1; }

TEST_F(HostTest, RegisteredDrawCallbacksAreListedWithPhaseOrderAndOwner) {
    int refcon = 0;
    asPlugin([&] { XPLMRegisterDrawCallback(drawNothing, xplm_Phase_Window, 0, &refcon); });
    // Registered outside asPlugin, so it belongs to the simulator.
    XPLMRegisterDrawCallback(drawNothing, xplm_Phase_Modern3D, 1, &refcon);

    auto list = host().registeredDrawCallbacks();
    ASSERT_EQ(list.size(), 2u);
    // The list keeps the order of registration, not the order of running: phase 50 comes first
    // here although phase 31 is drawn earlier.
    EXPECT_EQ(list[0].phase, xplm_Phase_Window);
    EXPECT_EQ(list[0].before, 0);
    EXPECT_EQ(list[0].owner, pluginId);
    EXPECT_EQ(list[1].owner, XPLM_PLUGIN_XPLANE);
    // The simulator has ID 0 and no plug-in file, so its file name is empty.
    const nlohmann::json expected = {
        {{"phase", 50}, {"before", false}, {"owner", pluginId}, {"ownerFile", "Korvid.xpl"}},
        {{"phase", 31}, {"before", true}, {"owner", 0}, {"ownerFile", ""}}};
    EXPECT_EQ(host().report()["drawCallbacks"], expected);

    asPlugin([&] { XPLMUnregisterDrawCallback(drawNothing, xplm_Phase_Window, 0, &refcon); });
    XPLMUnregisterDrawCallback(drawNothing, xplm_Phase_Modern3D, 1, &refcon);
    EXPECT_TRUE(host().registeredDrawCallbacks().empty());
    EXPECT_TRUE(host().report()["drawCallbacks"].empty());
}

TEST_F(HostTest, ScenarioStepsThatNameNothingFailWithTheirLine) {
    auto error = simhost::Scenario::parse("frames 1\n# comment\nmenu Nowhere > Item\n").run(Host::instance());
    EXPECT_EQ(error, "line 3: no menu item Nowhere > Item");
    EXPECT_FALSE(simhost::Scenario::parse("command no/such/command\n").run(Host::instance()).empty());
    EXPECT_FALSE(simhost::Scenario::parse("set sim/no/dataref 1\n").run(Host::instance()).empty());
    EXPECT_FALSE(simhost::Scenario::parse("jump 1\n").run(Host::instance()).empty());
    // Steps that do name something succeed. The size is the one the host started with, so the
    // other tests find it unchanged.
    EXPECT_TRUE(simhost::Scenario::parse("set sim/graphics/view/is_reverse_y 0\nresize 400 300\n").run(Host::instance()).empty());
}

TEST_F(HostTest, FileStepsTakePathsWithBlanksAndWindowsStepsSayWhatTheyNeed) {
    // The path is everything after the step's word, so its blanks need no quotes.
    const auto report = host().root() / "report with blanks.json";
    ASSERT_TRUE(simhost::Scenario::parse("report " + report.string() + "\n").run(host()).empty());
    EXPECT_TRUE(std::filesystem::exists(report));
    // These expectations hold where the tests run on a system other than Windows: the steps are
    // known there, but refused with a message of their own and the line number.
    EXPECT_EQ(simhost::Scenario::parse("fault plugin\n").run(host()), "line 1: fault works on Windows only");
    EXPECT_EQ(simhost::Scenario::parse("clipboard Café\n").run(host()), "line 1: clipboard works on Windows only");
}

} // namespace
