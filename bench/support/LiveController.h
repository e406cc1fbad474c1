#pragma once

#include "foundation/Logger.h"
#include "gfx/ScopedSimulatorGlState.h"
#include "plugin/GlLoader.h"
#include "plugin/Korvid.h"
#include "plugin/XpEnvironment.h"
#include "plugin/XpSystemService.h"
#include "simhost/Host.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

namespace bench {

// A controller inside the host, made as the plug-in's enable makes it, with the built-in presets
// in its plug-in folder; for the benchmark programs that link the controller.
struct LiveController {
    int pluginId = 0;
    std::shared_ptr<korvid::Korvid> controller;

    explicit LiveController(simhost::Host& host) {
        const auto plugin = host.root() / "Resources/plugins/Korvid";
        std::filesystem::create_directories(plugin / "presets");
        std::filesystem::copy(std::filesystem::path(KORVID_SOURCE_DIR) / "resources/presets", plugin / "presets",
                              std::filesystem::copy_options::overwrite_existing |
                                  std::filesystem::copy_options::recursive);
        pluginId = host.registerTestPlugin("Korvid", plugin / "lin_x64/Korvid.xpl");
        logger::init(host.root() / "bench-logs");
        host.asPlugin(pluginId, [this] {
            if (!korvid::LoadGlEntryPoints()) {
                std::cerr << "no GL entry points\n";
                std::exit(1);
            }
            // As the plug-in's start does: every callback keeps the simulator's GL state, which the
            // frame's cost includes.
            gfx::ScopedSimulatorGlState::keepAcrossCallbacks();
            XpSystemService::getInstance().init();
            XpSystemService::getInstance().onPluginEnabled("Korvid");
            controller = std::make_shared<korvid::Korvid>(std::make_shared<korvid::XpEnvironment>());
        });
    }
};

} // namespace bench
