/*
 * Exercises the service that registers the plug-in's menu items and commands with the simulator.
 * The service is a singleton, so each test enables it in SetUp and disables it in TearDown to
 * start without leftovers. Tests register callbacks as the plug-in, then act as the user by
 * choosing menu paths or running commands on the host, and read the effect from counters and from
 * the host's own records.
 */
#include "fixtures/SimhostFixture.h"
#include "plugin/XpSystemService.h"
#include "simhost/Host.h"

#include <gtest/gtest.h>

namespace {

using simhost::Host;

class XpSystemServiceTest : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        startHost("system-service", [](simhost::HostOptions& options) { options.withGl = false; });
    }

    void SetUp() override { asPlugin([] { service().onPluginEnabled("Korvid"); }); }
    void TearDown() override { asPlugin([] { service().onPluginDisabled(); }); }

    static XpSystemService& service() { return XpSystemService::getInstance(); }

    // The callback keeps a reference to the caller's counter, so that variable must outlive every
    // use of the menu item.
    static std::shared_ptr<XpSystemService::MenuCallback> counter(int& calls) {
        return std::make_shared<XpSystemService::MenuCallback>([&calls] { ++calls; });
    }

    static nlohmann::json pluginsMenuItems() { return Host::instance().menus.describe()["items"]; }
};

TEST_F(XpSystemServiceTest, ItemsAndSubMenusReachTheirCallbacks) {
    int direct = 0;
    int first = 0;
    int second = 0;
    asPlugin([&] {
        // The first item of the plug-in's menu gets index 0.
        EXPECT_EQ(service().createMenuItem("Show/hide overlay", counter(direct)), 0);
        service().createSubMenuItem("Advanced", "Effects control", counter(first));
        service().createSubMenuItem("Advanced", "Quick Presets", counter(second));
    });

    EXPECT_TRUE(Host::instance().chooseMenu("Korvid > Show/hide overlay"));
    EXPECT_TRUE(Host::instance().chooseMenu("Korvid > Advanced > Quick Presets"));
    EXPECT_TRUE(Host::instance().chooseMenu("Korvid > Advanced > Quick Presets"));
    EXPECT_EQ(direct, 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);

    auto korvid = pluginsMenuItems()[0];
    EXPECT_EQ(korvid["name"], "Korvid");
    auto items = korvid["menu"]["items"];
    // Two items, not three: the second createSubMenuItem call adds to the existing "Advanced" menu
    // instead of making another one.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]["name"], "Advanced");
    ASSERT_EQ(items[1]["menu"]["items"].size(), 2u);
    EXPECT_EQ(items[1]["menu"]["items"][0]["name"], "Effects control");
}

TEST_F(XpSystemServiceTest, AnItemWithoutCallbackOrAThrowingOneDoesNotReachTheSimulator) {
    asPlugin([] {
        service().createMenuItem("Nothing", nullptr);
        // The message holds a pair of braces on purpose: used directly as a format string without
        // arguments, it would raise a second error while the first is being handled.
        service().createMenuItem("Throws", std::make_shared<XpSystemService::MenuCallback>(
                                               [] { throw std::runtime_error("broken {}"); }));
    });
    EXPECT_TRUE(Host::instance().chooseMenu("Korvid > Nothing"));
    EXPECT_NO_THROW(Host::instance().chooseMenu("Korvid > Throws"));
}

TEST_F(XpSystemServiceTest, CommandHandlersRunFirstAndMayStopTheSimulatorsOwnHandling) {
    std::vector<int> phases;
    int result = 0;
    asPlugin([&] {
        service().createCommand("sim/operation/quit", "Quit",
                                std::make_shared<XpSystemService::CommandCallback>([&](int phase) {
                                    // The handler reads result by reference, so the test changes
                                    // its answer between runs without registering again. In the
                                    // XPLM API 0 ends the handling and 1 passes the command on.
                                    phases.push_back(phase);
                                    return result;
                                }));
    });
    Host::instance().runCommand("sim/operation/quit");
    EXPECT_EQ(phases, (std::vector<int>{xplm_CommandBegin, xplm_CommandEnd}));
    // The handler saw both phases but answered 0, so the simulator's own quit never happened.
    EXPECT_TRUE(Host::instance().commands.simulatorActions().empty());

    result = 1;
    Host::instance().runCommand("sim/operation/quit");
    // One run has a begin and an end phase, yet it counts as a single action.
    EXPECT_EQ(Host::instance().commands.simulatorActions().size(), 1u);
}

TEST_F(XpSystemServiceTest, EmptyCommandCallbackCreatesNothing) {
    asPlugin([] { service().createCommand("Korvid/overlay", "Show/hide Korvid overlay", nullptr); });
    EXPECT_EQ(Host::instance().commands.find("Korvid/overlay"), nullptr);
}

TEST_F(XpSystemServiceTest, DisableReleasesEverythingAndAFreshEnableStartsOver) {
    int oldCalls = 0;
    int newCalls = 0;
    auto oldMenu = counter(oldCalls);
    // The weak pointer observes the callback without keeping it alive.
    std::weak_ptr<XpSystemService::MenuCallback> watch = oldMenu;
    asPlugin([&] {
        service().createSubMenuItem("Advanced", "Sepia", oldMenu);
        service().createCommand("Korvid/overlay", "Show/hide Korvid overlay",
                                std::make_shared<XpSystemService::CommandCallback>([&](int) {
                                    ++oldCalls;
                                    return 1;
                                }));
    });
    // Dropping the local reference leaves the service as the only possible owner, so the pointer
    // expires only if disabling releases the callback.
    oldMenu.reset();
    asPlugin([] { service().onPluginDisabled(); });

    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(pluginsMenuItems().empty());
    // The command itself stays known to the host after the disable; only its handlers are gone.
    EXPECT_TRUE(Host::instance().commands.find("Korvid/overlay")->handlers.empty());

    asPlugin([&] {
        service().onPluginEnabled("Korvid");
        service().createSubMenuItem("Advanced", "Sepia", counter(newCalls));
    });
    // A single entry shows that enabling again built a new menu and did not bring back the old
    // one.
    EXPECT_EQ(pluginsMenuItems().size(), 1u);
    Host::instance().chooseMenu("Korvid > Advanced > Sepia");
    // No handler was registered after the second enable, so this run would raise oldCalls only if
    // the old one had survived.
    Host::instance().runCommand("Korvid/overlay");
    EXPECT_EQ(oldCalls, 0);
    EXPECT_EQ(newCalls, 1);
}

} // namespace
