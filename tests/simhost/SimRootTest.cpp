// simhost's merge of a plug-in folder into the simulator's root, as an ordinary user runs it.
#include "simhost/SimRoot.h"
#include "foundation/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Root writes over a read-only file regardless, so run as root (as CI does) the program first
// drops to "nobody" for good, where there is such a user: its cases need nothing more. Each case
// merges in a folder of its own.
class SimRoot : public testing::Test {
protected:
    void SetUp() override {
        // A user namespace that maps only root has no other user to become.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) {
            asRoot = std::string("cannot become an ordinary user: ") + std::strerror(errno);
        }
        work.emplace();
        simhost::SimRoot::prepare(root());
    }

    fs::path source() const { return work->path() / "source/Plug"; }
    fs::path root() const { return work->path() / "root"; }
    fs::path merged() const { return root() / "Resources/plugins/Plug"; }
    void merge() const { simhost::SimRoot::installPlugin(root(), source() / "lin_x64/Plug.xpl"); }

    void writeSourceFolder() const {
        fs::create_directories(source() / "lin_x64");
        std::ofstream(source() / "lin_x64/Plug.xpl") << "binary";
        std::ofstream(source() / "readme.txt") << "read me";
    }
    // Each file of the source folder with its bytes.
    std::map<fs::path, std::string> sourceFiles() const {
        std::map<fs::path, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(source())) {
            if (entry.is_regular_file()) {
                files[entry.path().lexically_relative(source())] = korvid::test::readFile(entry.path());
            }
        }
        return files;
    }

    std::optional<korvid::test::TemporaryFolder> work;
    // Why the case still runs as root, when it does.
    std::optional<std::string> asRoot;
};

// The plug-in folder a user copies holds its updater, a program, and may hold empty and read-only
// files: each arrives in the root as it is, also over the copies of an earlier merge.
TEST_F(SimRoot, AMergedPluginFolderKeepsEachFilesPermissionsAndItsEmptyFiles) {
    if (asRoot) {
        GTEST_SKIP() << *asRoot << ", and root writes over read-only files regardless";
    }
    fs::create_directories(source() / "lin_x64");
    fs::create_directories(source() / "updater/linux");
    std::ofstream(source() / "lin_x64/Plug.xpl") << "binary";
    fs::copy_file("/bin/true", source() / "updater/linux/program");
    fs::permissions(source() / "updater/linux/program",
                    fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_exec);
    std::ofstream(source() / "empty.txt");
    fs::permissions(source() / "empty.txt", fs::perms::owner_read | fs::perms::owner_write);
    constexpr auto readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    // The second merge meets the first one's copies: one no longer a program, one read-only.
    for (const char* text : {"first", "second"}) {
        SCOPED_TRACE(text);
        fs::remove(source() / "readme.txt");
        std::ofstream(source() / "readme.txt") << text;
        fs::permissions(source() / "readme.txt", readOnly);
        ASSERT_NO_THROW(merge());
        for (const char* file : {"lin_x64/Plug.xpl", "updater/linux/program", "empty.txt", "readme.txt"}) {
            EXPECT_EQ(fs::status(merged() / file).permissions(), fs::status(source() / file).permissions()) << file;
        }
        EXPECT_EQ(korvid::test::readFile(merged() / "readme.txt"), text);
        ASSERT_TRUE(fs::is_regular_file(merged() / "empty.txt"));
        EXPECT_EQ(fs::file_size(merged() / "empty.txt"), 0u);
        EXPECT_EQ(std::system((merged() / "updater/linux/program").c_str()), 0);
        fs::permissions(merged() / "updater/linux/program", fs::perms::owner_read | fs::perms::owner_write);
    }
}

// A plug-in folder kept elsewhere and linked into the root, or a root whose folder links to the
// file of the folder given: its files are used where they are, never copied onto themselves.
struct LinkedCase {
    const char* name;
    // Links the source folder, or part of it, into the root.
    std::function<void(const fs::path& source, const fs::path& merged)> link;
    // The binary as the command line names it.
    std::function<fs::path(const fs::path& source, const fs::path& merged)> binary;
};

void PrintTo(const LinkedCase& linked, std::ostream* out) {
    *out << linked.name;
}

class LinkedPluginFolder : public SimRoot, public testing::WithParamInterface<LinkedCase> {};

TEST_P(LinkedPluginFolder, IsUsedInPlaceAndNoneOfItsFilesChanges) {
    writeSourceFolder();
    const auto before = sourceFiles();
    GetParam().link(source(), merged());
    fs::path installed;
    ASSERT_NO_THROW(installed = simhost::SimRoot::installPlugin(root(), GetParam().binary(source(), merged())));
    EXPECT_EQ(sourceFiles(), before);
    EXPECT_TRUE(fs::equivalent(installed, source() / "lin_x64/Plug.xpl")) << installed;
    EXPECT_EQ(korvid::test::readFile(installed), "binary");
}

void linkFolder(const fs::path& source, const fs::path& merged) {
    fs::create_directory_symlink(source, merged);
}

void linkBinaryFolder(const fs::path& source, const fs::path& merged) {
    fs::create_directories(merged);
    fs::create_directory_symlink(source / "lin_x64", merged / "lin_x64");
}

void linkEachFile(const fs::path& source, const fs::path& merged) {
    fs::create_directories(merged / "lin_x64");
    fs::create_symlink(source / "lin_x64/Plug.xpl", merged / "lin_x64/Plug.xpl");
    fs::create_symlink(source / "readme.txt", merged / "readme.txt");
}

fs::path throughTheRoot(const fs::path&, const fs::path& merged) {
    return merged / "lin_x64/Plug.xpl";
}

fs::path whereItIs(const fs::path& source, const fs::path&) {
    return source / "lin_x64/Plug.xpl";
}

INSTANTIATE_TEST_SUITE_P(Links, LinkedPluginFolder,
                         testing::Values(LinkedCase{"FolderLinkedNamedThroughTheRoot", linkFolder, throughTheRoot},
                                         LinkedCase{"FolderLinkedNamedWhereItIs", linkFolder, whereItIs},
                                         LinkedCase{"BinaryFolderLinkedNamedWhereItIs", linkBinaryFolder, whereItIs},
                                         LinkedCase{"EachFileLinkedNamedWhereItIs", linkEachFile, whereItIs}),
                         [](const auto& info) { return std::string(info.param.name); });

// Merging a folder into a root inside it would copy the copies again, without end.
TEST_F(SimRoot, ARootInsideThePluginFolderIsRefused) {
    writeSourceFolder();
    const auto before = sourceFiles();
    const fs::path inner = source() / "root";
    EXPECT_THAT([&] { simhost::SimRoot::installPlugin(inner, source() / "lin_x64/Plug.xpl"); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr("which lies inside it")));
    EXPECT_EQ(sourceFiles(), before);
}

} // namespace
