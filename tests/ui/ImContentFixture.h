#pragma once

#include "fixtures/LogSoFar.h"
#include "fixtures/SimhostFixture.h"
#include "foundation/Logger.h"
#include "kwui/ImWindow.h"

#include <gtest/gtest.h>
#include <imgui/imgui.h>
#include <imgui/imgui_internal.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace korvid::test {

// An immediate-mode window whose content the test supplies. Each frame keeps the text it showed
// (ImGui's own text log) and the item under the mouse.
class ContentWindow : public kwui::ImWindow {
public:
    ContentWindow() : ImWindow(450, 500, xplm_WindowDecorationRoundRectangle, false) {}

    std::function<void()> content;
    std::string shownText;
    ImGuiID hovered = 0;

    // One ImGui frame, built but not drawn.
    void buildFrame() { buildGUI(); }

protected:
    void doBuild() override {
        ImGui::LogToBuffer();
        if (content) {
            content();
        }
        shownText = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        // The scroll bar is the window's, not the content's.
        const ImGuiID scrollBar = ImGui::GetWindowScrollbarID(ImGui::GetCurrentWindow(), ImGuiAxis_Y);
        hovered = GImGui->HoveredId == scrollBar ? 0 : GImGui->HoveredId;
    }
};

// One hoverable item found by moving the mouse over the window: its ID and where it lies.
struct FoundItem {
    ImGuiID id = 0;
    int left = 0, top = 0, right = 0, bottom = 0;

    std::array<int, 2> centre() const { return {(left + right) / 2, (top + bottom) / 2}; }
};

// How often `part` occurs in `text`.
inline int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// Every item under a grid of mouse positions over the visible part of the window, top to bottom,
// then left to right. No button is down, so nothing is clicked.
inline std::vector<FoundItem> scanWindowItems(ContentWindow& window, int pluginId, int step = 4) {
    // Column borders are hoverable too, a few pixels wide.
    constexpr int kNarrowest = 12;
    simhost::Host& host = simhost::Host::instance();
    host.runFrame();
    int left = 0, top = 0, right = 0, bottom = 0;
    XPLMGetWindowGeometry(window.getXWindow(), &left, &top, &right, &bottom);
    std::map<ImGuiID, FoundItem> found;
    host.asPlugin(pluginId, [&] {
        for (int y = top - 1; y > bottom; y -= step) {
            for (int x = left + 1; x < right; x += step) {
                window.getCursor(x, y);
                window.buildFrame();
                if (window.hovered == 0) {
                    continue;
                }
                auto [place, isNew] = found.try_emplace(window.hovered, FoundItem{window.hovered, x, y, x, y});
                FoundItem& item = place->second;
                item.left = std::min(item.left, x);
                item.right = std::max(item.right, x);
                item.top = std::max(item.top, y);
                item.bottom = std::min(item.bottom, y);
            }
        }
        window.getCursor(0, 0);
        window.buildFrame();
    });
    std::vector<FoundItem> items;
    for (const auto& [id, item] : found) {
        if (item.right - item.left >= kNarrowest) {
            items.push_back(item);
        }
    }
    std::sort(items.begin(), items.end(),
              [](const FoundItem& a, const FoundItem& b) { return a.top != b.top ? a.top > b.top : a.left < b.left; });
    return items;
}

// A press and a release, each followed by a frame.
inline void tapAt(std::array<int, 2> at) {
    simhost::Host& host = simhost::Host::instance();
    host.mouse(xplm_MouseDown, at[0], at[1]);
    host.runFrame();
    host.mouse(xplm_MouseUp, at[0], at[1]);
    host.runFrame();
}

// The stand-in simulator at 1280 x 800, one content window at its default place (left 100,
// top 700, right 550, bottom 200) and a log of the test's own.
class ImContentTest : public SimhostFixture {
protected:
    static void SetUpTestSuite() { startHost("ui-im-content"); }

    void SetUp() override {
        logs = freshFolder("ui-im-content-logs/" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        logger::init(logs);
        window = asPlugin([] { return std::make_unique<ContentWindow>(); });
    }
    void TearDown() override {
        window.reset();
        logger::teardown();
    }

    std::string logText() { return logSoFar(logs); }

    std::vector<FoundItem> scanItems(int step = 4) { return scanWindowItems(*window, pluginId, step); }

    void tap(std::array<int, 2> at) { tapAt(at); }

    std::filesystem::path logs;
    std::unique_ptr<ContentWindow> window;
};

} // namespace korvid::test
