// The fused drawing of runs of pixel-by-pixel effects against the same list drawn effect by effect,
// over effect orders and on/off patterns, in place on one frame buffer as the controller runs it.
#include "gfx/chain/EffectChain.h"
#include "gfx/fx/EffectFixture.h"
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

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <random>

namespace korvid::test {
namespace {

using gfx::fx::Effect;
using EffectList = std::vector<std::shared_ptr<Effect>>;

// A sepia whose program is another: one that does not compile, or one that compiles alone but not
// inside a run (a word that later GLSL versions reserve).
class SepiaWithProgram : public gfx::fx::Sepia {
public:
    // The base constructor has already built Sepia's passes; only the first window pass gets
    // another shader. Its uniform list names just the colour texture, the one uniform these
    // fragment sources read.
    explicit SepiaWithProgram(const char* fragment) {
        windowPasses.front().shader = std::make_shared<gfx::shader::Shader>(
            "replaced", korvid::glsl::gfx::fx::shaders::color_effect_vert, fragment,
            gfx::shader::UniformList{gfx::shader::Shader::builtInUniform(gfx::shader::BuiltInVarRef::colorTexture, 0)});
    }
};

// The name nope is not declared, so this source fails even when compiled on its own.
constexpr const char* notCompiling = "#version 460\nout vec4 oFragment;\nvoid main() { oFragment = nope; }\n";
// In GLSL 3.30 sample is an ordinary name, but from 4.00 on it is a keyword, so this source
// depends on its own version line to compile.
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
    const auto set = [](Effect& effect, const char* name, const UniformValue& value) {
        // at() throws for an unknown name, so a renamed uniform fails the set-up instead of
        // leaving the effect at its default unnoticed.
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
    // The keys are the names that the case tables below use to pick effects; a name missing here
    // makes the lookup in SetUp throw.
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

struct ChainCase {
    const char* name;
    std::vector<const char*> effects;
    // Effects whose first window pass is switched off; they stay in the list and keep their
    // position.
    std::vector<const char*> passesOff;
    // Full-screen draws of the fused frame.
    int fusedDraws;
    // Whether the log must say that a run could not be drawn as one program and its effects were
    // drawn singly.
    bool fallbackLogged = false;
    std::vector<Choice> choices = {};
};

// GoogleTest finds this overload by argument-dependent lookup and shows the case's name in
// failures instead of its raw bytes.
void PrintTo(const ChainCase& chainCase, std::ostream* out) {
    *out << chainCase.name;
}

const std::vector<const char*> sevenInListOrder{"curves", "lgg", "temp", "saturation", "sepia", "vignette", "grain"};

// Draws an effect list on a test card both ways, in place on one frame buffer as the controller runs
// it, at a size where one program's arithmetic differing from another's shows in some pixel.
class ChainFrames : public EffectFixture {
protected:
    static constexpr int width = 1280;
    static constexpr int height = 720;

    void SetUp() override {
        EffectFixture::SetUp();
        // A new folder for each test, so that the search through the log sees only what this test
        // wrote.
        logs = freshFolder("effect-chain-logs");
        logger::init(logs);
        // A fixed time, so the two frames under comparison differ in nothing but the way they are
        // drawn.
        frame.runningTime = 12.5f;
        frame.ndcNearClip = -1.0f;
        // Made anew for each test, because the tests change uniform values and switch passes off
        // on these shared objects.
        effects = madeEffects();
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
                // Each channel is a tent over x, cut off at 1 and scaled by the row's brightness.
                // In the top row this gives green at u = 1/6, yellow at 1/3, white at 1/2, magenta
                // at 2/3 and blue at 5/6, with both edges black.
                glm::vec3 colour =
                    glm::clamp(glm::abs(glm::vec3(u * 6 - 3, 2 - u * 6, 4 - u * 6)) * -1.0f + 2.0f, 0.0f, 1.0f) * v;
                // The lowest three rows would be nearly black. They alternate white and black from
                // pixel to pixel instead, the steepest edges a picture can hold.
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
        // Drawing in place overwrites the input, so the card is restored before each frame;
        // otherwise the second frame would start from the first one's result.
        setInput(width, height, testCard());
        objects.drawFramebuffer = static_cast<GLint>(objects.colorCopy->getId());
        GLuint query = 0;
        glGenQueries(1, &query);
        // Counts the primitives of everything drawn until glEndQuery, so the callback must contain
        // only the frame's own drawing.
        glBeginQuery(GL_PRIMITIVES_GENERATED, query);
        draw();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint primitives = 0;
        // Asking for the result waits until the GPU has finished the query, so the number is
        // complete.
        glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
        glDeleteQueries(1, &query);
        // A full-screen draw is two triangles, so 6 primitives mean 3 draws. The member holds the
        // count of the latest frame only, and the next call replaces it.
        draws = static_cast<int>(primitives / 2);
        const std::vector<std::uint8_t> bytes = readPixels(objects.colorCopy->getId(), 0, 0, width, height);
        // Four bytes per pixel in the order of the read-back, which matches the order of the test
        // card.
        Picture pixels(bytes.size() / 4);
        for (std::size_t index = 0; index < pixels.size(); ++index) {
            pixels[index] = Pixel(bytes[4 * index], bytes[4 * index + 1], bytes[4 * index + 2], bytes[4 * index + 3]);
        }
        return pixels;
    }

    Picture fusedFrame() {
        // The chain is a member, so what it built for one frame is still there for the next; the
        // tests of a second frame rely on that.
        return drawn([this] { chain.draw(params, list); });
    }
    Picture effectByEffectFrame() {
        // A static function, so this reference frame cannot be influenced by anything the chain
        // member has kept.
        return drawn([this] { gfx::chain::EffectChain::drawEffectByEffect(params, list); });
    }

    // Empty when the two frames are the same; else how many pixels differ and by how much at most.
    static std::string difference(const Picture& fused, const Picture& byEffect) {
        // Both pictures must have the same size, as the loop runs over the first one's pixels and
        // indexes the second with them.
        int largest = 0;
        int pixels = 0;
        for (std::size_t index = 0; index < fused.size(); ++index) {
            int here = 0;
            for (int channel = 0; channel < 4; ++channel) {
                here = std::max(here, std::abs(int(fused[index][channel]) - int(byEffect[index][channel])));
            }
            // A pixel counts once and is judged by its worst channel: one that is off by 1, 0, 3
            // and 0 adds 1 to the count and offers 3 as the largest step.
            largest = std::max(largest, here);
            pixels += here > 0 ? 1 : 0;
        }
        return pixels == 0 ? std::string() : fmt::format("{} pixels differ, by up to {} steps", pixels, largest);
    }

    std::filesystem::path logs;
    std::map<std::string, std::shared_ptr<Effect>> effects;
    // Drawn from front to back; the list shares its effects with the map above, so a change made
    // through either shows in both.
    EffectList list;
    gfx::chain::EffectChain chain;
    int draws = 0;
};

class EffectChainTest : public ChainFrames, public ::testing::WithParamInterface<ChainCase> {
protected:
    void SetUp() override {
        // The base set-up comes first because it makes the effects that the loops below look up.
        ChainFrames::SetUp();
        for (const char* name : GetParam().effects) {
            list.push_back(effects.at(name));
        }
        for (const char* name : GetParam().passesOff) {
            effects.at(name)->getWindowPasses().front().active = false;
        }
        for (const Choice& choice : GetParam().choices) {
            // The int lands in the variant's integer alternative. Some cases put it outside the
            // control's range, and both ways of drawing must then still agree.
            effects.at(choice.effect)->getGlobalUniforms().at(choice.uniform).value = choice.value;
        }
    }
};

TEST_P(EffectChainTest, FusedFrameIsTheEffectByEffectFrame) {
    // The reference is drawn first, so that draws holds the fused frame's count when it is checked
    // below.
    const Picture byEffect = effectByEffectFrame();
    const Picture fused = fusedFrame();
    EXPECT_EQ(draws, GetParam().fusedDraws);
    EXPECT_EQ(difference(fused, byEffect), "");
    // A second frame draws the same and builds nothing more.
    const Picture again = fusedFrame();
    EXPECT_EQ(again, fused);
    // Read after the second fused frame, so a message repeated with each frame would be found as
    // well.
    const std::string log = logSoFar(logs);
    const std::string fallback = "its effects are drawn one by one";
    EXPECT_EQ(log.find(fallback) != std::string::npos, GetParam().fallbackLogged) << log;
    // Equal positions mean one occurrence, or none, when both searches return npos. Two
    // occurrences would give two different positions.
    EXPECT_EQ(log.find(fallback), log.rfind(fallback)) << "said once";
}

TEST_P(EffectChainTest, AValueChangedInsideARunShowsInTheNextFrame) {
    // Lets the chain build its programs with the old values; its result is not needed. The next
    // fused frame then has to pick up the change in a chain already in use.
    fusedFrame();
    for (const auto& effect : list) {
        for (auto& [name, global] : effect->getGlobalUniforms()) {
            if (const float* value = std::get_if<float>(&global.value)) {
                // Scales and shifts the value, so 0.4 becomes 0.3 and a 0 does not stay 0.
                global.value = *value * 0.5f + 0.1f;
                global.push();
            }
            // Another mode, shape or exponent calls for another build of the effect's source.
            if (const int* value = std::get_if<int>(&global.value)) {
                // One step further may leave the control's range, which is acceptable here because
                // both frames read the same value.
                global.value = *value + 1;
                global.push();
            }
        }
    }
    const Picture fused = fusedFrame();
    EXPECT_EQ(difference(fused, effectByEffectFrame()), "");
}

// The number after the two lists is the count of full-screen draws. Sharpening splits a list:
// curves and lgg, sharpen, then the other three make 3. A switched-off pass also ends a run, so
// curves, then temp with saturation make 2. The effect that does not compile draws nothing but
// still splits its list, again 2. When only the run's joint program fails, the three effects are
// drawn singly, which makes 3 and sets the fallback flag.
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

// A value within its control's range, often one of its ends.
float randomBetween(float low, float high, std::mt19937& random) {
    // Five equal chances: one for each end and three for a value between them, so two in five
    // results are an end, which an even spread would hardly ever hit.
    switch (std::uniform_int_distribution<int>(0, 4)(random)) {
    case 0: return low;
    case 1: return high;
    default: return std::uniform_real_distribution<float>(low, high)(random);
    }
}

// Whole numbers go a step past their control's ends, as a hand-written preset may.
UniformValue randomValue(const gfx::fx::GlobalUniform& global, std::mt19937& random) {
    const gfx::shader::UiData& ui = global.uiData;
    // A control without numeric limits is treated as running from 0 to 1.
    const float low = gfx::shader::numericAs<float>(ui.min).value_or(0.0f);
    const float high = gfx::shader::numericAs<float>(ui.max).value_or(1.0f);
    // The visitor dispatches on the type the variant holds now and returns the same type, so a
    // random value does not turn a float uniform into an integer.
    return std::visit(
        [&](const auto& held) -> UniformValue {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, std::int32_t>) {
                const bool listed = ui.controlKind == gfx::shader::UiWidget::combo;
                const int first = listed ? 0 : static_cast<int>(low);
                // The size is cast before 1 is subtracted, so an empty list gives -1 and not a
                // huge unsigned number.
                const int last = listed ? static_cast<int>(ui.comboItems.size()) - 1 : static_cast<int>(high);
                // A combo with three items yields -1 to 3, and a slider from 0 to 5 yields -1 to
                // 6; the distribution includes both of its bounds.
                return std::uniform_int_distribution<int>(first - 1, last + 1)(random);
            } else if constexpr (std::is_same_v<Held, float>) {
                return randomBetween(low, high, random);
            } else if constexpr (std::is_same_v<Held, bool>) {
                return std::bernoulli_distribution(0.5)(random);
            } else if constexpr (std::is_same_v<Held, glm::vec2> || std::is_same_v<Held, glm::vec3>) {
                Held vector;
                for (int component = 0; component < Held::length(); ++component) {
                    // Each component is drawn separately from the same limits, so one may sit at
                    // an end while another does not.
                    vector[component] = randomBetween(low, high, random);
                }
                return vector;
            } else {
                // The remaining types have no range to draw from and keep the value they hold.
                return held;
            }
        },
        global.value);
}

// One frame's list from one seed: the colour effects and the sharpening in any order, a few
// passes switched off, every value random, and the time too.
class RandomChainTest : public ChainFrames, public ::testing::WithParamInterface<unsigned> {
protected:
    void SetUp() override {
        ChainFrames::SetUp();
        // The one generator feeds all choices below in sequence, so an extra or reordered draw
        // changes the rest of the list for each seed. The distributions and the shuffle may differ
        // between standard libraries, so a seed repeats its list only with the same one.
        std::mt19937 random(GetParam());
        std::vector<const char*> names = sevenInListOrder;
        names.push_back("sharpen");
        std::shuffle(names.begin(), names.end(), random);
        // Keeping the front of the shuffled names picks a random subset in random order, from 2 up
        // to all 8 of them.
        names.resize(std::uniform_int_distribution<std::size_t>(2, names.size())(random));
        for (const char* name : names) {
            const std::shared_ptr<Effect>& effect = effects.at(name);
            // One pass in six is switched off on average, so runs are split in varying places.
            effect->getWindowPasses().front().active = std::uniform_int_distribution<int>(0, 5)(random) != 0;
            for (auto& [uniformName, global] : effect->getGlobalUniforms()) {
                global.value = randomValue(global, random);
            }
            list.push_back(effect);
            // Builds a text such as "curves, sepia (off), grain", which a failing comparison
            // prints to show the list behind a seed.
            drawnList += fmt::format("{}{}{}", drawnList.empty() ? "" : ", ", name,
                                     effect->getWindowPasses().front().active ? "" : " (off)");
        }
        frame.runningTime = std::uniform_real_distribution<float>(0.0f, 3600.0f)(random);
    }

    std::string drawnList;
};

TEST_P(RandomChainTest, FusedFrameIsTheEffectByEffectFrame) {
    const Picture byEffect = effectByEffectFrame();
    // The count of draws is not checked, since it depends on where the random list is split; the
    // two pictures have to agree whatever it is.
    EXPECT_EQ(difference(fusedFrame(), byEffect), "") << drawnList;
}

// Range leaves out its end, so the seeds are 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomChainTest, ::testing::Range(1u, 41u));

} // namespace
} // namespace korvid::test
