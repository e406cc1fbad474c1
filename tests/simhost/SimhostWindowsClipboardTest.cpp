// simhost.exe's clipboard step under wine: the probe plug-in pastes what the scenario put there.
// The clipboard is one for the whole wine prefix, so this program runs alone with it.
#include "SimhostWindowsRun.h"
#include "simhost/probe_plugin/ProbePlugin.h"

#include <gtest/gtest.h>

using namespace simhost_windows;

TEST(SimhostWindows, ClipboardStepGivesThePluginTheExactText) {
    const std::vector<std::string> texts = {"Café crème, déjà vu", "Ελληνικά γράμματα", "東京タワーの夜景",
                                            "Prüfung 😀 end"};
    std::string scenario;
    for (const auto& text : texts) {
        scenario += "clipboard " + text + "\nmessage " + std::to_string(probe_plugin::kPasteMessage) + " 0\n";
    }
    auto run = runScenario(awkwardRoot("clipboard"), scenario, withProbe());

    ASSERT_EQ(run.exitCode, 0);
    std::vector<std::string> pasted;
    for (const std::string line : run.report["debugStrings"]) {
        if (line.starts_with(probe_plugin::kClipboardLine)) {
            pasted.push_back(line.substr(std::string(probe_plugin::kClipboardLine).size()));
        }
    }
    EXPECT_EQ(pasted, texts);
    EXPECT_EQ(util::GetClipboard(), texts.back());
}
