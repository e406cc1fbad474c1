/*
 * Drives the update window's model, and the page drawn from it, against a loopback server. A
 * typical test publishes a versions document, makes the model with its first call of page() and
 * runs the event loop until the awaited view or state appears. A failed load reaches the error
 * view only once a frame is drawn, so such tests settle first and draw afterwards. The drawing and
 * text tests open an ImGui context without a window; the text tests lay one text out in two ways
 * and compare the lines. The change-log test needs neither server nor context.
 */
#include "EngineFixture.h"

#include "updater/ui/home_page.h"
#include "updater/ui/home_page_model.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <imgui.h>

#include <random>

namespace updater::test {
namespace {

using ::testing::HasSubstr;

// Builds the model over the services of the base fixture, so both share one loop, logger and
// plug-in tree. The tests go through page() and leave the base's engine() alone.
class HomePageModelTest : public EngineFixture {
protected:
    explicit HomePageModelTest(const std::string& pluginFolderName = "Korvid") : EngineFixture(pluginFolderName) {}

    // The model is made on the first call, so settings, files and server replies that its first
    // load should meet must be in place before it. That call also makes the event loop, through
    // services(); runUntil looks at its condition before it uses the loop, so a condition that
    // calls page() is enough to start.
    HomePageModel& page() {
        if (!model) {
            model = std::make_unique<HomePageModel>(tree.rootPath(), services());
        }
        return *model;
    }

    // What one drawn frame does to the model: the view is chosen, then the frame is drawn.
    View drawFrame() {
        // The view is taken before frameDrawn, which may change the state. After a failed load
        // this returns View::nothing although the model is in the error state by the time the
        // caller looks.
        const View view = page().currentView();
        page().frameDrawn();
        return view;
    }

    // Runs the loop until the load has ended, well or badly, and returns the first view after
    // fetching. It draws no frame, so a failed load gives View::nothing here, not View::error.
    View settle() {
        runUntil([&] { return page().currentView() != View::fetching; });
        return page().currentView();
    }

    // Build 6 is offered, but its archive holds the bytes of the installed binary and no version
    // file. After the install the binary therefore still has the digest published for build 5.
    void publishConsistentUpdate() {
        const std::string archive = ZipBuilder().file("Korvid/lin_x64/Korvid.xpl", installedBinary).bytes();
        publishUpdate(archive);
    }

    // Declared in the derived class, so it is destroyed before the loop, the HTTP client and the
    // server of the base it was built over.
    std::unique_ptr<HomePageModel> model;
};

// Three documents lead to three views: build 5 with the digest of the installed binary is up to
// date, build 5 with another digest is inconsistent, and a build 6 beside a matching build 5 is an
// available update. Each new document counts only after refresh.
TEST_F(HomePageModelTest, StartsFetchingThenShowsTheState) {
    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    EXPECT_EQ(page().appState(), AppState::home);
    EXPECT_EQ(page().currentView(), View::fetching);
    EXPECT_EQ(settle(), View::upToDate);

    publish({package(5, "1.0.5", "other")});
    page().refresh();
    EXPECT_EQ(settle(), View::inconsistent);

    publishConsistentUpdate();
    page().refresh();
    EXPECT_EQ(settle(), View::updateAvailable);
}

// The order matters here: the load fails, the view is empty while the state is still home, and the
// drawn frame moves the state to error. A refresh leads from there back to home and fetching.
TEST_F(HomePageModelTest, FailedLoadSwitchesToTheErrorViewAfterTheFrameIsDrawn) {
    server.reply("/Korvid/versions.json", Reply{404});
    EXPECT_EQ(settle(), View::nothing);
    EXPECT_EQ(page().appState(), AppState::home) << "not before the frame is drawn";
    EXPECT_EQ(drawFrame(), View::nothing);
    EXPECT_EQ(page().appState(), AppState::error);
    EXPECT_EQ(page().currentView(), View::error);
    EXPECT_THAT(page().errorMessage(), HasSubstr("HTTP status 404"));

    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    page().refresh();
    EXPECT_EQ(page().appState(), AppState::home);
    EXPECT_EQ(page().currentView(), View::fetching);
    EXPECT_EQ(settle(), View::upToDate);
}

// A site caught half-uploaded: the versions document cut short, however the server declares it.
TEST_F(HomePageModelTest, AVersionsDocumentCutShortIsShownInTheUpdatersOwnWords) {
    const std::string whole = versionsDocument({package(5, "1.0.5", md5Hex(installedBinary))});
    for (const char* contentType : {"application/json", "text/plain"}) {
        SCOPED_TRACE(contentType);
        server.reply("/Korvid/versions.json", Reply{200, contentType, whole.substr(0, whole.size() / 2)});
        // The second round starts in the error state the first one left, so it also needs refresh
        // to leave that state.
        page().refresh();
        settle();
        drawFrame();
        ASSERT_EQ(page().currentView(), View::error);
        EXPECT_THAT(page().errorMessage(),
                    ::testing::StartsWith("The published list of versions is damaged or incomplete (it may be in the "
                                          "middle of an upload). Please try again later. ("));
        EXPECT_THAT(page().errorMessage(), HasSubstr("[json.exception.parse_error"))
            << "the library's text after the updater's own";
    }
}

// The versions document already announces a package the server does not have yet; its error page
// never reaches the window.
TEST_F(HomePageModelTest, AMissingPackageIsShownInTheUpdatersOwnWordsWithoutTheErrorPage) {
    publishConsistentUpdate();
    // This replaces the archive that publishConsistentUpdate put at the same path, while the
    // versions document still names it. The load therefore succeeds and the failure comes with the
    // download.
    server.reply(
        "/Korvid/package.zip",
        Reply{404, "text/html", "<html>\r\n<head><title>404 Not Found</title></head>\r\n<body></body></html>\r\n"});
    ASSERT_EQ(settle(), View::updateAvailable);
    page().performUpdate();
    page().confirm(ConfirmChoice::yes);
    runUntil([&] { return page().appState() == AppState::error; });
    EXPECT_THAT(page().errorMessage(),
                ::testing::StartsWith("The update package is not on the update server: the publication is incomplete "
                                      "(it may be in the middle of an upload). Please try again later. ("));
    // The closing bracket right after the number shows that nothing of the reply's body follows
    // the status.
    EXPECT_THAT(page().errorMessage(), HasSubstr("HTTP status 404)"));
    EXPECT_THAT(page().errorMessage(), ::testing::Not(HasSubstr("<")));
}

// The document is well-formed JSON, but its one entry lacks a key the load needs. The message has
// to name that key.
TEST_F(HomePageModelTest, LoadEndedByAnErrorShowsItsText) {
    auto noDigests = package(5, "1.0.5", "x");
    noDigests.erase("md5");
    publish({noDigests});
    settle();
    drawFrame();
    EXPECT_EQ(page().appState(), AppState::error);
    EXPECT_THAT(page().errorMessage(), HasSubstr("\"md5\""));
}

TEST_F(HomePageModelTest, DeclinedOrDismissedConfirmationChangesNothing) {
    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    settle();
    // Both answers are given to the same model, so the second round also shows that a refused
    // confirmation can be asked for again.
    for (ConfirmChoice choice : {ConfirmChoice::no, ConfirmChoice::dismissed}) {
        page().performUpdate();
        EXPECT_TRUE(page().confirmationShown());
        page().confirm(choice);
        EXPECT_FALSE(page().confirmationShown());
        EXPECT_EQ(page().appState(), AppState::home);
        EXPECT_EQ(page().currentView(), View::upToDate);
    }
    // An update that had started would have left a log, as the tests of failed updates show.
    EXPECT_FALSE(std::filesystem::exists(logFile()));
}

TEST_F(HomePageModelTest, ConfirmedUpdateShowsProgressThenRefreshes) {
    publishConsistentUpdate();
    ASSERT_EQ(settle(), View::updateAvailable);
    page().performUpdate();
    page().confirm(ConfirmChoice::yes);
    // The state changes within confirm itself: the loop has not run since, so no byte has arrived
    // and the progress is still 0.
    EXPECT_EQ(page().appState(), AppState::downloading);
    EXPECT_EQ(page().currentView(), View::updating);
    EXPECT_EQ(page().progress(), 0.0);

    // The package carried the installed binary again, so once it is downloaded the server says
    // there is nothing newer. It must say so before the refresh after the update asks.
    bool sawExtracting = false;
    runUntil([&] {
        // The condition is looked at between turns of the loop, so the new document is in place
        // before the loop goes on to the end of the install. The flag makes it publish once and
        // records that the state was seen.
        if (!sawExtracting && page().appState() == AppState::extracting) {
            sawExtracting = true;
            publish({package(5, "1.0.5", md5Hex(installedBinary))});
        }
        return page().appState() == AppState::home;
    });
    EXPECT_TRUE(sawExtracting);
    EXPECT_EQ(page().progress(), 100.0) << "the last report stays";
    // By the time the state is home again, the refresh has already begun, so the old view does not
    // come back in between.
    EXPECT_EQ(page().currentView(), View::fetching);
    EXPECT_EQ(settle(), View::upToDate);
}

// The log is in the updater's own plug-in folder, whatever the user named it.
class FailedUpdateHint : public HomePageModelTest, public ::testing::WithParamInterface<const char*> {
protected:
    // The folder name must reach the base constructor, which lays out the tree. GetParam is static
    // and GoogleTest sets its value before it makes the test object, so it can be read this early.
    FailedUpdateHint() : HomePageModelTest(GetParam()) {}
};

TEST_P(FailedUpdateHint, PointsToTheLogsInThePluginFolder) {
    const std::string archive = ZipBuilder().file("Korvid/lin_x64/Korvid.xpl", "x").bytes();
    // The published package digest is that of other bytes, so the archive arrives whole but fails
    // the comparison, and the message calls it damaged.
    publishUpdate(archive, md5Hex("different"));
    settle();
    page().performUpdate();
    page().confirm(ConfirmChoice::yes);
    runUntil([&] { return page().appState() == AppState::error; });
    EXPECT_THAT(page().errorMessage(), HasSubstr("damaged"));
    EXPECT_THAT(page().errorMessage(),
                ::testing::EndsWith(fmt::format(
                    "\nPlease consult the log file in the Resources/plugins/{}/updater directory.", GetParam())));
    EXPECT_TRUE(std::filesystem::exists(tree.pluginFolder() / "updater" / logFile().filename()))
        << "the hint names the folder the log is in";
}

// The names cover a plain one, one with dots and a hyphen, and one with a blank and a letter
// outside ASCII. GoogleTest takes only letters, digits and underscores in a test's name, so the
// tests are named by index: 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(FolderNames, FailedUpdateHint, ::testing::Values("Korvid", "Korvid-1.0.5", "Korvid \xc3\x9c"),
                         [](const auto& info) { return std::to_string(info.index); });

// The hint leads to no log when none could be written; the view then says why.
TEST_F(HomePageModelTest, FailedUpdateWithoutALogSaysWhyThereIsNone) {
    publishUpdate(ZipBuilder().file("Korvid/lin_x64/Korvid.xpl", "x").bytes(), md5Hex("different"));
    // A folder in the log's place makes opening it as a file fail, for root too, which permissions
    // would not stop. It has to be there before the update tries to write.
    std::filesystem::create_directory(logFile());
    settle();
    page().performUpdate();
    page().confirm(ConfirmChoice::yes);
    runUntil([&] { return page().appState() == AppState::error; });
    EXPECT_THAT(page().errorMessage(), HasSubstr("damaged"));
    EXPECT_THAT(page().errorMessage(), ::testing::EndsWith("the update goes on without it."));
    EXPECT_THAT(errorText(), HasSubstr("The update log cannot be written"));
}

TEST_F(HomePageModelTest, TricklingServerEndsInTheErrorViewWithinTheDeadlineAndRetryLoadsAgain) {
    Reply trickle{200, "application/json", std::string(200, ' ')};
    trickle.trickleBytesPerSecond = 2;
    server.reply("/Korvid/versions.json", trickle);
    // The clock starts before settle makes the model, so the measured time covers the whole load.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(settle(), View::nothing);
    drawFrame();
    EXPECT_EQ(page().currentView(), View::error);
    // The test deadline is 3 s; a trickle that nothing stopped would take 100 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_THAT(page().errorMessage(), HasSubstr("failed"));

    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    page().refresh();
    EXPECT_EQ(settle(), View::upToDate);
}

TEST_F(HomePageModelTest, ChangeLogNotInUtf8AndNoPackageLinkShowInvalidPackageLink) {
    // No link is passed, so the entry has none, and the confirmed update ends before any download.
    auto newer = package(6, "1.0.6", "x");
    newer["changeLogLink"] = server.url("/Korvid/changelog.txt");
    server.reply("/Korvid/changelog.txt", Reply{200, "text/plain", "Fixed \xff\xfe things"});
    publish({package(5, "1.0.5", md5Hex(installedBinary)), newer});
    ASSERT_EQ(settle(), View::updateAvailable);
    page().performUpdate();
    page().confirm(ConfirmChoice::yes);
    runUntil([&] { return page().appState() == AppState::error; });
    EXPECT_THAT(page().errorMessage(), ::testing::StartsWith("Invalid package link\n"));
    const std::string log = readFile(logFile());
    EXPECT_THAT(log, HasSubstr("SEVERE"));
    EXPECT_THAT(log, HasSubstr("invalid package detected: "));
    // EF BF BD is U+FFFD, the replacement character, in UTF-8. It stands where the invalid byte FF
    // was, so the log itself remains valid text.
    EXPECT_THAT(log, HasSubstr("Fixed \xEF\xBF\xBD"));
}

TEST(ChangeLogTest, NewerBuildsNewestFirst) {
    auto package = [](int build, std::optional<std::string> log) {
        PackageInfo info;
        info.version = VersionInfo{"1.0." + std::to_string(build), 1, 0, build, build, std::nullopt};
        info.changeLog = std::move(log);
        return info;
    };
    VersionInfo local;
    local.buildNumber = 5;
    struct Case {
        const char* name;
        std::vector<PackageInfo> packages;
        std::string expected;
        // One flag for each package, in the order of packages, not in the order of the output.
        // Left empty, it means that no change log was left out.
        std::vector<bool> leftOut = {};
    };
    // Shifting right by 20 divides by 1,048,576 and so turns bytes into MiB.
    const std::string leftOutNote = "Change log left out: the change logs of newer builds fill the " +
                                    std::to_string(Updater::maxChangeLogBytes >> 20) + " MiB the updater loads.";
    // In the second case the flags false, true, false belong to builds 6, 7 and 8, so only build 7
    // gets the note, although the output runs 8, 7, 6. Build 6 has no log either, but was not left
    // out, and reads as empty. Builds 4 and 5 are not newer than the local 5 and give an empty
    // text.
    const std::vector<Case> cases = {
        {"one without log", {package(6, std::nullopt)}, "Version 1.0.6:\n\nEmpty change log"},
        {"left out by the load, said so",
         {package(6, std::nullopt), package(7, std::nullopt), package(8, "Newest.")},
         "Version 1.0.8:\n\nNewest.\n\nVersion 1.0.7:\n\n" + leftOutNote + "\n\nVersion 1.0.6:\n\nEmpty change log",
         {false, true, false}},
        {"newer with log first",
         {package(6, std::nullopt), package(7, "Faster.")},
         "Version 1.0.7:\n\nFaster.\n\nVersion 1.0.6:\n\nEmpty change log"},
        {"last with log", {package(6, "Fixed.")}, "Version 1.0.6:\n\nFixed."},
        {"older and same builds left out", {package(4, "old"), package(5, "same")}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(buildChangeLog(Versions{c.packages}, local, c.leftOut), c.expected);
    }
}

// ImGui without a window, with the window's faces built.
struct HeadlessContext {
    HeadlessContext() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without this ImGui would read and write its settings file in the working directory, and
        // one run could affect the next.
        io.IniFilename = nullptr;
        // No platform backend sets the size, and NewFrame needs one. The click positions in the
        // tests below count on these 600 by 400 pixels.
        io.DisplaySize = ImVec2(600, 400);
        fonts = widgets::loadFonts(1.0f);
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Called for its side effect: it builds the font atlas, which must exist before the first
        // NewFrame. The pixels are not used, as nothing is sent to a graphics card.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~HeadlessContext() { ImGui::DestroyContext(); }
    // A copy would destroy the same ImGui context a second time.
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    widgets::Fonts fonts;
};

// The page drawn by ImGui without a window: every view builds, and a click beside the dialog
// dismisses it.
class HeadlessPageTest : public HomePageModelTest {
protected:
    // The input is set before NewFrame, which reads it for the whole frame. By default the mouse
    // is outside the window with no button down. The model hears of the frame only after Render,
    // as in drawFrame, so a state change shows in the next frame.
    void renderFrame(ImVec2 mouse = ImVec2(-1, -1), bool pressed = false) {
        ImGuiIO& io = ImGui::GetIO();
        io.DeltaTime = 1.0f / 60.0f;
        io.MousePos = mouse;
        io.MouseDown[0] = pressed;
        ImGui::NewFrame();
        view().draw();
        ImGui::Render();
        page().frameDrawn();
    }

    HomePage& view() {
        if (!homePage) {
            homePage = std::make_unique<HomePage>("Korvid Updater", page(), params, imgui.fonts, 1.0f);
        }
        return *homePage;
    }

    // Valid between Render and the next NewFrame. More than 0 means that the frame drew something.
    int drawnVertices() const { return ImGui::GetDrawData()->TotalVtxCount; }

    // Declared before homePage, so the page is destroyed while the context and its fonts still
    // exist.
    HeadlessContext imgui;
    UiParams params;
    std::unique_ptr<HomePage> homePage;
};

TEST_F(HeadlessPageTest, ClickBesideTheDialogDismissesIt) {
    publish({package(5, "1.0.5", md5Hex(installedBinary))});
    settle();
    renderFrame();
    page().performUpdate();
    renderFrame();
    renderFrame();
    // With this flag ImGui ignores the name, so the test need not know what the dialog is called.
    EXPECT_TRUE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
    // A click takes two frames, one with the button down and one with it up. The point (300, 200)
    // is the middle of the window, inside the dialog; (5, 390) is near the lower left corner,
    // beside it.
    renderFrame(ImVec2(300, 200), true);
    renderFrame(ImVec2(300, 200), false);
    EXPECT_TRUE(page().confirmationShown()) << "a click inside keeps it";
    renderFrame(ImVec2(5, 390), true);
    renderFrame(ImVec2(5, 390), false);
    EXPECT_FALSE(page().confirmationShown());
    EXPECT_EQ(page().appState(), AppState::home);
    EXPECT_FALSE(ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId));
}

TEST_F(HeadlessPageTest, EveryViewBuilds) {
    auto withLog = package(6, "1.0.6", "x");
    withLog["changeLog"] = "A change log\nwith\nlines";
    publish({package(5, "1.0.5", md5Hex(installedBinary)), withLog});
    renderFrame();
    EXPECT_GT(drawnVertices(), 0) << "fetching";
    settle();
    renderFrame();
    EXPECT_EQ(page().currentView(), View::updateAvailable);
    EXPECT_GT(drawnVertices(), 0);

    server.reply("/Korvid/versions.json", Reply{404});
    page().refresh();
    settle();
    // The first frame draws the empty view and moves the model to the error state; the second one
    // draws the error view.
    renderFrame();
    renderFrame();
    EXPECT_EQ(page().currentView(), View::error);
    EXPECT_GT(drawnVertices(), 0);
}

// Only some line starts are kept: any range of lines, across the starts kept too, is the same as
// the text broken whole, empty lines, wrapped ones and one past the byte cap included.
TEST_F(HeadlessPageTest, LaidOutLinesAreTheTextBrokenWhole) {
    std::string text = "\n\nFirst";
    for (int i = 0; i < 150; ++i) {
        text += i % 3 == 0 ? "\n" : "\nline " + std::to_string(i) + std::string(i % 7 == 0 ? 300 : 10, 'w');
        text += i % 5 == 0 ? " words that wrap within the width of the box, more than once at that width" : "";
    }
    text += "\n" + std::string(3 * widgets::maxLineBytes, 'x') + "\n";
    // Text is measured with the current font, which ImGui sets in NewFrame, so the breaking has to
    // happen within a frame.
    ImGui::NewFrame();
    constexpr float width = 200.0f;
    const std::vector<std::string_view> whole = widgets::breakLines(text, width);
    TextLayout layout;
    layout.layOut(text, 1, width);
    ASSERT_EQ(layout.lineCount(), whole.size());
    ASSERT_GT(whole.size(), 200u);
    struct Range {
        std::size_t first;
        std::size_t last;
    };
    for (const Range range : {Range{0, whole.size()}, Range{0, 1}, Range{60, 70}, Range{63, 64}, Range{64, 65},
                              Range{127, 200}, Range{whole.size() - 1, whole.size() + 5}, Range{whole.size(), 1000}}) {
        SCOPED_TRACE(std::to_string(range.first) + " to " + std::to_string(range.last));
        // Both ends are cut to the number of lines, as lines() has to do: the range from the last
        // line to five past the end gives just the last line.
        const auto end = whole.begin() + static_cast<std::ptrdiff_t>(std::min(range.last, whole.size()));
        const auto begin = whole.begin() + static_cast<std::ptrdiff_t>(std::min(range.first, whole.size()));
        EXPECT_EQ(layout.lines(range.first, range.last), std::vector<std::string_view>(begin, end));
    }
    ImGui::EndFrame();
}

// Texts laid out in the body face within one frame.
class TextLayoutTest : public ::testing::Test {
protected:
    // The context is a member, so it exists before this body runs, and the destructor's body ends
    // the frame before the context goes.
    TextLayoutTest() { ImGui::NewFrame(); }
    ~TextLayoutTest() override { ImGui::EndFrame(); }

    static std::vector<std::string> laidOut(const std::string& text, float width = boxWidth) {
        TextLayout layout;
        layout.layOut(text, 1, width);
        const auto lines = layout.lines(0, layout.lineCount());
        EXPECT_EQ(lines.size(), layout.lineCount());
        // The lines are views into the text, which may be a temporary of the caller, so they are
        // copied into strings that outlive it.
        return {lines.begin(), lines.end()};
    }

    static std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    }

    // About the change-log box's width.
    static constexpr float boxWidth = 430.0f;

    HeadlessContext imgui;
};

// Words of many lengths with blanks between, no line end: Polish letters, runs of blanks, numbers
// and now and then a word too long for a line and past the byte cap, which breaks anywhere.
std::string paragraphOf(std::size_t bytes, unsigned seed) {
    // The same seed repeats the same text, so a failure can be reproduced.
    std::minstd_rand random(seed);
    std::string text;
    // The length is checked before a word is added, so the text may run past the wanted size by
    // one word and its blanks.
    while (text.size() < bytes) {
        switch (random() % 8) {
        case 0:
            // The literal is split because a hex escape takes every hex digit that follows: the
            // "d" would otherwise become part of the escape before it.
            text += "\xc5\x81\xc3\xb3"
                    "d\xc5\xba";
            break;
        case 1:
            text += std::to_string(random());
            break;
        case 2:
            text += std::string(random() % 40 == 0 ? widgets::maxLineBytes + 300 : 25, 'w');
            break;
        default:
            text.append(1 + random() % 9, static_cast<char>('a' + random() % 26));
        }
        text.append(random() % 10 == 0 ? 3 : 1, ' ');
    }
    return text;
}

// Laid out whole, a paragraph of a megabyte has the lines of the same text laid out in pieces of
// some thousand of its lines each: nothing of a line's breaking depends on how far the paragraph
// goes on.
TEST_F(TextLayoutTest, LongParagraphHasTheLinesOfItsPieces) {
    const std::string paragraph = paragraphOf(std::size_t{1} << 20, 46);
    TextLayout whole;
    whole.layOut(paragraph, 1, boxWidth);
    // With 997 lines to a piece, more than 10,000 lines make at least 11 pieces, so there are many
    // borders to compare across.
    ASSERT_GT(whole.lineCount(), 10'000u);
    constexpr std::size_t linesPerPiece = 997;
    std::vector<std::string> pieces;
    for (std::size_t first = 0; first < whole.lineCount(); first += linesPerPiece) {
        const auto lines = whole.lines(first, first + linesPerPiece);
        // The lines point into the paragraph, so their addresses give the piece's place in it:
        // from the first byte of its first line to the last byte of its last. What the breaking
        // dropped between lines stays in the piece, and only what lies between two pieces is left
        // out.
        const auto begin = lines.front().data() - paragraph.data();
        const auto end = lines.back().data() + lines.back().size() - paragraph.data();
        pieces = joined(pieces, laidOut(paragraph.substr(begin, end - begin)));
    }
    EXPECT_EQ(laidOut(paragraph), pieces);
}

// Two long paragraphs with each form of line end between them have the lines of each laid out
// alone, the line end in neither: a carriage return alone ends a line as a line feed does, and
// a carriage return before a line feed is one line end with it.
TEST_F(TextLayoutTest, EachFormOfLineEndBreaksTheTextAlike) {
    const std::string first = paragraphOf(std::size_t{256} << 10, 1);
    const std::string second = paragraphOf(std::size_t{256} << 10, 2);
    const auto firstLines = laidOut(first);
    const auto secondLines = laidOut(second);
    const auto oneEnd = joined(firstLines, secondLines);
    // Two line ends in a row enclose one empty line, so the expected lines have one empty string
    // between the paragraphs.
    const auto twoEnds = joined(joined(firstLines, {""}), secondLines);
    struct Case {
        const char* name;
        std::string between;
        // A reference, so the cases share the long lists above instead of copying them.
        const std::vector<std::string>& expected;
    };
    // Only a carriage return directly before a line feed pairs with it. So "\n\r" counts as two
    // ends, and "\r\r\n" is a lone carriage return and then a pair, again two.
    for (const Case& test : {Case{"LF", "\n", oneEnd}, Case{"CR LF", "\r\n", oneEnd}, Case{"CR", "\r", oneEnd},
                             Case{"LF LF", "\n\n", twoEnds}, Case{"LF CR", "\n\r", twoEnds},
                             Case{"CR CR LF", "\r\r\n", twoEnds}, Case{"CR LF CR LF", "\r\n\r\n", twoEnds}}) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(laidOut(first + test.between + second), test.expected);
    }
}

// Short lines wrap the same whichever line end they have, empty ones and the last one too.
TEST_F(TextLayoutTest, CarriageReturnTextsHaveTheLinesOfTheSameTextWithLineFeeds) {
    const std::string withLineFeeds = "Version 1.0.6:\n\nFixed the vignette on wide screens, and the film grain that "
                                      "flickered on narrow ones at night.\n\n\nShorter\nlines\n";
    const auto expected = laidOut(withLineFeeds, 200.0f);
    // Unwrapped, the text has seven line ends and so at most eight lines; more than ten prove that
    // the long one was broken.
    ASSERT_GT(expected.size(), 10u) << "the long line wraps";
    for (const std::string lineEnd : {"\r", "\r\n"}) {
        SCOPED_TRACE(lineEnd == "\r" ? "CR" : "CR LF");
        std::string text;
        for (const char letter : withLineFeeds) {
            text += letter == '\n' ? lineEnd : std::string(1, letter);
        }
        EXPECT_EQ(laidOut(text, 200.0f), expected);
    }
}

} // namespace
} // namespace updater::test
