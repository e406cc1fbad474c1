/*
 * Unit tests for the updater's small records and text rules: JSON documents, state names, log
 * lines and log files, link policy, package entry names and case folding. Many are tables of a
 * local Case with an input and a verdict, run in one loop where SCOPED_TRACE names the failing
 * row. The link and name checks return a problem or nothing, so the loops negate has_value() to
 * compare it with the allowed flag. The logger tests also write real files under the system's
 * temporary folder.
 */
#include "updater/model/json/updater_config.h"
#include "updater/model/json/versions.h"
#include "updater/model/package_plan.h"
#include "updater/model/updater.h"
#include "updater/network/link_policy.h"
#include "updater/package/case_folding.h"
#include "updater/package/package_names.h"
#include "updater/program/update_logger.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace updater {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// A missing key and an explicit null are read alike: both leave the member's default standing. A
// top level that is not an object is an error, not a record full of defaults.
TEST(UpdaterConfigTest, MissingAndNullKeysReadAsTheDefaults) {
    const auto onlyVersions = UpdaterConfig::fromJson(json::parse(R"({"versionsInfoLink": "https://a/v.json"})"));
    EXPECT_EQ(onlyVersions.versionsInfoLink, "https://a/v.json");
    // Only the start and the end of a default link are compared, which leaves its host open.
    EXPECT_THAT(onlyVersions.updateInfoLink, ::testing::EndsWith("/Korvid/current.json"));
    const auto nulls = UpdaterConfig::fromJson(json::parse(R"({"versionsInfoLink": null, "updateInfoLink": null})"));
    EXPECT_THAT(nulls.versionsInfoLink, ::testing::StartsWith("https://"));
    EXPECT_THAT(nulls.versionsInfoLink, ::testing::EndsWith("/Korvid/versions.json"));
    // Comparing the written forms checks every key that toJson writes at once.
    EXPECT_EQ(nulls.toJson(), UpdaterConfig{}.toJson());
    EXPECT_THROW(UpdaterConfig::fromJson(json::parse("[]")), std::runtime_error);
}

TEST(VersionInfoTest, IntegersAreCheckedForTypeAndRange) {
    struct Case {
        const char* value;
        bool accepted;
    };
    // Both ends of the 32-bit range pass and one step past each fails: 2147483647 is accepted,
    // 2147483648 is not. 12.0 is refused although its value is whole, because JSON parses it as a
    // floating-point number. Null passes because it counts as an absent value.
    for (const Case& c : {Case{"12", true}, Case{"-3", true}, Case{"2147483647", true}, Case{"-2147483648", true},
                          Case{"12.0", false}, Case{"2147483648", false}, Case{"-2147483649", false},
                          Case{"\"12\"", false}, Case{"true", false}, Case{"null", true}}) {
        SCOPED_TRACE(c.value);
        const json object = json::parse(std::string(R"({"buildNumber": )") + c.value + "}");
        if (c.accepted) {
            EXPECT_NO_THROW(VersionInfo::fromJson(object));
        } else {
            EXPECT_THROW(VersionInfo::fromJson(object), std::runtime_error);
        }
    }
    // The table only shows what throws; this shows that the number read, sign included, reaches
    // the member.
    EXPECT_EQ(VersionInfo::fromJson(json::parse(R"({"buildNumber": -7})")).buildNumber, -7);
}

TEST(VersionInfoTest, WriterKeepsEveryKeyAndLinkOnlyWhenPresent) {
    VersionInfo version;
    version.version = "1.0.5";
    version.buildNumber = 5;
    // Unset numbers are written as null, while an unset link leaves its key out altogether. The
    // json type compares objects by keys and values, so the order in the literal does not matter.
    EXPECT_EQ(version.toJson(),
              json::parse(R"({"version":"1.0.5","major":null,"minor":null,"revision":null,"buildNumber":5})"));
    version.link = "https://x";
    EXPECT_EQ(version.toJson()["link"], "https://x");
}

// Here windows is missing from md5, so it reads as empty but is written back as null. Absent
// change log keys are left out instead, which is why exactly three keys are expected at the top.
TEST(PackageInfoTest, ReadsNestedRecordsAndWritesChangeLogKeysOnlyWhenPresent) {
    const auto package = PackageInfo::fromJson(json::parse(
        R"({"version": {"version": "1.0.6", "buildNumber": 6}, "md5": {"package": "a", "linux": "b"}, "link": "https://p"})"));
    EXPECT_EQ(package.version->buildNumber, 6);
    EXPECT_EQ(package.md5->linux, "b");
    EXPECT_FALSE(package.md5->windows);
    EXPECT_FALSE(package.changeLog);
    const json written = package.toJson();
    EXPECT_EQ(written.size(), 3u);
    EXPECT_TRUE(written.contains("version") && written.contains("md5") && written.contains("link"));
    EXPECT_EQ(written["md5"], json::parse(R"({"package":"a","windows":null,"linux":"b","macos":null})"));

    // A null nested record reads as no record at all, not as a record with empty members. On
    // writing, version, md5 and link still appear as null, the link even though the input never
    // named it.
    const auto bare = PackageInfo::fromJson(json::parse(R"({"version": null, "md5": null})"));
    EXPECT_FALSE(bare.version);
    EXPECT_FALSE(bare.md5);
    EXPECT_EQ(bare.toJson(), json::parse(R"({"version":null,"md5":null,"link":null})"));
}

// Unlike the optional keys of the records above, versions must be there and must be an array:
// missing, null and an object all fail. The other rows go one level deeper each time, to an
// element that is no object and then to a wrong type inside an element. An empty array is valid.
TEST(VersionsTest, WrongShapesAreErrors) {
    for (const char* text : {R"({})", R"({"versions": null})", R"({"versions": {}})", R"({"versions": [1]})",
                             R"({"versions": [{"md5": "text"}]})", R"({"versions": [{"link": 5}]})"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Versions::fromJson(json::parse(text)), std::runtime_error);
    }
    EXPECT_TRUE(Versions::fromJson(json::parse(R"({"versions": []})")).versions.empty());
    // Elements keep the order of the document, so "b" is found at index 1.
    const auto document = Versions::fromJson(json::parse(R"({"versions": [{"link": "a"}, {"link": "b"}]})"));
    ASSERT_EQ(document.versions.size(), 2u);
    EXPECT_EQ(document.versions[1].link, "b");
    EXPECT_EQ(document.toJson()["versions"].size(), 2u);
}

// The type's name and a dot belong to the text, so toString gives more than the bare enumerator.
TEST(UpdateStateTest, TextForms) {
    EXPECT_EQ(toString(UpdateState::dataNotLoaded), "UpdateState.dataNotLoaded");
    EXPECT_EQ(toString(UpdateState::localInconsistency), "UpdateState.localInconsistency");
    EXPECT_EQ(toString(UpdateState::updateAvailable), "UpdateState.updateAvailable");
    EXPECT_EQ(toString(UpdateState::upToDate), "UpdateState.upToDate");
}

TEST(UpdateLoggerTest, LineForms) {
    struct Case {
        UpdateLogger::Level level;
        LocalDateTime time;
        const char* expected;
    };
    // The last time field holds microseconds. Whole milliseconds print three digits and anything
    // finer prints six: 123000 gives .123, 0 gives .000 and 6007 gives .006007. The year is padded
    // to four digits, so 987 becomes 0987.
    const std::vector<Case> cases = {
        {UpdateLogger::Level::info,
         {2021, 3, 4, 9, 5, 7, 123000},
         "\U0001F47B INFO 2021-03-04 09:05:07.123 [caller info not available] message {}"},
        {UpdateLogger::Level::severe,
         {2021, 12, 31, 23, 59, 59, 0},
         "\u203C\uFE0F SEVERE 2021-12-31 23:59:59.000 [caller info not available] message {}"},
        {UpdateLogger::Level::info,
         {987, 1, 2, 3, 4, 5, 6007},
         "\U0001F47B INFO 0987-01-02 03:04:05.006007 [caller info not available] message {}"},
    };
    for (const Case& c : cases) {
        // The braces must come out untouched: a message is plain text, and formatting it a second
        // time would fail or swallow them.
        EXPECT_EQ(UpdateLogger::formatLine(c.level, c.time, "message {}"), c.expected);
    }
}

TEST(UpdateLoggerTest, FileNamesHaveNoLeadingZerosAndCanCollide) {
    // The fields are joined without padding: 2021, 3, 4 gives 202134 and 9, 5, 7 gives 957. Hence
    // 11 January and 1 November both begin with 2021111 and, at the same time of day, share one
    // file name.
    EXPECT_EQ(UpdateLogger::logFileName({2021, 3, 4, 9, 5, 7, 0}), "202134-957-update-log.txt");
    EXPECT_EQ(UpdateLogger::logFileName({2021, 1, 11, 10, 10, 10, 0}),
              UpdateLogger::logFileName({2021, 11, 1, 10, 10, 10, 0}));
}

// A fixed clock makes the file's text exact. All three lines must reach the console, but only the
// one logged between openFile and closeFile may reach the file.
TEST(UpdateLoggerTest, WritesLinesToConsoleAndFile) {
    const auto path = std::filesystem::temp_directory_path() / "korvid-updater-logger-test.txt";
    std::FILE* console = std::tmpfile();
    {
        // The stream stays the test's own: it is rewound, read and closed after the logger has
        // been destroyed at the end of this scope.
        UpdateLogger logger([] { return LocalDateTime{2021, 3, 4, 9, 5, 7, 0}; }, console);
        logger.info("before the file");
        logger.openFile(path);
        logger.severe("in the file");
        logger.closeFile();
        logger.info("after the file");
    }
    std::ifstream in(path);
    std::string fileText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Windows removes no file that is still open.
    in.close();
    EXPECT_EQ(fileText, "\u203C\uFE0F SEVERE 2021-03-04 09:05:07.000 [caller info not available] in the file\n");
    // C requires a repositioning between writing to a stream and reading from it, and the reading
    // must start at the first line.
    std::rewind(console);
    std::string consoleText;
    for (int c; (c = std::fgetc(console)) != EOF;) {
        consoleText += static_cast<char>(c);
    }
    std::fclose(console);
    std::filesystem::remove(path);
    EXPECT_THAT(consoleText, HasSubstr("before the file\n"));
    EXPECT_THAT(consoleText, HasSubstr("in the file\n"));
    EXPECT_THAT(consoleText, HasSubstr("after the file\n"));
}

TEST(PrintableTest, EscapesControlCharactersOnly) {
    // Each control byte, DEL included, turns into a backslash, an x and two hex digits, so the
    // newline becomes the four characters \x0a and a terminal sees no escape sequence. The two
    // bytes of the accented letter pass unchanged.
    EXPECT_EQ(printable("a\nb\x1b[31m\x7f\xc3\xa9"), "a\\x0ab\\x1b[31m\\x7f\xc3\xa9");
}

TEST(LinkPolicyTest, OnlyHttpsOrLoopbackHttp) {
    struct Case {
        const char* url;
        bool allowed;
    };
    // The scheme is compared without regard to case. Plain http needs a loopback host, which means
    // localhost, [::1] or an address in the whole 127 block. The host must match as a whole:
    // localhost.example.org and 127.0.0.1.nip.io merely begin like loopback names and are refused.
    for (const Case& c : {Case{"https://example.org/v.json", true}, Case{"HTTPS://example.org/v.json", true},
                          Case{"http://127.0.0.1:8080/v.json", true}, Case{"http://127.45.6.7/v.json", true},
                          Case{"http://localhost/v.json", true}, Case{"http://[::1]:9/v.json", true},
                          Case{"http://example.org/v.json", false}, Case{"http://128.0.0.1/v.json", false},
                          Case{"http://localhost.example.org/v.json", false}, Case{"http://127.0.0.1.nip.io/", false},
                          Case{"http://[::2]/v.json", false}, Case{"ftp://127.0.0.1/v.json", false},
                          Case{"file:///etc/passwd", false}, Case{"not a link", false}, Case{"", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(!link_policy::refusal(c.url).has_value(), c.allowed);
    }
}

TEST(LinkPolicyTest, RedirectsStaySafe) {
    EXPECT_FALSE(link_policy::redirectRefusal("https://a.example/x", "https://b.example/y"));
    EXPECT_FALSE(link_policy::redirectRefusal("http://127.0.0.1/x", "http://localhost/y"));
    EXPECT_TRUE(link_policy::redirectRefusal("https://a.example/x", "http://a.example/y"));
    EXPECT_TRUE(link_policy::redirectRefusal("https://a.example/x", "http://127.0.0.1/y"));
    EXPECT_TRUE(link_policy::redirectRefusal("https://a.example/x", "https://127.0.0.1/y"));
}

// A name may contain dot-dot parts as long as no prefix of it climbs above the root: Korvid/x/../y
// stays inside and a/.. ends exactly at the root, but a/../../x leaves it. Backslashes and colons
// are refused because Windows reads them as separators, drive letters or stream names.
TEST(PackageNamesTest, EntryNames) {
    struct Case {
        const char* name;
        bool allowed;
    };
    // Among the malformed rows, C0 AF and E0 80 AF are overlong forms of a slash, which a lax
    // decoder would take for a separator. ED A0 80 encodes a surrogate, and F4 90 80 80 lies just
    // past U+10FFFF, the last code point.
    for (const Case& c :
         {Case{"Korvid/lin_x64/Korvid.xpl", true}, Case{"Korvid/", true}, Case{"./Korvid/a", true},
          Case{"Korvid/x/../y", true}, Case{"a/..", true}, Case{"..", false}, Case{"../x", false},
          Case{"a/../../x", false}, Case{"/abs", false}, Case{"a\\b", false}, Case{"C:x", false}, Case{"a/b:c", false},
          Case{"", false},
          // UTF-8 of every length passes; a stray, cut, overlong or surrogate form does not.
          Case{"Korvid/\xc3\xa9t\xc3\xa9 \xe6\x9d\xb1 \xf0\x9f\x98\x80.json", true}, Case{"Korvid/\x80", false},
          Case{"Korvid/\xc3", false}, Case{"Korvid/\xe6\x9d", false}, Case{"Korvid/\xc0\xaf", false},
          Case{"Korvid/\xe0\x80\xaf", false}, Case{"Korvid/\xed\xa0\x80", false},
          Case{"Korvid/\xf4\x90\x80\x80", false}, Case{"Korvid/\xff", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!package_names::nameProblem(c.name).has_value(), c.allowed);
    }
}

TEST(PackageNamesTest, NamesWindowsCannotHold) {
    struct Case {
        const char* name;
        bool allowed;
    };
    // Each part of the path is checked, folders too, so nul/Korvid.xpl fails. A device name is
    // matched without regard to case against the part before the first dot, trailing blanks
    // dropped: "NUL .txt" fails, while nullable.txt and console.txt pass. COM and LPT need exactly
    // one digit after them, so COM10 and a bare LPT pass. A part ending in a dot or a blank is
    // refused because Windows drops that ending; the parts "." and ".." are exempt, but "..." is
    // not.
    for (const Case& c :
         {Case{"Korvid/docs/read.me", true}, Case{"Korvid/console.txt", true}, Case{"Korvid/COM10", true},
          Case{"Korvid/COM0", false}, Case{"Korvid/CONIN", true}, Case{"Korvid/conout$.txt", false},
          // Superscript four is no port number; superscript three is.
          Case{"Korvid/LPT\xe2\x81\xb4", true}, Case{"Korvid/LPT\xc2\xb3", false}, Case{"Korvid/nullable.txt", true},
          Case{"Korvid/LPT", true}, Case{"Korvid/.hidden", true}, Case{"Korvid/", true}, Case{"./Korvid/x/../a", true},
          Case{"Korvid/CON", false}, Case{"Korvid/prn.txt", false}, Case{"Korvid/Aux.tar.gz", false},
          Case{"Korvid/nUl", false}, Case{"Korvid/com1.log", false}, Case{"Korvid/LPT9", false},
          Case{"Korvid/NUL .txt", false}, Case{"nul/Korvid.xpl", false}, Case{"Korvid/a.", false},
          Case{"Korvid/a ", false}, Case{"Korvid/docs./x", false}, Case{"Korvid/docs /x", false},
          Case{"Korvid/.../x", false}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!package_names::windowsNameProblem(c.name).has_value(), c.allowed);
    }
}

// Refused like the names above; other punctuation, DEL and the C1 controls both can hold.
TEST(PackageNamesTest, CharactersNtfsAndExfatCannotHold) {
    struct Case {
        const char* name;
        bool allowed;
    };
    // The refused characters are the question mark, asterisk, angle brackets, double quote, bar
    // and the control bytes below 0x20, in folder parts as well as in the last one. The final row
    // is the C1 control U+0085 in its two-byte UTF-8 form.
    for (const Case& c : {
             Case{"Korvid/What?.kvd.json", false},
             Case{"Korvid/a*b", false},
             Case{"Korvid/<a", false},
             Case{"Korvid/a>", false},
             Case{"Korvid/\"a\"", false},
             Case{"Korvid/a|b/c", false},
             Case{"Korvid/bad\nname.txt", false},
             Case{"Korvid/\x01", false},
             Case{"Korvid/tab\there", false},
             Case{"Korvid/\x1f.txt", false},
             Case{"Korvid/100% [x] {y} #z &'~=+,;.txt", true},
             Case{"Korvid/del\x7f.txt", true},
             Case{"Korvid/nel\xc2\x85.txt", true},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(!package_names::windowsNameProblem(c.name).has_value(), c.allowed);
    }
}

TEST(CaseFoldingTest, NamesEqualAsCaseInsensitiveFileSystemsSeeThem) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // Simple folding maps one character to one character, so sharp s never equals "ss", although
    // its capital form folds to the small one. The byte length may still change: the Kelvin sign
    // takes three bytes and matches the one-byte k.
    for (const Case& c : {
             Case{"Korvid/VERSION.json", "korvid/version.JSON", true},
             Case{"\xc3\x89T\xc3\x89", "\xc3\xa9t\xc3\xa9", true},               // Été
             Case{"\xce\xa3\xce\x91\xce\xa3", "\xcf\x83\xce\xb1\xcf\x82", true}, // ΣΑΣ, σας: final sigma
             Case{"\xd0\x9f\xd0\xa0\xd0\x98", "\xd0\xbf\xd1\x80\xd0\xb8", true}, // ПРИ
             Case{"\xc7\x84", "\xc7\x85", true},                                 // DŽ, Dž
             Case{"\xe2\x84\xaa", "k", true},                                    // Kelvin sign
             Case{"\xe1\xba\x9e", "\xc3\x9f", true},                             // capital and small sharp s
             Case{"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8", true},                 // Deseret, four bytes
             Case{"\xc3\x9f", "ss", false},                                      // simple folding keeps length
             Case{"\xc4\xb0", "i", false},                                       // dotted capital I: no simple fold
             Case{"a", "b", false},
             Case{"\xe6\x9d\xb1", "\xe6\x9d\xb1", true},
         }) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        // Only the equality of two folded names is tested, which leaves open whether folding
        // yields small or capital letters.
        EXPECT_EQ(foldCase(c.a) == foldCase(c.b), c.equal);
    }
}

// Wine makes no links, so this runs on Linux only.
#ifndef _WIN32
TEST(UpdateLoggerTest, NeverWritesThroughALinkNorIntoASecondNameOfTheFile) {
    const auto folder = std::filesystem::temp_directory_path() / "korvid-updater-logger-links";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto outside = folder / "outside.txt";
    std::ofstream(outside) << "keep";
    UpdateLogger logger([] { return LocalDateTime{2021, 3, 4, 9, 5, 7, 0}; }, nullptr, nullptr);
    std::filesystem::create_symlink(outside, folder / "linked.txt");
    // The link's target exists and is writable, so an ordinary open would succeed and write
    // through it; openFile has to notice the link itself.
    EXPECT_THROW(logger.openFile(folder / "linked.txt"), std::runtime_error);
    // After the failed open no file may be in use, so this line must not turn up in outside.txt.
    logger.severe("not written anywhere");
    std::filesystem::create_hard_link(outside, folder / "second-name.txt");
    // A hard link is an ordinary file and cannot be refused as a link. Opening it succeeds, but
    // the log has to go into a file of its own under that name, or the text would show up in
    // outside.txt too.
    logger.openFile(folder / "second-name.txt");
    logger.severe("into the log only");
    logger.closeFile();
    std::ifstream in(outside);
    const std::string outsideText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // This one comparison covers both attempts, since either would have changed the text "keep".
    EXPECT_EQ(outsideText, "keep");
    std::filesystem::remove_all(folder);
}
#endif

} // namespace
} // namespace updater
