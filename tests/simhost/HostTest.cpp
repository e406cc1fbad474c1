#include "XPLM.h"
#include <GL/glew.h>
#include "fixtures/SimhostFixture.h"
#include "simhost/Host.h"
#include "simhost/Scenario.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using simhost::Host;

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

    EXPECT_EQ(XPLMGetMyID(), XPLM_PLUGIN_XPLANE);
    EXPECT_EQ(asPlugin([] { return XPLMGetMyID(); }), pluginId);

    char root[1024] = {};
    XPLMGetSystemPath(root);
    EXPECT_EQ(std::string(root), Host::instance().root().string() + "/");

    char path[1024] = {};
    XPLMGetPluginInfo(pluginId, nullptr, path, nullptr, nullptr);
    char* file = XPLMExtractFileAndPath(path);
    EXPECT_STREQ(file, "Korvid.xpl");
    EXPECT_EQ(std::string(path), (Host::instance().root() / "Resources/plugins/Korvid/lin_x64").string());
}

TEST_F(HostTest, DatarefsReadWriteAndUnknownNamesReadZero) {
    EXPECT_EQ(XPLMFindDataRef("sim/no/such/dataref"), nullptr);
    EXPECT_EQ(XPLMGetDatai(nullptr), 0);
    XPLMDataRef width = XPLMFindDataRef("sim/graphics/view/window_width");
    EXPECT_EQ(XPLMGetDatai(width), 400);

    XPLMDataRef viewport = XPLMFindDataRef("sim/graphics/view/viewport");
    int values[4] = {};
    EXPECT_EQ(XPLMGetDatavi(viewport, nullptr, 0, 0), 4);
    EXPECT_EQ(XPLMGetDatavi(viewport, values, 2, 8), 2);
    EXPECT_EQ(values[0], 400);
    EXPECT_EQ(values[1], 300);

    XPLMDataRef fov = XPLMFindDataRef("sim/graphics/view/field_of_view_deg");
    float before = XPLMGetDataf(fov);
    XPLMSetDataf(fov, 45.0f);
    EXPECT_EQ(Host::instance().report()["datarefWrites"]["sim/graphics/view/field_of_view_deg"], 45.0f);
    XPLMSetDataf(fov, before);
}

TEST_F(HostTest, MenusShiftIndicesOnRemovalAndDestroySubMenus) {
    XPLMMenuID plugins = XPLMFindPluginsMenu();
    int item = XPLMAppendMenuItem(plugins, "Parent", nullptr, 0);
    XPLMMenuID parent = XPLMCreateMenu("Parent", plugins, item, nullptr, nullptr);
    int sub = XPLMAppendMenuItem(parent, "Sub", nullptr, 0);
    XPLMCreateMenu("Sub", parent, sub, nullptr, nullptr);
    EXPECT_EQ(XPLMAppendMenuItem(parent, "A", nullptr, 0), 1);
    EXPECT_EQ(XPLMAppendMenuItem(parent, "B", nullptr, 0), 2);
    XPLMRemoveMenuItem(parent, 1);
    auto items = Host::instance().menus.describe()["items"].back()["menu"]["items"];
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["name"], "B");

    XPLMDestroyMenu(parent);
    EXPECT_FALSE(Host::instance().chooseMenu("Parent > Sub"));
    XPLMRemoveMenuItem(plugins, item);
    EXPECT_TRUE(Host::instance().menus.describe()["items"].empty());
}

int stopHandler(XPLMCommandRef, XPLMCommandPhase, void* calls) {
    ++*static_cast<int*>(calls);
    return 0;
}

TEST_F(HostTest, CommandsAreCreatedOnceAndBeforeHandlersCanStopTheChain) {
    XPLMCommandRef first = XPLMCreateCommand("Test/cmd", "A test");
    EXPECT_EQ(XPLMCreateCommand("Test/cmd", "Again"), first);
    EXPECT_EQ(XPLMFindCommand("Test/none"), nullptr);

    int calls = 0;
    XPLMCommandRef quit = XPLMFindCommand("sim/operation/quit");
    ASSERT_NE(quit, nullptr);
    XPLMRegisterCommandHandler(quit, stopHandler, 1, &calls);
    XPLMCommandOnce(quit);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(Host::instance().commands.simulatorActions().empty());
    XPLMUnregisterCommandHandler(quit, stopHandler, 1, &calls);
    XPLMCommandOnce(quit);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(Host::instance().commands.simulatorActions().size(), 1u);
}

struct WindowLog {
    std::vector<std::string> events;
};

int recordClick(XPLMWindowID, int x, int y, XPLMMouseStatus status, void* refcon) {
    static_cast<WindowLog*>(refcon)->events.push_back("mouse " + std::to_string(status) + " " + std::to_string(x) + " " + std::to_string(y));
    return 1;
}

void recordKey(XPLMWindowID, char key, XPLMKeyFlags flags, char, void* refcon, int) {
    static_cast<WindowLog*>(refcon)->events.push_back(std::string("key ") + key + " " + std::to_string(flags));
}

void destroySelf(XPLMWindowID window, void*) { XPLMDestroyWindow(window); }

XPLMWindowID makeWindow(WindowLog& log, int layer, int left, int top, int right, int bottom) {
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.left = left;
    params.top = top;
    params.right = right;
    params.bottom = bottom;
    params.visible = 1;
    params.handleMouseClickFunc = recordClick;
    params.handleKeyFunc = recordKey;
    params.refcon = &log;
    params.layer = layer;
    return XPLMCreateWindowEx(&params);
}

TEST_F(HostTest, MouseGoesToTheTopmostWindowAndStaysWithItUntilRelease) {
    WindowLog below, above;
    XPLMWindowID low = makeWindow(below, xplm_WindowLayerFloatingWindows, 0, 100, 100, 0);
    XPLMWindowID high = makeWindow(above, xplm_WindowLayerModal, 50, 100, 100, 50);
    Host::instance().mouse(xplm_MouseDown, 60, 60);
    Host::instance().mouse(xplm_MouseDrag, 10, 10);
    Host::instance().mouse(xplm_MouseUp, 10, 10);
    Host::instance().click(10, 10);
    EXPECT_EQ(above.events, (std::vector<std::string>{"mouse 1 60 60", "mouse 2 10 10", "mouse 3 10 10"}));
    EXPECT_EQ(below.events, (std::vector<std::string>{"mouse 1 10 10", "mouse 3 10 10"}));

    XPLMTakeKeyboardFocus(low);
    EXPECT_TRUE(XPLMHasKeyboardFocus(low));
    EXPECT_TRUE(simhost::Scenario::parse("key a\n").run(Host::instance()).empty());
    EXPECT_EQ(below.events.back(), "key a 16");
    XPLMDestroyWindow(low);
    XPLMDestroyWindow(high);
}

TEST_F(HostTest, WindowCreationIsRefusedWhileTheSwitchIsOn) {
    WindowLog log;
    host().setRefuseWindows(true);
    EXPECT_EQ(makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 10, 10, 0), nullptr);
    EXPECT_TRUE(simhost::Scenario::parse("refuse-windows off\n").run(host()).empty());
    XPLMWindowID made = makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 10, 10, 0);
    EXPECT_NE(made, nullptr);
    EXPECT_TRUE(simhost::Scenario::parse("refuse-windows on\n").run(host()).empty());
    EXPECT_EQ(makeWindow(log, xplm_WindowLayerFloatingWindows, 0, 10, 10, 0), nullptr);
    // Refusing new windows leaves the existing ones alone.
    EXPECT_EQ(host().windows.describe().size(), 1u);
    EXPECT_FALSE(simhost::Scenario::parse("refuse-windows maybe\n").run(host()).empty());
    host().setRefuseWindows(false);
    XPLMDestroyWindow(made);
}

TEST_F(HostTest, ScreenBoundsAreInBoxels) {
    int left = -1, top = -1, right = -1, bottom = -1;
    XPLMGetScreenBoundsGlobal(&left, &top, &right, &bottom);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(bottom, 0);
    EXPECT_EQ(right, 200);
    EXPECT_EQ(top, 150);
}

TEST_F(HostTest, AWindowMayDestroyItselfWhileItDraws) {
    XPLMCreateWindow_t params{};
    params.structSize = sizeof params;
    params.right = 10;
    params.top = 10;
    params.visible = 1;
    params.drawWindowFunc = destroySelf;
    XPLMCreateWindowEx(&params);
    Host::instance().runFrames(2);
    EXPECT_TRUE(Host::instance().windows.describe().empty());
}

struct PhaseLog {
    std::vector<std::string> calls;
    XPLMPluginID seenAs = -1;
};

int logPhase(XPLMDrawingPhase phase, int before, void* refcon) {
    auto* log = static_cast<PhaseLog*>(refcon);
    log->calls.push_back(std::to_string(phase) + (before ? " before" : " after"));
    log->seenAs = XPLMGetMyID();
    GLint draw = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    EXPECT_EQ(static_cast<unsigned>(draw), Host::instance().simFramebuffer());
    return 1;
}

int unregisterSelf(XPLMDrawingPhase phase, int before, void* refcon) {
    ++*static_cast<int*>(refcon);
    XPLMUnregisterDrawCallback(unregisterSelf, phase, before, refcon);
    return 1;
}

TEST_F(HostTest, DrawCallbacksRunInTheSimulatorsOrderAsTheirPlugin) {
    PhaseLog log;
    int selfCalls = 0;
    asPlugin([&] {
        for (auto [phase, before] : {std::pair{xplm_Phase_Window, 0}, {xplm_Phase_Window, 1}, {xplm_Phase_Modern3D, 0},
                                     {xplm_Phase_Modern3D, 1}}) {
            XPLMRegisterDrawCallback(logPhase, phase, before, &log);
        }
        XPLMRegisterDrawCallback(unregisterSelf, xplm_Phase_Window, 1, &selfCalls);
    });
    Host::instance().runFrames(2);
    EXPECT_EQ(log.calls.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(log.calls.begin(), log.calls.begin() + 4),
              (std::vector<std::string>{"31 before", "31 after", "50 before", "50 after"}));
    EXPECT_EQ(log.seenAs, pluginId);
    EXPECT_EQ(selfCalls, 1);
    for (auto [phase, before] : {std::pair{xplm_Phase_Window, 0}, {xplm_Phase_Window, 1}, {xplm_Phase_Modern3D, 0},
                                 {xplm_Phase_Modern3D, 1}}) {
        XPLMUnregisterDrawCallback(logPhase, phase, before, &log);
    }
}

int drawNothing(XPLMDrawingPhase, int, void*) { return 1; }

TEST_F(HostTest, RegisteredDrawCallbacksAreListedWithPhaseOrderAndOwner) {
    int refcon = 0;
    asPlugin([&] { XPLMRegisterDrawCallback(drawNothing, xplm_Phase_Window, 0, &refcon); });
    XPLMRegisterDrawCallback(drawNothing, xplm_Phase_Modern3D, 1, &refcon);

    auto list = host().registeredDrawCallbacks();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].phase, xplm_Phase_Window);
    EXPECT_EQ(list[0].before, 0);
    EXPECT_EQ(list[0].owner, pluginId);
    EXPECT_EQ(list[1].owner, XPLM_PLUGIN_XPLANE);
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
    EXPECT_TRUE(simhost::Scenario::parse("set sim/graphics/view/is_reverse_y 0\nresize 400 300\n").run(Host::instance()).empty());
}

} // namespace
