#include "EngineFixture.h"

#include "updater/ui/my_app.h"
#ifdef _WIN32
#include <windows.h>
#else
#include "simhost/XvfbServer.h"
#endif

#include <gmock/gmock.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <array>
#include <cfloat>
#include <cstdlib>
#include <fstream>
#include <set>

namespace updater::test {
namespace {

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
    saveScreenshot("error");
}

} // namespace
} // namespace updater::test
