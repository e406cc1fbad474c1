#include "EngineFixture.h"

#include "fixtures/CountingOperatorNew.h"
#include "updater/ui/my_app.h"
#ifdef _WIN32
#include <windows.h>
#else
#include "simhost/XvfbServer.h"
#endif

#include <gmock/gmock.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <set>

namespace updater::test {
namespace {

// The rows that hold a run of at least 12 pixels of the button colour: the Retry button, the
// error view's only one (anti-aliased text never makes such a run).
struct ButtonRows {
    int bottom = -1;
    int count = 0;
};

ButtonRows buttonRows(const std::vector<unsigned char>& pixels, int width, int height) {
    const ImVec4 colour = ImGui::GetStyle().Colors[ImGuiCol_Button];
    const std::array<float, 3> wanted = {colour.x, colour.y, colour.z};
    const auto matches = [&](const unsigned char* pixel) {
        for (int channel = 0; channel < 3; ++channel) {
            if (std::abs(pixel[channel] - wanted[channel] * 255.0f) > 1.5f) {
                return false;
            }
        }
        return true;
    };
    ButtonRows rows;
    for (int y = 0; y < height; ++y) {
        int run = 0;
        int longest = 0;
        for (int x = 0; x < width; ++x) {
            run = matches(&pixels[(static_cast<std::size_t>(y) * width + x) * 3]) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        if (longest >= 12) {
            rows.bottom = y;
            ++rows.count;
        }
    }
    return rows;
}

// The real window under X (a private Xvfb when no display is set), one run per view, with a
// screenshot saved under the build folder for a person to look at. Under wine the wrapper names
// the display and the software GL.
class UpdaterWindowTest : public EngineFixture {
protected:
    UpdaterWindowTest() {
#ifdef _WIN32
        // GLFW frees the joystick library when it ends; wine's keeps a thread of its own running,
        // which then faults in the freed code. Held here, the library stays until the process ends.
        ::LoadLibraryW(L"xinput1_4.dll");
#else
        simhost::XvfbServer::ensureDisplay();
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
#endif
    }

    MyApp& app() {
        if (!window) {
            window = std::make_unique<MyApp>(params, services());
        }
        return *window;
    }

    template <class Predicate> void framesUntil(Predicate reached) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!reached() && std::chrono::steady_clock::now() < deadline) {
            app().frame();
        }
        ASSERT_TRUE(reached()) << "the window did not reach the view";
        // Centred columns are measured on one frame and placed on the next.
        for (int i = 0; i < 3; ++i) {
            app().frame();
        }
    }

    void framesUntilView(View view) {
        framesUntil([&] { return app().model().currentView() == view; });
    }

    void saveScreenshot(const std::string& name) {
        int width = 0;
        int height = 0;
        const auto pixels = app().captureFrame(width, height);
        ASSERT_GT(width, 0);
        std::set<unsigned> colours;
        for (std::size_t i = 0; i + 2 < pixels.size(); i += 3) {
            colours.insert(pixels[i] << 16 | pixels[i + 1] << 8 | pixels[i + 2]);
        }
        EXPECT_GT(colours.size(), 8u) << "the window drew nothing";
        const auto folder = std::filesystem::path(KORVID_BUILD_DIR) / "screenshots";
        std::filesystem::create_directories(folder);
        const auto path = folder / ("updater-" + name + ".png");
        // Through a stream: stb's own file opening takes a narrow name, which Windows reads as ANSI.
        std::ofstream file(path, std::ios::binary);
        const auto write = [](void* out, void* data, int size) {
            static_cast<std::ofstream*>(out)->write(static_cast<const char*>(data), size);
        };
        ASSERT_NE(stbi_write_png_to_func(write, &file, width, height, 3, pixels.data(), width * 3), 0);
        ASSERT_TRUE(file.flush()) << path;
    }

    // The whole button's height drawn, above the window's bottom edge; the frame saved as a screenshot.
    void expectRetryInTheWindow(const std::string& screenshot) {
        int width = 0;
        int height = 0;
        const auto pixels = app().captureFrame(width, height);
        const ButtonRows button = buttonRows(pixels, width, height);
        EXPECT_GT(button.count, 20) << "no whole Retry button drawn";
        EXPECT_LT(button.bottom, height - 4) << "Retry runs past the window's bottom";
        saveScreenshot(screenshot);
    }

    // The update-available view with this change log, as RGB rows.
    std::vector<unsigned char> changeLogPicture(const std::string& changeLog) {
        auto newer = package(6, "1.0.6", "x", server.url("/Korvid/package.zip"), "y");
        newer["changeLogLink"] = server.url("/Korvid/changelog.txt");
        server.reply("/Korvid/changelog.txt", Reply{200, "text/plain", changeLog});
        publish({package(5, "1.0.5", md5Hex(installedBinary)), newer});
        app().model().refresh();
        framesUntilView(View::updateAvailable);
        int width = 0;
        int height = 0;
        return app().captureFrame(width, height);
    }

    void publishUpdateWithChangeLogs() {
        auto newer = package(7, "1.0.7", "x", server.url("/Korvid/package.zip"), "y");
        newer["changeLog"] = "Faster depth of field.\nNew film grain presets.";
        auto middle = package(6, "1.0.6", "x");
        middle["changeLogLink"] = server.url("/Korvid/changelog-6.txt");
        server.reply("/Korvid/changelog-6.txt", Reply{200, "text/plain", "Fixed the vignette on wide screens."});
        publish({package(5, "1.0.5", md5Hex(installedBinary)), middle, newer});
    }

    UiParams params;
    std::unique_ptr<MyApp> window;
};

// The window's two faces are Roboto whatever fonts the system has: each measures a text exactly as
// Roboto Regular and Bold from Debian's package do at the same size.
TEST_F(UpdaterWindowTest, TextIsSetInTheCompiledInRoboto) {
    // The atlas is built for the first frame.
    app().frame();
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    ASSERT_EQ(fonts.Size, 2);
    const std::array<const char*, 2> robotoFiles = {KORVID_ROBOTO_DIR "/Roboto-Regular.ttf",
                                                    KORVID_ROBOTO_DIR "/Roboto-Bold.ttf"};
    const char* text = "Korvid Updater: \xc3\x9c"
                       "berpr\xc3\xbc"
                       "fung 1.0.6";
    for (int face = 0; face < fonts.Size; ++face) {
        ImFontAtlas reference;
        ImFont* roboto = reference.AddFontFromFileTTF(robotoFiles[face], fonts[face]->FontSize);
        ASSERT_NE(roboto, nullptr) << robotoFiles[face];
        reference.Build();
        const float size = fonts[face]->FontSize;
        EXPECT_EQ(fonts[face]->CalcTextSizeA(size, FLT_MAX, 0, text).x, roboto->CalcTextSizeA(size, FLT_MAX, 0, text).x)
            << robotoFiles[face];
    }
}

// The letters of every Latin, Greek and Cyrillic block, general punctuation and the currency signs
// that Roboto holds, each code point given as UTF-8 to the change log.
constexpr std::array<std::array<ImWchar, 2>, 6> robotoBlocks = {{
    {0x0100, 0x017F}, // Latin Extended-A
    {0x0180, 0x024F}, // Latin Extended-B
    {0x0370, 0x03FF}, // Greek and Coptic
    {0x0400, 0x04FF}, // Cyrillic
    {0x2000, 0x206F}, // General Punctuation
    {0x20A0, 0x20CF}, // Currency Symbols
}};

// "Łódź – Ωmega €" and "Привет, ёжик — ₽".
constexpr std::u32string_view polishGreekEuro = U"\u0141\u00f3d\u017a \u2013 \u03a9mega \u20ac";
constexpr std::u32string_view russian = U"\u041f\u0440\u0438\u0432\u0435\u0442, \u0451\u0436\u0438\u043a \u2014 \u20bd";

std::string utf8(std::u32string_view letters) {
    std::string bytes;
    for (const char32_t letter : letters) {
        if (letter < 0x80) {
            bytes += static_cast<char>(letter);
            continue;
        }
        const int tail = letter < 0x800 ? 1 : letter < 0x10000 ? 2 : 3;
        constexpr std::array<unsigned char, 4> lead = {0, 0xC0, 0xE0, 0xF0};
        bytes += static_cast<char>(lead[tail] | (letter >> (6 * tail)));
        for (int i = tail - 1; i >= 0; --i) {
            bytes += static_cast<char>(0x80 | ((letter >> (6 * i)) & 0x3F));
        }
    }
    return bytes;
}

// The letters a face draws with the replacement (or has no glyph for), as "U+0141 U+017A ...".
std::string lettersWithoutGlyph(const ImFont& font, std::u32string_view letters) {
    std::string missing;
    for (const char32_t letter : letters) {
        const ImFontGlyph* glyph = font.FindGlyphNoFallback(static_cast<ImWchar>(letter));
        if (glyph == nullptr || glyph == font.FallbackGlyph) {
            missing += fmt::format("U+{:04X} ", static_cast<unsigned>(letter));
        }
    }
    return missing;
}

// Both faces hold their own glyph of every letter Roboto has in those blocks, so "Łódź – Ωmega €"
// is never drawn as "?ód? ? ?mega ?".
TEST_F(UpdaterWindowTest, EveryLatinGreekAndCyrillicLetterOfRobotoIsInBothFaces) {
    app().frame();
    const ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    ASSERT_EQ(fonts.Size, 2);
    // What Roboto holds of the blocks, read from Debian's file by a separate atlas.
    std::vector<ImWchar> ranges;
    for (const auto& block : robotoBlocks) {
        ranges.insert(ranges.end(), block.begin(), block.end());
    }
    ranges.push_back(0);
    ImFontAtlas reference;
    const ImFont* roboto =
        reference.AddFontFromFileTTF(KORVID_ROBOTO_DIR "/Roboto-Regular.ttf", 16.0f, nullptr, ranges.data());
    ASSERT_NE(roboto, nullptr);
    reference.Build();
    std::u32string robotoLetters;
    for (const ImFontGlyph& glyph : roboto->Glyphs) {
        robotoLetters += static_cast<char32_t>(glyph.Codepoint);
    }
    EXPECT_GT(robotoLetters.size(), 700u);
    for (int face = 0; face < fonts.Size; ++face) {
        SCOPED_TRACE(face == 0 ? "body" : "title");
        EXPECT_EQ(lettersWithoutGlyph(*fonts[face], polishGreekEuro), "");
        EXPECT_EQ(lettersWithoutGlyph(*fonts[face], russian), "");
        EXPECT_EQ(lettersWithoutGlyph(*fonts[face], robotoLetters), "");
    }
}

// Drawn, a text differs from the same text with its non-ASCII letters replaced; a letter that no
// face holds (a CJK letter, one past the 16-bit range, a currency sign Roboto lacks) is drawn as
// the replacement character, which differs from a "?".
TEST_F(UpdaterWindowTest, LettersDrawAsThemselvesAndOthersAsTheVisibleReplacement) {
    const auto replaced = [](std::u32string text, char32_t replacement) {
        std::replace_if(
            text.begin(), text.end(), [](char32_t letter) { return letter > 0xFF; }, replacement);
        return utf8(text);
    };
    const std::u32string letters = std::u32string(polishGreekEuro) + U"\n" + std::u32string(russian);
    const auto drawn = changeLogPicture(utf8(letters));
    saveScreenshot("letters");
    EXPECT_NE(drawn, changeLogPicture(replaced(letters, IM_UNICODE_CODEPOINT_INVALID)));

    const std::u32string outside = U"a\u4e2d b\U0001f600 c\u20bf";
    const auto outsideDrawn = changeLogPicture(utf8(outside));
    saveScreenshot("letters-outside-the-font");
    EXPECT_EQ(outsideDrawn, changeLogPicture(replaced(outside, IM_UNICODE_CODEPOINT_INVALID)));
    EXPECT_NE(outsideDrawn, changeLogPicture(replaced(outside, U'?')));
}

// The change log is laid out once per load, not per frame: idle frames allocate next to nothing
// however long it is (rebuilt, each frame would copy all of it).
TEST_F(UpdaterWindowTest, IdleFramesOfALongChangeLogDoNotCopyIt) {
    const std::string changeLog(std::size_t{4} << 20, 'w');
    changeLogPicture(changeLog);
    const std::size_t before = korvid::test::heapAllocatedBytes;
    constexpr int frames = 20;
    for (int i = 0; i < frames; ++i) {
        app().frame();
    }
    EXPECT_LT(korvid::test::heapAllocatedBytes - before, changeLog.size() / 4) << "over " << frames << " frames";
}

TEST_F(UpdaterWindowTest, Fetching) {
    server.reply("/Korvid/versions.json",
                 Reply{200, "application/json", R"({"versions":[]})", true, std::chrono::milliseconds(1500)});
    for (int i = 0; i < 10; ++i) {
        app().frame();
    }
    EXPECT_EQ(app().model().currentView(), View::fetching);
    saveScreenshot("fetching");
}

TEST_F(UpdaterWindowTest, UpToDate) {
    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    framesUntilView(View::upToDate);
    saveScreenshot("up-to-date");
}

TEST_F(UpdaterWindowTest, Inconsistent) {
    publish({package(5, "1.0.5", md5Hex("another binary"))});
    framesUntilView(View::inconsistent);
    saveScreenshot("inconsistent");
}

TEST_F(UpdaterWindowTest, UpdateAvailable) {
    publishUpdateWithChangeLogs();
    framesUntilView(View::updateAvailable);
    saveScreenshot("update-available");
}

TEST_F(UpdaterWindowTest, ConfirmDialog) {
    publishUpdateWithChangeLogs();
    framesUntilView(View::updateAvailable);
    app().model().performUpdate();
    framesUntil([&] { return app().model().confirmationShown(); });
    saveScreenshot("confirm");
}

TEST_F(UpdaterWindowTest, Updating) {
    const std::string archive = ZipBuilder().file("Korvid/readme.txt", std::string(64 * 1024, 'r')).bytes();
    publishUpdate(archive);
    Reply halfThenSilence{200, "application/zip", archive, false, std::chrono::milliseconds(1500)};
    halfThenSilence.stallAt = archive.size() * 2 / 3;
    server.reply("/Korvid/package.zip", halfThenSilence);
    framesUntilView(View::updateAvailable);
    app().model().performUpdate();
    app().model().confirm(ConfirmChoice::yes);
    framesUntil([&] { return app().model().progress() > 50.0; });
    saveScreenshot("updating");
}

// One draw call of some 16,000 letters aborts ImGui with 16-bit indices; these are far longer.
TEST_F(UpdaterWindowTest, ChangeLogAtTheDocumentCapAndALongVersionAreDrawn) {
    std::string changeLog;
    while (changeLog.size() + 10 <= (std::size_t{4} << 20)) {
        changeLog += changeLog.size() % 3 == 0 ? "long-text " : "wwwwwwwww";
    }
    auto newer = package(6, "9" + std::string(100 * 1024, 'v'), "x", server.url("/Korvid/package.zip"), "y");
    newer["changeLogLink"] = server.url("/Korvid/changelog-6.txt");
    server.reply("/Korvid/changelog-6.txt", Reply{200, "text/plain", changeLog});
    publish({package(5, "1.0.5", md5Hex(installedBinary)), newer});
    framesUntilView(View::updateAvailable);
    saveScreenshot("long-texts");
}

TEST_F(UpdaterWindowTest, Error) {
    server.reply("/Korvid/versions.json", Reply{404});
    framesUntilView(View::error);
    expectRetryInTheWindow("error");
}

// Retry stays whole inside the window whatever the message's length: a long message scrolls.
TEST_F(UpdaterWindowTest, ErrorViewKeepsRetryInTheWindowForMessagesOfMegabytes) {
    struct Case {
        const char* name;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"error-long-word", std::string(std::size_t{3} << 20, 'a')},
        {"error-long-words", "?words=" +
                                 [] {
                                     std::string words;
                                     while (words.size() < (std::size_t{3} << 20)) {
                                         words += "word+" + std::to_string(words.size()) + "+";
                                     }
                                     return words;
                                 }()},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A change log that cannot be fetched: the message names its link, as long as it is.
        auto newer = package(6, "1.0.6", "x", server.url("/Korvid/package.zip"), "y");
        newer["changeLogLink"] = "http://127.0.0.1:1/" + test.path;
        publish({package(5, "1.0.5", md5Hex(installedBinary)), newer});
        app().model().refresh();
        framesUntilView(View::error);
        EXPECT_GE(app().model().errorMessage().size(), test.path.size());
        expectRetryInTheWindow(test.name);
    }
}

} // namespace
} // namespace updater::test
