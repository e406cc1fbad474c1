/*
 * Makes a loaded plug-in damage OpenGL state on request and checks that the host reports each
 * fault under the callback that caused it. The request is the text "callback fault" in an
 * environment variable: faultsOf sets it around one action and returns just what that action
 * added, and trigger turns a callback's name into the action. The suite shares one host and one
 * plug-in, so each test ends with the variable cleared and the checks on. The last test passes the
 * same variable to the simhost program, run as a process of its own.
 */
#include "XPLM.h"
#include "fixtures/SimhostFixture.h"
#include "fixtures/gl_state_plugin/GlStatePlugin.h"
#include "simhost/Host.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace gl_state = korvid::test::gl_state;

// The table below expects the viewport (1, 1, 318, 198), which is this size less one pixel on each
// side: 320 - 2 by 200 - 2. A change here has to be made there too.
constexpr int kWidth = 320;
constexpr int kHeight = 200;

// The GL state test plug-in loaded from its binary into this process.
class GlStateChecks : public korvid::test::SimhostFixture {
protected:
    static void SetUpTestSuite() {
        // A value inherited from the shell would otherwise be in force while the plug-in starts.
        unsetenv(gl_state::kFaultVariable);
        startHost("gl-state-checks", [](simhost::HostOptions& options) {
            options.width = kWidth;
            options.height = kHeight;
        });
        host().loadPlugin(KORVID_GL_STATE_PLUGIN);
        ASSERT_TRUE(host().startPlugins());
        ASSERT_TRUE(host().enablePlugins());
    }
    // The host outlives each test, and CanBeTurnedOff ends with the checks off: without this reset
    // the tests after it would see no faults.
    void TearDown() override {
        unsetenv(gl_state::kFaultVariable);
        host().setGlStateChecks(true);
    }

    // The faults one action adds while the plug-in does `fault`.
    template <typename Action> static std::vector<std::string> faultsOf(const std::string& fault, Action action) {
        // The list still holds the faults of earlier actions, so its length marks where the new
        // ones begin: with 3 before and 5 after, the last two are returned. A count stays valid
        // when the list grows, where an iterator might not.
        const std::size_t before = host().glStateFaults().size();
        setenv(gl_state::kFaultVariable, fault.c_str(), 1);
        action();
        unsetenv(gl_state::kFaultVariable);
        const auto& all = host().glStateFaults();
        return {all.begin() + static_cast<std::ptrdiff_t>(before), all.end()};
    }
};

// An empty text would be found in any line, so callers handle an empty expectation before they
// ask.
bool anyContains(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.find(text) != std::string::npos; });
}

struct FaultCase {
    const char* callback;
    const char* fault;
    const char* reported; // empty: nothing may be reported
    // empty: nothing further is checked
    const char* notReported;
};

// "draw" and "window" both end in the last branch, since one frame runs both kinds of callback.
void trigger(const std::string& callback) {
    auto& host = simhost::Host::instance();
    if (callback == "click") {
        // The middle of the plug-in's window, so the click lands inside it whatever its edges are.
        host.click((gl_state::kLeft + gl_state::kRight) / 2, (gl_state::kBottom + gl_state::kTop) / 2);
    } else if (callback == "menu") {
        // A failed ASSERT returns from this function only: the test is marked failed but its
        // caller goes on.
        ASSERT_TRUE(host.chooseMenu(gl_state::kMenuPath));
    } else if (callback == "command") {
        ASSERT_TRUE(host.runCommand(gl_state::kCommand));
    } else {
        host.runFrame();
    }
}

// Callbacks and states: each fault is named with the callback that did it; a change made through
// the simulator's own functions to the state it owns is no fault.
const FaultCase kFaultCases[] = {
    {"draw", "viewport", "draw callback (phase 50, after) left GL_VIEWPORT (1, 1, 318, 198) -> (0, 0, 7, 7)", ""},
    {"window", "program", "window draw \"GL state\" left GL_CURRENT_PROGRAM", ""},
    {"click", "texture", "window click \"GL state\" left GL_TEXTURE_BINDING_2D of unit 2", ""},
    {"draw", "texture",
     "draw callback (phase 50, after) changed GL_TEXTURE_BINDING_2D of unit 2 behind XPLMBindTexture2d", ""},
    {"draw", "unpack-buffer", "draw callback (phase 50, after) left GL_PIXEL_UNPACK_BUFFER_BINDING", ""},
    {"window", "pack-buffer", "window draw \"GL state\" left GL_PIXEL_PACK_BUFFER_BINDING", ""},
    {"menu", "multisample", "menu handler \"GL state > Fault\" left GL_MULTISAMPLE 0 -> 1", ""},
    {"command", "blend-behind",
     "command handler \"korvid_test/gl_state_fault\" changed GL_BLEND behind XPLMSetGraphicsState (recorded 0, GL 1)",
     ""},
    {"window", "bind-through", "window draw \"GL state\" left GL_TEXTURE_BINDING_2D of unit 2", "behind"},
    {"draw", "blend-through", "", ""},
    {"menu", "none", "", ""},
};

class GlStateFault : public GlStateChecks, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(GlStateFault, IsReportedWithItsCallbackAndState) {
    const FaultCase& entry = GetParam();
    // The plug-in gets both words, such as "draw viewport", so the other callbacks that run in the
    // same frame can tell that the fault is not theirs.
    const auto faults = faultsOf(std::string(entry.callback) + " " + entry.fault, [&] { trigger(entry.callback); });
    if (std::string(entry.reported).empty()) {
        EXPECT_EQ(faults, std::vector<std::string>{});
        return;
    }
    EXPECT_TRUE(anyContains(faults, entry.reported)) << ::testing::PrintToString(faults);
    // Used by "bind-through": the texture left bound is a fault, but it was bound through XPLM, so
    // it must not be called a change behind XPLM's back.
    if (*entry.notReported != '\0') {
        EXPECT_FALSE(anyContains(faults, entry.notReported)) << ::testing::PrintToString(faults);
    }
}

INSTANTIATE_TEST_SUITE_P(CallbacksAndStates, GlStateFault, ::testing::ValuesIn(kFaultCases));

TEST_F(GlStateChecks, CanBeTurnedOff) {
    host().setGlStateChecks(false);
    // The same request as the table's first case, which is reported while the checks are on.
    EXPECT_EQ(faultsOf("draw viewport", [] { host().runFrame(); }), std::vector<std::string>{});
}

// The scene and the windows' drawing set what they need: the non-default state left for the
// plug-ins changes none of simhost's own pixels.
TEST_F(GlStateChecks, SimhostsOwnDrawingIsTheSameWithTheStateLeftForPlugins) {
    host().setGlStateChecks(false);
    host().runFrame();
    const auto plain = host().readPixels();
    host().setGlStateChecks(true);
    host().runFrame();
    EXPECT_TRUE(plain == host().readPixels());
}

// As the simulator does, a change to a state it believes set is skipped: one made with OpenGL
// behind its back stays, and is named.
TEST_F(GlStateChecks, TheGraphicsStateAndTextureCachesSkipWhatTheyBelieveSet) {
    // With nothing recorded, the next call cannot be skipped and has to reach OpenGL.
    host().graphicsState.forget();
    XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glDisable(GL_BLEND);
    // The same values as before, so the call is skipped and blending stays off.
    XPLMSetGraphicsState(0, 1, 0, 0, 1, 0, 0);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    GLuint textures[2] = {};
    glGenTextures(2, textures);
    XPLMBindTexture2d(static_cast<int>(textures[0]), 1);
    // Puts the second texture on unit 1 without the host's knowledge. The repeated bind of the
    // first one is then skipped, so unit 1 still holds the second.
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glActiveTexture(GL_TEXTURE0);
    XPLMBindTexture2d(static_cast<int>(textures[0]), 1);
    // The binding query answers for the active unit, so unit 1 has to be active to be read.
    glActiveTexture(GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(bound), textures[1]);

    // Compares the records with OpenGL, so it has to come before the records are dropped.
    const auto behind = host().graphicsState.changedBehind();
    EXPECT_TRUE(anyContains(behind, "GL_BLEND behind XPLMSetGraphicsState (recorded 1, GL 0)"));
    EXPECT_TRUE(anyContains(behind, "GL_TEXTURE_BINDING_2D of unit 1 behind XPLMBindTexture2d"));
    // OpenGL may give a deleted texture's number to a new one, and a record still holding that
    // number would have its bind skipped.
    host().graphicsState.forget();
    glDeleteTextures(2, textures);
}

// The simhost program fails a run with a fault, saying it, unless told not to check.
TEST_F(GlStateChecks, TheSimhostProgramFailsTheRunWithTheMessage) {
    const auto folder = korvid::test::freshFolder("gl-state-program");
    const auto errors = folder / "errors.txt";
    const std::string command = std::string(KORVID_SIMHOST) + " --plugin " + KORVID_GL_STATE_PLUGIN + " --root " +
                                (folder / "root").string() + " --size 320x200 --frames 2";
    setenv(gl_state::kFaultVariable, "draw viewport", 1);
    // The child process inherits the variable set above. Both runs have the same fault and root
    // folder and differ only in the switch, so the switch alone accounts for the different exit
    // codes.
    const int failed = std::system((command + " 2>" + errors.string()).c_str());
    const int unchecked = std::system((command + " --no-gl-state-checks 2>/dev/null").c_str());
    unsetenv(gl_state::kFaultVariable);
    // std::system returns a wait status, not an exit code: WEXITSTATUS means something only after
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(failed));
    EXPECT_EQ(WEXITSTATUS(failed), 4);
    std::ifstream in(errors);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("simhost: GL state: draw callback (phase 50, after) left GL_VIEWPORT"), std::string::npos)
        << text;
    ASSERT_TRUE(WIFEXITED(unchecked));
    EXPECT_EQ(WEXITSTATUS(unchecked), 0);
}

} // namespace
