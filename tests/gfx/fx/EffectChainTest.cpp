// The fused drawing of runs of pixel-by-pixel effects against the same list drawn effect by effect,
// over effect orders and on/off patterns, in place on one frame buffer as the controller runs it.
#include "gfx/fx/EffectChain.h"
#include "EffectFixture.h"
#include "fixtures/LogSoFar.h"
#include "fixtures/SimhostRun.h"
#include "foundation/Logger.h"
#include "gfx/fx/ColorTemp.h"
#include "gfx/fx/Curves.h"
#include "gfx/fx/FilmGrain.h"
#include "gfx/fx/LiftGammaGain.h"
#include "gfx/fx/LumaSharpen.h"
#include "gfx/fx/Saturation.h"
#include "gfx/fx/Sepia.h"
#include "gfx/fx/Vignette.h"
#include "gfx/fx/shaders/color_effect.vert.glsl.h"

#include <map>

namespace korvid::test {
namespace {

using gfx::fx::Effect;
using EffectList = std::vector<std::shared_ptr<Effect>>;

// A sepia whose program is another: one that does not compile, or one that compiles alone but not
// inside a run (a word that later GLSL versions reserve).
class SepiaWithProgram : public gfx::fx::Sepia {
public:
    // Sepia's constructor has already made its pass, so only the program is exchanged; the global
    // uniforms and the pass itself stay Sepia's.
    explicit SepiaWithProgram(const char* fragment) {
        windowPasses.front().shader = std::make_shared<gfx::shader::Shader>(
            "replaced", korvid::glsl::gfx::fx::shaders::color_effect_vert, fragment,
            gfx::shader::UniformList{gfx::shader::Shader::builtInUniform(gfx::shader::BuiltInVarRef::colorTexture, 0)});
    }
};

// The undeclared name `nope` stops the fragment stage from compiling.
constexpr const char* notCompiling = "#version 460\nout vec4 oFragment;\nvoid main() { oFragment = nope; }\n";
// `sample` is an ordinary name in GLSL 3.30 and a keyword from 4.00 on. Alone, the program halves
// the colour, so leaving this effect out would show in the picture.
constexpr const char* compilingOnlyAlone =
    "#version 330 core\nin vec2 pTexCoords;\nout vec4 oFragment;\nuniform sampler2D uColorTexture;\n"
    "void main() {\n    float sample = 0.5;\n"
    "    oFragment = vec4(texture(uColorTexture, pTexCoords).rgb * sample, 1.0);\n}\n";

// Every effect with values that change the picture.
std::map<std::string, std::shared_ptr<Effect>> madeEffects() {
    auto curves = std::make_shared<gfx::fx::Curves>();
    auto liftGammaGain = std::make_shared<gfx::fx::LiftGammaGain>();
    auto colorTemp = std::make_shared<gfx::fx::ColorTemp>();
    auto saturation = std::make_shared<gfx::fx::Saturation>();
    auto sepia = std::make_shared<gfx::fx::Sepia>();
    auto vignette = std::make_shared<gfx::fx::Vignette>();
    auto filmGrain = std::make_shared<gfx::fx::FilmGrain>();
    // Writes the value without pushing it: no program is linked yet, and the first draw copies the
    // values in when it links. An unknown uniform name throws from at().
    const auto set = [](Effect& effect, const char* name, const UniformValue& value) {
        gfx::fx::GlobalUniform& global = effect.getGlobalUniforms().at(name);
        global.value = value;
    };
    set(*curves, "uContrast", 0.3f);
    set(*liftGammaGain, "uRGB_Lift", glm::vec3(1.04f, 0.97f, 1.0f));
    set(*liftGammaGain, "uRGB_Gamma", glm::vec3(0.95f, 1.05f, 1.1f));
    set(*liftGammaGain, "uRGB_Gain", glm::vec3(1.05f, 1.0f, 0.95f));
    set(*colorTemp, "uTemp", -0.2f);
    set(*saturation, "uAdjustment", 1.2f);
    set(*sepia, "uIntensity", 0.2f);
    set(*vignette, "uIntensity", 0.4f);
    set(*filmGrain, "uIntensity", 0.1f);
    // The keys are the names a ChainCase uses. Each call makes new effects, so a switched-off pass
    // or a changed value does not reach the next test.
    return {{"curves", curves},
            {"lgg", liftGammaGain},
            {"temp", colorTemp},
            {"saturation", saturation},
            {"sepia", sepia},
            {"vignette", vignette},
            {"grain", filmGrain},
            {"sharpen", std::make_shared<gfx::fx::LumaSharpen>()},
            {"broken", std::make_shared<SepiaWithProgram>(notCompiling)},
            {"aloneOnly", std::make_shared<SepiaWithProgram>(compilingOnlyAlone)}};
}

// A whole-number value that chooses what an effect's source computes (a mode, a shape, an exponent).
struct Choice {
    const char* effect;
    const char* uniform;
    int value;
};

// One list of effects and what its fused frame must cost. Names in passesOff and choices are
// looked up in the map of all made effects, so they take effect only if the name is also in
// `effects`.
struct ChainCase {
    const char* name;
    std::vector<const char*> effects;
    std::vector<const char*> passesOff;
    // Full-screen draws of the fused frame.
    int fusedDraws;
    // True where the chain has to give up on a fused program and say so in the log.
    bool fallbackLogged = false;
    std::vector<Choice> choices = {};
};

// GoogleTest finds this by its name and argument type and prints the case's name in place of its
// raw bytes.
void PrintTo(const ChainCase& chainCase, std::ostream* out) {
    *out << chainCase.name;
}

const std::vector<const char*> sevenInListOrder{"curves", "lgg", "temp", "saturation", "sepia", "vignette", "grain"};

// Each test owns a fresh set of effects and a fresh chain. `effects` finds an effect by name and
// `list` holds the drawing order; both share the same objects.
class EffectChainTest : public EffectFixture, public ::testing::WithParamInterface<ChainCase> {
protected:
    static constexpr int width = 48;
    static constexpr int height = 27;

    void SetUp() override {
        EffectFixture::SetUp();
        logs = freshFolder("effect-chain-logs");
        // The logger has to run before the first draw, since the tests read the fallback message
        // back from this folder.
        logger::init(logs);
        // The time stays fixed for the whole test, so repeated frames can be compared pixel for
        // pixel.
        frame.runningTime = 12.5f;
        frame.ndcNearClip = -1.0f;
        effects = madeEffects();
        for (const char* name : GetParam().effects) {
            list.push_back(effects.at(name));
        }
        for (const char* name : GetParam().passesOff) {
            // The list shares this effect, so switching the pass off here also changes what the
            // chain sees.
            effects.at(name)->getWindowPasses().front().active = false;
        }
        for (const Choice& choice : GetParam().choices) {
            // Stored as an int, which is how the changing-value test later tells choices from
            // plain float settings.
            effects.at(choice.effect)->getGlobalUniforms().at(choice.uniform).value = choice.value;
        }
    }
    void TearDown() override {
        logger::teardown();
        EffectFixture::TearDown();
    }

    // A test card: hue across, brightness up, a white and a black bar.
    static Picture testCard() {
        Picture card;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float u = static_cast<float>(x) / (width - 1);
                const float v = static_cast<float>(y) / (height - 1);
                // Each channel peaks at its own place across the width: a third of the way along
                // gives yellow (1, 1, 0), two thirds gives magenta (1, 0, 1). The factor v then
                // fades the column to black towards row 0.
                glm::vec3 colour =
                    glm::clamp(glm::abs(glm::vec3(u * 6 - 3, 2 - u * 6, 4 - u * 6)) * -1.0f + 2.0f, 0.0f, 1.0f) * v;
                // The lowest three rows alternate white and black from pixel to pixel, which gives
                // the extremes 255 and 0 and the steepest change between neighbours.
                if (y < 3) {
                    colour = glm::vec3(x % 2 == 0 ? 1.0f : 0.0f);
                }
                card.push_back(toPixel(colour));
            }
        }
        return card;
    }

    // The list drawn on the test card in place: the draw target is the colour copy.
    Picture drawn(const std::function<void()>& draw) {
        // The card is loaded anew for each drawing, because drawing in place overwrites it.
        setInput(width, height, testCard());
        // Must follow setInput, which points the draw target at the separate destination buffer.
        objects.drawFramebuffer = static_cast<GLint>(objects.colorCopy->getId());
        GLuint query = 0;
        glGenQueries(1, &query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        draw();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint primitives = 0;
        // Asking for the result waits until the GPU has finished the query.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        glDeleteQueries(1, &query);
        // The full-screen quad is two triangles, so 6 generated primitives mean 3 draws. Blits
        // generate none and are not counted.
        draws = static_cast<int>(primitives / 2);
        const std::vector<std::uint8_t> bytes = readPixels(objects.colorCopy->getId(), 0, 0, width, height);
        Picture pixels(bytes.size() / 4);
        for (std::size_t index = 0; index < pixels.size(); ++index) {
            pixels[index] = Pixel(bytes[4 * index], bytes[4 * index + 1], bytes[4 * index + 2], bytes[4 * index + 3]);
        }
        return pixels;
    }

    std::filesystem::path logs;
    std::map<std::string, std::shared_ptr<Effect>> effects;
    EffectList list;
    // Kept across the frames of a test, so a second frame can reuse what the first one built.
    gfx::fx::EffectChain chain;
    // Full-screen draws of the latest drawn() call; the next call overwrites it.
    int draws = 0;
};

// The effect-by-effect frame is drawn first and the fused one second, so `draws` holds the fused
// count when it is checked.
TEST_P(EffectChainTest, FusedFrameIsWithinOneStepOfTheEffectByEffectFrame) {
    const Picture byEffect = drawn([this] { gfx::fx::EffectChain::drawEffectByEffect(params, list); });
    const Picture fused = drawn([this] { chain.draw(params, list); });
    EXPECT_EQ(draws, GetParam().fusedDraws);
    int largest = 0;
    for (std::size_t index = 0; index < fused.size(); ++index) {
        for (int channel = 0; channel < 4; ++channel) {
            largest = std::max(largest, std::abs(int(fused[index][channel]) - int(byEffect[index][channel])));
        }
    }
    EXPECT_LE(largest, 1);
    // A second frame draws the same and builds nothing more.
    const Picture again = drawn([this] { chain.draw(params, list); });
    EXPECT_EQ(again, fused);
    const std::string log = logSoFar(logs);
    const std::string fallback = "its effects are drawn one by one";
    EXPECT_EQ(log.find(fallback) != std::string::npos, GetParam().fallbackLogged) << log;
    // The first and last match agree when the message is there once, and also when it is missing,
    // as both are then npos. Two fused frames have been drawn by now, so a message repeated per
    // frame would fail.
    EXPECT_EQ(log.find(fallback), log.rfind(fallback)) << "said once";
}

TEST_P(EffectChainTest, AValueChangedInsideARunShowsInTheNextFrame) {
    // This frame builds and links the programs with the old values, so the next one has to pick up
    // the change.
    drawn([this] { chain.draw(params, list); });
    for (const auto& effect : list) {
        for (auto& [name, global] : effect->getGlobalUniforms()) {
            if (const float* value = std::get_if<float>(&global.value)) {
                // For example, a contrast of 0.3 becomes 0.25. The programs are linked by now, so
                // push() is needed to hand the value on.
                global.value = *value * 0.5f + 0.1f;
                global.push();
            }
            // Another mode, shape or exponent calls for another build of the effect's source.
            if (const int* value = std::get_if<int>(&global.value)) {
                // For example, formula 7 becomes 8, and the out-of-range 12 becomes 13. Fused and
                // single drawing must agree for both.
                global.value = *value + 1;
                global.push();
            }
        }
    }
    // The fused frame comes first, so it cannot profit from anything the effect-by-effect drawing
    // updates.
    const Picture fused = drawn([this] { chain.draw(params, list); });
    const Picture byEffect = drawn([this] { gfx::fx::EffectChain::drawEffectByEffect(params, list); });
    for (std::size_t index = 0; index < fused.size(); ++index) {
        for (int channel = 0; channel < 3; ++channel) {
            ASSERT_NEAR(fused[index][channel], byEffect[index][channel], 1) << "pixel " << index;
        }
    }
}

// The expected counts follow from where runs break. In BrokenBySharpening, curves and lgg make one
// draw, sharpen a second, and the last three effects a third. A switched-off sepia splits its list
// into curves and then temp with saturation: two draws. The broken effect draws nothing, which
// leaves the runs on either side of it. When the run's own program fails, its three effects cost
// one draw each and the fallback is logged.
INSTANTIATE_TEST_SUITE_P(
    OrdersAndSwitches, EffectChainTest,
    ::testing::Values(
        ChainCase{"RunOfOne", {"sepia"}, {}, 1}, ChainCase{"RunOfTwo", {"curves", "saturation"}, {}, 1},
        ChainCase{"RunOfSeven", sevenInListOrder, {}, 1},
        ChainCase{"RunOfSevenReversed", {"grain", "vignette", "sepia", "saturation", "temp", "lgg", "curves"}, {}, 1},
        ChainCase{"BrokenBySharpening", {"curves", "lgg", "sharpen", "vignette", "grain", "temp"}, {}, 3},
        ChainCase{"SharpeningFirst", {"sharpen", "sepia", "saturation"}, {}, 2},
        ChainCase{"PassSwitchedOff", {"curves", "sepia", "temp", "saturation"}, {"sepia"}, 2},
        ChainCase{"OwnProgramDoesNotCompile", {"curves", "lgg", "broken", "vignette"}, {}, 2},
        ChainCase{"RunProgramDoesNotCompile", {"curves", "aloneOnly", "sepia"}, {}, 3, true},
        ChainCase{"OtherChoices",
                  sevenInListOrder,
                  {},
                  1,
                  false,
                  {{"curves", "uMode", 0},
                   {"curves", "uFormula", 7},
                   {"vignette", "uSlope", 5},
                   {"saturation", "uCoefficientMode", 0},
                   {"grain", "uSignalToNoiseRatio", 0}}},
        ChainCase{"ChoicesOutsideTheirRange",
                  sevenInListOrder,
                  {},
                  1,
                  false,
                  {{"curves", "uMode", 7},
                   {"curves", "uFormula", 12},
                   {"vignette", "uType", 9},
                   {"vignette", "uSlope", 40},
                   {"saturation", "uCoefficientMode", 30},
                   {"grain", "uSignalToNoiseRatio", -3}}},
        ChainCase{"BorderShapes",
                  sevenInListOrder,
                  {},
                  1,
                  false,
                  {{"curves", "uMode", 1},
                   {"vignette", "uType", 4},
                   {"saturation", "uCoefficientMode", 9},
                   {"grain", "uSignalToNoiseRatio", 7}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvid::test
