// Heap allocations of whole simulator frames with a live controller, counted by this program's
// own operator new: once a built-in preset is applied and drawn a few times, a frame allocates
// nothing, with the overlay hidden or shown.
#include "fixtures/CountingOperatorNew.h"
#include "ui/LiveControllerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>

namespace {

class FrameAllocations : public korvid::test::LiveControllerTest,
                         public ::testing::WithParamInterface<std::tuple<const char*, bool>> {
protected:
    static void SetUpTestSuite() { startLiveHost("frame-allocations", 1.0f, 320, 200); }

    void selectPreset(const std::string& name) {
        const auto& names = controller->getPresetNames();
        const auto found = std::find(names.begin(), names.end(), name);
        ASSERT_NE(found, names.end()) << name << " among " << ::testing::PrintToString(names);
        asPlugin([&] { controller->onPresetSelect(static_cast<std::uint64_t>(found - names.begin())); });
    }
};

TEST_P(FrameAllocations, NoneOnceThePresetIsDrawn) {
    const auto [preset, overlayShown] = GetParam();
    host().runFrame();
    selectPreset(preset);
    asPlugin([&] { controller->setXpUiOverlayActive(overlayShown); });
    // The first frames make the frame buffers, programs and glyph atlases.
    host().runFrames(5);
    const std::size_t before = korvid::test::heapAllocations.load();
    host().runFrames(5);
    EXPECT_EQ(korvid::test::heapAllocations.load() - before, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    EveryBuiltInPreset, FrameAllocations,
    ::testing::Combine(::testing::Values("Default", "Cinematic", "Golden Hour", "Vintage", "Crisp"), ::testing::Bool()),
    [](const auto& info) {
        std::string name = std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "WithOverlay" : "");
        std::erase(name, ' ');
        return name;
    });

} // namespace
