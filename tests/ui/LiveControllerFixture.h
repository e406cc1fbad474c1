/*
 * Starts one simulator for a whole test suite and gives each test a new controller in it. A
 * derived suite must call startLiveHost() from SetUpTestSuite(), since SetUp() relies on the GL
 * entry points and the system service being ready; SetUp() and TearDown() then pair enabling with
 * disabling around the controller's life.
 */
#pragma once

#include "fixtures/LogSoFar.h"
#include "fixtures/SimhostFixture.h"
#include "foundation/Logger.h"
#include "plugin/GlLoader.h"
#include "plugin/Korvid.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace korvid::test {

// A live controller inside the stand-in simulator (by default 1280 x 800 pixels), made as the
// plug-in's enable makes it, with the built-in presets in the plug-in folder and a log of the
// test's own.
class LiveControllerTest : public SimhostFixture {
protected:
    static void startLiveHost(const std::string& rootName, float uiScale = 1.0f, int width = 1280, int height = 800) {
        startHost(rootName, [uiScale, width, height](simhost::HostOptions& options) {
            options.width = width;
            options.height = height;
            options.uiScale = uiScale;
        });
        const auto plugin = host().root() / "Resources/plugins/Korvid";
        std::filesystem::create_directories(plugin / "presets");
        // Overwriting lets a copy into a folder that already holds presets succeed instead of
        // throwing.
        std::filesystem::copy(std::filesystem::path(KORVID_SOURCE_DIR) / "resources/presets", plugin / "presets",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        // A failed assertion leaves only this lambda, skipping init().
        asPlugin([] {
            ASSERT_TRUE(LoadGlEntryPoints());
            XpSystemService::getInstance().init();
        });
    }

    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        logs = freshFolder(std::string("live-controller-logs/") + test->test_suite_name() + "/" + test->name());
        // The log opens before the controller is made, so messages from its construction reach
        // logText().
        logger::init(logs);
        asPlugin([this] {
            XpSystemService::getInstance().onPluginEnabled("Korvid");
            controller = std::make_shared<Korvid>(std::make_shared<XpEnvironment>());
        });
    }

    void TearDown() override {
        // The controller goes while the service is still enabled, and the log closes last, after
        // anything they write on the way out.
        asPlugin([this] {
            controller.reset();
            XpSystemService::getInstance().onPluginDisabled();
        });
        logger::teardown();
    }

    std::string logText() { return logSoFar(logs); }

    std::filesystem::path logs;
    std::shared_ptr<Korvid> controller;
};

} // namespace korvid::test
