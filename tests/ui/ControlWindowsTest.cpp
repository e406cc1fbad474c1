/*
 * Shows four control window types through ui::showControlWindow with an expired Korvid pointer and
 * checks what the simulated host then holds. One templated helper takes each type through
 * creation, hiding, showing again, drawing and destruction. The same shared pointer is passed to
 * both show calls, so the second has an existing window to reuse.
 */
#include "ui/ControlWindows.h"
#include "ImContentFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace korvid::test {
namespace {

using ::testing::HasSubstr;

class ControlWindowsTest : public ImContentTest {
protected:
    void SetUp() override {
        ImContentTest::SetUp();
        window.reset();
    }

    // Made and shown again as the controller does; with the controller gone it draws nothing but
    // its warning.
    template <typename Window> void checkWindow(const char* title, const char* category) {
        SCOPED_TRACE(title);
        std::shared_ptr<Window> made;
        asPlugin([&] { ui::showControlWindow(made, std::weak_ptr<Korvid>()); });
        // A failure here leaves only this helper, so the test still goes on to the next window
        // type.
        ASSERT_NE(made, nullptr);
        expectPlaced(*made);
        EXPECT_EQ(host().windows.get(made->getXWindow())->title, title);

        // Closed by the user, shown again from the menu: the same window, where it was.
        made->setVisible(false);
        // A raw pointer compares identity without adding a second owner.
        const Window* first = made.get();
        asPlugin([&] { ui::showControlWindow(made, std::weak_ptr<Korvid>()); });
        EXPECT_EQ(made.get(), first);
        expectPlaced(*made);

        // The result is dropped so that the warning has to come from the two frames below.
        logText();
        host().runFrames(2);
        EXPECT_THAT(logText(), HasSubstr(std::string("[") + category + ":warn] Can't lock Korvid pointer"));
        asPlugin([&] { made.reset(); });
    }

    static void expectPlaced(const kwui::FloatingWindow& made) {
        int left = 0, top = 0, right = 0, bottom = 0;
        XPLMGetWindowGeometry(made.getXWindow(), &left, &top, &right, &bottom);
        // Y grows upward: 500 - 50 gives a width of 450, and 600 - 100 a height of 500.
        EXPECT_EQ(left, 50);
        EXPECT_EQ(top, 600);
        EXPECT_EQ(right, 500);
        EXPECT_EQ(bottom, 100);
        EXPECT_TRUE(made.isVisible());
    }
};

TEST_F(ControlWindowsTest, EachIsFourHundredFiftyByFiveHundredAtFiftyAHundredAndShownAgainAfterClosing) {
    checkWindow<KorvidEffectsControlWindow>("Korvid Effects Control", "EffectsControlWindow");
    checkWindow<QuickPresetConfigWindow>("Korvid Quick Preset Control", "QuickPresetConfigWindow");
    checkWindow<ScreenshotOverlayControls>("Screnshot Overlay", "KorvidOverlay");
    checkWindow<KorvidTestControlPanel>("Korvid", "KorvidOverlay");
}

} // namespace
} // namespace korvid::test
