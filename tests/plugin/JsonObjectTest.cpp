/*
 * Checks how JSON documents reach the disk and come back. The save tests compare the exact bytes
 * of the file, then list the folder to prove that no temporary file stays, also when the write
 * fails. The load tests look at the return value, at what remains in the json member and at the
 * log. Failures are reported through the log and not by exceptions, so logText() closes those
 * tests.
 */
#include "plugin/JsonObject.h"

#include "foundation/AtomicFileWriter.h"

#include "JsonFileFixture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {

using korvid::test::readFile;
using JsonObjectTest = korvid::test::JsonFileTest;
using nlohmann::json;

TEST(JsonObjectSerialise, WritesIndentedSortedUnescapedTextWithoutClosingNewline) {
    json value = json::object();
    // 0.5 has an exact binary form and prints short. 0.1f widened to double is not 0.1, so it
    // prints with the digits the float really holds.
    value["zeta"] = json::array({1, 0.5, static_cast<double>(0.1f)});
    value["Alpha"] = "Wärme";
    value["beta"] = json::object();
    value["gamma"] = json::array();
    value["delta"] = 2.0;
    EXPECT_EQ(JsonObject::serialise(value), "{\n"
                                            "    \"Alpha\": \"Wärme\",\n"
                                            "    \"beta\": {},\n"
                                            "    \"delta\": 2.0,\n"
                                            "    \"gamma\": [],\n"
                                            "    \"zeta\": [\n"
                                            "        1,\n"
                                            "        0.5,\n"
                                            "        0.10000000149011612\n"
                                            "    ]\n"
                                            "}");
}

TEST_F(JsonObjectTest, InvalidUtf8IsReplacedSoTheSaveStillHappens) {
    JsonObject object;
    object.json = json::object({{"name", "bad\xff"
                                         "name"}});
    object.saveToFile(file("names.json"));
    // The byte 0xFF occurs in no valid UTF-8 text, and the library's strict dump would throw on
    // it. It is replaced by U+FFFD, whose UTF-8 form is EF BF BD.
    EXPECT_EQ(readFile(file("names.json")), "{\n    \"name\": \"bad\xEF\xBF\xBDname\"\n}");
}

TEST_F(JsonObjectTest, SaveCreatesMissingFoldersAndLeavesNoTemporaryFile) {
    JsonObject object;
    object.json = json::array({true});
    object.saveToFile(file("a/b/list.json"));
    EXPECT_EQ(readFile(file("a/b/list.json")), "[\n    true\n]");
    // The second save meets an existing file and folder, so it covers replacing as well as
    // creating.
    object.json = json::array({false});
    object.saveToFile(file("a/b/list.json"));
    EXPECT_EQ(readFile(file("a/b/list.json")), "[\n    false\n]");
    EXPECT_EQ(std::filesystem::directory_iterator(file("a/b"))->path().filename(), "list.json");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file("a/b")), std::filesystem::directory_iterator()),
              1);
}

TEST_F(JsonObjectTest, SaveIntoAFileInPlaceOfAFolderLogsAndWritesNothing) {
    // A plain file stands where the parent folder is needed, so neither the folder nor a temporary
    // file in it can be created.
    write(file("notAFolder"), "keep");
    JsonObject object;
    object.json = 1;
    object.saveToFile(file("notAFolder/x.json"));
    EXPECT_EQ(readFile(file("notAFolder")), "keep");
    EXPECT_NE(logText().find("[json:error] failed writing to " + file("notAFolder/x.json").string() +
                             ", unable to open file"),
              std::string::npos);
}

// A folder where the file is expected cannot be replaced, even by root.
TEST_F(JsonObjectTest, ReplacingFailsCleanlyWhenAFolderStandsAtThePath) {
    // The inner folder keeps config.json from being empty, so a simple remove could not clear it
    // out of the way either. The log text differs from the unopenable case because here the
    // failure comes after the new text could be written beside the target.
    std::filesystem::create_directories(file("config.json/inside"));
    JsonObject object;
    object.json = 1;
    object.saveToFile(file("config.json"));
    EXPECT_TRUE(std::filesystem::is_directory(file("config.json/inside")));
    EXPECT_EQ(folderEntries(), std::set<std::string>{"config.json"});
    EXPECT_NE(
        logText().find("[json:error] failed writing to " + file("config.json").string() + ", the earlier file is kept"),
        std::string::npos);
}

// A write cut short (as on a full disk) must leave the earlier file whole.
TEST_F(JsonObjectTest, AWriteCutShortKeepsTheEarlierFile) {
    const std::string earlier = "{\n    \"usePostWindowCallback\": true\n}";
    write(file("config.json"), earlier);
    // The size limit and the signal setting hold for a whole process, so a child takes them on and
    // the test process keeps its own. The child inherits the logger, so its message lands in the
    // log that the parent reads later.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail with
        // EFBIG, the "File too large" expected in the log.
        std::signal(SIGXFSZ, SIG_IGN);
        // Room for the log line, not for the file.
        const rlimit limit{1024, 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        JsonObject object;
        // 4096 characters against a limit of 1024 bytes: the write breaks off partway.
        object.json = json::object({{"long", std::string(4096, 'x')}});
        object.saveToFile(file("config.json"));
        // Leaves without running the rest of the test, TearDown() or exit handlers in the child.
        // Nothing is flushed here, so the log line must have reached the file by now.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False if a signal ended the child, which would mean that the save never got to handle the
    // error.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(readFile(file("config.json")), earlier);
    EXPECT_EQ(folderEntries(), std::set<std::string>{"config.json"});
    EXPECT_NE(logText().find("failed writing to " + file("config.json").string() +
                             ", the earlier file is kept: File too large"),
              std::string::npos);
}

TEST_F(JsonObjectTest, TheWritersTemporaryFileIsHiddenAndGoesWhenNotCommitted) {
    write(file("Cessna.acf.kvd.json"), "old");
    {
        util::AtomicFileWriter writer(file("Cessna.acf.kvd.json"));
        // Both calls give a value that tests false on success, hence ASSERT_FALSE.
        ASSERT_FALSE(writer.open());
        ASSERT_FALSE(writer.write("new"));
        const auto entries = folderEntries();
        ASSERT_EQ(entries.size(), 2u);
        // The set is sorted and '.' comes before 'C', so the first entry is the temporary file. At
        // the end of this block the writer is destroyed without a commit, which must remove it.
        EXPECT_TRUE(entries.begin()->starts_with(".Cessna.acf.kvd.json")) << *entries.begin();
    }
    EXPECT_EQ(folderEntries(), std::set<std::string>{"Cessna.acf.kvd.json"});
    EXPECT_EQ(readFile(file("Cessna.acf.kvd.json")), "old");
}

TEST_F(JsonObjectTest, ReplacingAFileKeepsItsPermissions) {
    namespace fs = std::filesystem;
    write(file("config.json"), "0");
    // Owner-only access differs from what a new file usually gets, so a replacement that did not
    // carry the mode over would show up here.
    fs::permissions(file("config.json"), fs::perms::owner_read | fs::perms::owner_write);
    JsonObject object;
    object.json = 1;
    object.saveToFile(file("config.json"));
    EXPECT_EQ(readFile(file("config.json")), "1");
    EXPECT_EQ(fs::status(file("config.json")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(JsonObjectTest, SaveWritesThroughASymbolicLink) {
    std::filesystem::create_directory(file("real"));
    write(file("real/target.json"), "0");
    std::filesystem::create_symlink(file("real/target.json"), file("link.json"));
    JsonObject object;
    object.json = 5;
    object.saveToFile(file("link.json"));
    // Renaming a new file onto the link's own path would turn the link into a plain file and leave
    // the target at "0". The link has to be followed before the replacement.
    EXPECT_TRUE(std::filesystem::is_symlink(file("link.json")));
    EXPECT_EQ(readFile(file("real/target.json")), "5");
}

TEST_F(JsonObjectTest, LoadingAMissingFileFailsWithoutALogLine) {
    JsonObject object;
    EXPECT_FALSE(object.loadFromFile(file("absent.json")));
    EXPECT_TRUE(object.json.is_null());
    EXPECT_EQ(logText().find("json:"), std::string::npos);
}

TEST_F(JsonObjectTest, LoadTakesTheFirstValueAndIgnoresWhatFollows) {
    // json::parse() on this whole text would raise because of the tail; loading has to stop after
    // the first complete value.
    write(file("value.json"), "{\"b\": [1, 2], \"a\": null} trailing garbage {");
    JsonObject object;
    EXPECT_TRUE(object.loadFromFile(file("value.json")));
    EXPECT_EQ(object.json, json::parse(R"({"a": null, "b": [1, 2]})"));
}

TEST_F(JsonObjectTest, AParseErrorKeepsWhatWasReadAndLeavesThePlainFileInPlace) {
    write(file("preset.json"), "{\"one\": 1, \"two\": [2, ");
    JsonObject object;
    EXPECT_FALSE(object.loadFromFile(file("preset.json")));
    // The text breaks off inside "two", yet the member read before it is still there although the
    // load returned false.
    EXPECT_EQ(object.json.value("one", 0), 1);
    EXPECT_TRUE(std::filesystem::exists(file("preset.json")));
    EXPECT_NE(
        logText().find("[json:error] exception caught while trying to load " + file("preset.json").string() + ": "),
        std::string::npos);
}

TEST_F(JsonObjectTest, LoadingAFolderIsReportedAsUnopenable) {
    // On Linux a folder can be opened for reading and fail at the first read, so a successful open
    // alone does not show that there is a file.
    std::filesystem::create_directory(file("folder.json"));
    JsonObject object;
    EXPECT_FALSE(object.loadFromFile(file("folder.json")));
    EXPECT_TRUE(std::filesystem::is_directory(file("folder.json")));
    EXPECT_NE(
        logText().find("[json:error] failed reading from " + file("folder.json").string() + ", unable to open file"),
        std::string::npos);
}

} // namespace
