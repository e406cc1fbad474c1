/*
 * Feeds argument lists straight to the parser and checks the settings that come back, the
 * exceptions for input it cannot use and the scene chosen by default. Each list is parsed on its
 * own, so no state passes from one to the next.
 */
#include "simhost/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using simhost::CommandLine;

TEST(CommandLine, ReadsEveryOption) {
    // Flags such as `--no-gl` take no value, so the option after them must still be read as an
    // option; the bare last argument is the scenario.
    auto line = CommandLine::parse(
        {"--plugin",         "a.xpl",     "--plugin",     "b.xpl",       "--root",           "r",
         "--size",           "800x600",   "--scene",      "landscape",   "--xp-version",     "12000",
         "--language",       "2",         "--aircraft",   "A.acf",       "--ui-scale",       "1.5",
         "--desktop-origin", "-1920,-40", "--no-gl",      "--reverse-z", "--refuse-windows", "--gl-3.3",
         "--frames",         "4",         "--screenshot", "s.png",       "--report",         "r.json",
         "steps.txt"});
    EXPECT_EQ(line.plugins.size(), 2u);
    EXPECT_EQ(line.host.width, 800);
    EXPECT_EQ(line.host.height, 600);
    EXPECT_EQ(line.host.scene, simhost::SceneKind::landscape);
    EXPECT_EQ(line.host.xpVersion, 12000);
    EXPECT_EQ(line.host.language, 2);
    EXPECT_EQ(line.host.aircraft, "A.acf");
    EXPECT_FLOAT_EQ(line.host.uiScale, 1.5f);
    // The value starts with a minus sign as options do, yet is taken as a pair, left before
    // bottom.
    EXPECT_EQ(line.host.desktopLeft, -1920);
    EXPECT_EQ(line.host.desktopBottom, -40);
    EXPECT_FALSE(line.host.withGl);
    EXPECT_TRUE(line.host.reverseZ);
    EXPECT_TRUE(line.host.refuseWindows);
    EXPECT_EQ(line.host.glVersion.major, 3);
    EXPECT_EQ(line.host.glVersion.minor, 3);
    EXPECT_EQ(line.frames, 4);
    EXPECT_EQ(line.scenario, "steps.txt");
}

TEST(CommandLine, RejectsWhatItCannotUse) {
    // `800` lacks its height and `-10` its second coordinate, while `0x10` reads as a width of 0
    // and a height of 10.
    const std::vector<std::vector<std::string>> bad = {{"--size", "800"},
                                                       {"--size", "0x10"},
                                                       {"--frames"},
                                                       {"--frames", "two"},
                                                       {"--bogus"},
                                                       {"one.txt", "two.txt"},
                                                       {"--ui-scale", "0"},
                                                       {"--desktop-origin", "-10"},
                                                       {"--desktop-origin", "1,two"},
                                                       {"--scene", "moon"}};
    for (const auto& arguments : bad) {
        // An exception of whatever standard type will do, so a failed number conversion counts as
        // a refusal too.
        EXPECT_THROW(CommandLine::parse(arguments), std::exception) << arguments[0];
    }
}

TEST(CommandLine, DrawsTheTestCardUnlessToldOtherwise) {
    EXPECT_EQ(CommandLine::parse({}).host.scene, simhost::SceneKind::testCard);
    EXPECT_EQ(CommandLine::parse({"--scene", "test-card"}).host.scene, simhost::SceneKind::testCard);
}

} // namespace
