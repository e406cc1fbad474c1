// Names that no file system the updater installs to can hold, and names Windows cannot create,
// make the package damaged on every system before anything is written.
#include "Build6Fixture.h"

#include "updater/package/name_bounds.h"
#include "updater/package/zip_archive.h"

#include <gmock/gmock.h>

#include <cctype>
#include <functional>

namespace updater::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class NamesTest : public Build6Fixture {
protected:
    // Build 6 with one more entry, which must be refused with the tree as it was.
    void expectRefusedBeforeAnyChange(const std::string& name, const std::string& why,
                                      const std::string& messageStart = "The downloaded package is damaged: ") {
        SCOPED_TRACE(printable(name.substr(0, 60)));
        expectPackageRefusedBeforeAnyChange(
            build6().file(std::string("Korvid/") + binaryFolder + "/Korvid.xpl", newBinary).file(name, "x").bytes(),
            why, messageStart);
    }

    void expectPackageRefusedBeforeAnyChange(const std::string& archive, const std::string& why,
                                             const std::string& messageStart = "The downloaded package is damaged: ") {
        publishBuild6(archive);
        ASSERT_TRUE(load().result.data);
        const std::string before = pluginTree();

        const auto result = update();
        EXPECT_THAT(result.message.value_or(""), StartsWith(messageStart));
        EXPECT_THAT(result.message.value_or(""), HasSubstr(why));
        EXPECT_EQ(pluginTree(), before);
        EXPECT_EQ(installedBuild(), 5);
        EXPECT_EQ(severeLines(), 1);
        EXPECT_THAT(logText(), Not(HasSubstr("Replacing the installed files...")));
        updater.reset();
        ASSERT_TRUE(load().result.data);
        EXPECT_EQ(engine().state(), UpdateState::updateAvailable);
    }

    // An entry name in new folders whose path, as the updater writes it, has that length.
    std::string nameOfPathLength(std::size_t length, std::size_t lastPart) const {
        const std::size_t prefix = tree.pluginFolder().native().size() + 1;
        std::string relative;
        while (prefix + relative.size() + lastPart < length) {
            const std::size_t room = length - prefix - relative.size() - lastPart;
            // A folder's name and its slash, leaving no gap of one that no name could fill.
            const std::size_t folder = room <= 201 ? room - 1 : (room == 202 ? 100 : 200);
            relative += std::string(folder, 'd') + "/";
        }
        return "Korvid/" + relative + std::string(lastPart, 'f');
    }

    // The version file and names of up to some 3,000 bytes in parts of 200 before it, all the
    // names together taking that many bytes.
    static std::string packageWithNamesTaking(std::size_t total) {
        const std::string versionFile = "Korvid/version.json";
        ZipBuilder builder;
        std::size_t left = total - versionFile.size();
        for (int folder = 0; left > 0; ++folder) {
            // What is left after a name is long enough for the next one's folder.
            const std::size_t length = left > 3020 ? 3000 : left;
            std::string name = fmt::format("Korvid/{}/", folder);
            while (name.size() + 201 < length) {
                name += std::string(200, 'n') + "/";
            }
            name.append(length - name.size(), 'n');
            left -= length;
            builder.file(name, "x");
        }
        return builder.file(versionFile, versionJson(6)).bytes();
    }

    static std::string repeated(const std::string& part, std::size_t times) {
        std::string text;
        for (std::size_t i = 0; i < times; ++i) {
            text += part;
        }
        return text;
    }
};

// In any case, with or without extensions, and as a folder's name.
TEST_F(NamesTest, EveryDeviceNameOfWindowsIsRefused) {
    std::vector<std::string> devices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* port : {"COM", "LPT"}) {
        for (const char* number :
             {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "\xc2\xb9", "\xc2\xb2", "\xc2\xb3"}) {
            devices.push_back(std::string(port) + number);
        }
    }
    const auto lower = [](std::string text) {
        for (char& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    };
    const std::vector<std::function<std::string(const std::string&)>> forms = {
        [](const std::string& device) { return "Korvid/" + device; },
        [&](const std::string& device) { return "Korvid/presets/" + lower(device) + ".kvd.json"; },
        [&](const std::string& device) {
            return "Korvid/" + lower(device).substr(0, 1) + device.substr(1) + " .tar.gz";
        },
        [](const std::string& device) { return "Korvid/" + device + ".log/notes.txt"; },
    };
    for (std::size_t i = 0; i < devices.size(); ++i) {
        expectRefusedBeforeAnyChange(forms[i % forms.size()](devices[i]), "which Windows reads as a device");
    }
}

TEST_F(NamesTest, NamesLongerThanAnyFileSystemHoldsAreRefused) {
    struct Case {
        std::string name;
        const char* why;
    };
    const std::string deep = "Korvid/" + repeated("a/", 8000) + "x.txt";
    const std::vector<Case> cases = {
        {deep, "it has an entry name of 16012 bytes"},
        {"Korvid/" + repeated("ab/", 1363) + "x", "it has an entry name of 4097 bytes"},
        {"Korvid/" + std::string(256, 'n'), "a part of 256 UTF-16 units"},
        // Three bytes each, 768 bytes: one UTF-16 unit each.
        {"Korvid/docs/" + repeated("\xe6\x9d\xb1", 256) + "/x.txt", "a part of 256 UTF-16 units"},
        // Four bytes and two UTF-16 units each.
        {"Korvid/" + repeated("\xf0\x9f\x98\x80", 128) + ".txt", "a part of 260 UTF-16 units"},
    };
    for (const Case& c : cases) {
        expectRefusedBeforeAnyChange(c.name, c.why);
    }
}

// What the updater keeps of a package grows with the bytes of its names: at their total the
// directory is read as ever, one byte more makes the package damaged before libzip reads it.
TEST_F(NamesTest, NamesPastTheirTotalMakeThePackageDamaged) {
    const ZipArchive atTheTotal(openAsFile(packageWithNamesTaking(name_bounds::maxNamesTotalBytes)));
    std::size_t namesBytes = 0;
    for (const ZipEntry& entry : atTheTotal.entries()) {
        namesBytes += entry.name.size();
    }
    EXPECT_EQ(namesBytes, name_bounds::maxNamesTotalBytes);

    expectPackageRefusedBeforeAnyChange(packageWithNamesTaking(name_bounds::maxNamesTotalBytes + 1),
                                        "its entry names take more than 1048576 bytes together.");
}

// Up to the bounds a name is taken as it is; where it lands depends on the file system alone.
TEST_F(NamesTest, APartOfTheLongestLengthInstalls) {
    // Windows's path limit leaves less than a whole part below the test's plug-in folder.
    const std::size_t room = name_bounds::maxFilePathLength - tree.pluginFolder().native().size() - 1;
    const std::string longest(std::min<std::size_t>(255, room), 'n');
    publishBuild6(build6()
                      .file(std::string("Korvid/") + binaryFolder + "/Korvid.xpl", newBinary)
                      .file("Korvid/" + longest, "longest")
                      .bytes());
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(tree.pluginFolder() / longest), "longest");
}

// The whole path, as written below the plug-in folder, up to the system's limit and not past it,
// checked before any change even where every folder along it is new.
TEST_F(NamesTest, PathsPastTheSystemsLimitAreRefusedBeforeAnyChange) {
    const std::string atTheLimit = nameOfPathLength(name_bounds::maxFilePathLength, 20);
    publishBuild6(build6()
                      .file(std::string("Korvid/") + binaryFolder + "/Korvid.xpl", newBinary)
                      .file(atTheLimit, "at the limit")
                      .bytes());
    ASSERT_TRUE(load().result.data);
    const auto result = update();
    ASSERT_TRUE(result.data) << result.message.value_or("");
    EXPECT_EQ(readFile(tree.pluginsFolder() / atTheLimit), "at the limit");
    EXPECT_EQ((tree.pluginsFolder() / atTheLimit).native().size(), name_bounds::maxFilePathLength);

    tree.writeVersion("1.0.5", 5);
    writeFile(tree.binary(), installedBinary);
    const std::string pastTheLimit = nameOfPathLength(name_bounds::maxFilePathLength + 1, 20);
    expectRefusedBeforeAnyChange(pastTheLimit,
                                 fmt::format("its full path here would be {} {} long, more than the {} this system "
                                             "takes.",
                                             name_bounds::maxFilePathLength + 1, name_bounds::nativeUnits,
                                             name_bounds::maxFilePathLength),
                                 "Cannot install ");
}

#ifndef _WIN32
// ext4 counts bytes: these parts are within 255 UTF-16 units and too long for it, in a folder the
// package makes as in one that is there.
TEST_F(NamesTest, PartsLongerThanTheFileSystemHoldsAreRefusedBeforeAnyChange) {
    std::error_code error;
    ASSERT_EQ(native_files::maxPartLength(tree.pluginFolder(), error), 255u) << "a file system that counts 255 bytes";
    // 132 two-byte letters, 264 bytes; 91 three-byte letters and one more byte, 274 bytes.
    const std::string polish = repeated("\xc5\xbc", 132);
    const std::string cjk = repeated("\xe6\x9d\xb1", 91) + "x";
    for (const std::string folder : {"Korvid/newdir/", "Korvid/presets/"}) {
        expectRefusedBeforeAnyChange(folder + polish, "its name has a part of 264 bytes, more than the 255",
                                     "Cannot install ");
        expectRefusedBeforeAnyChange(folder + cjk, "its name has a part of 274 bytes, more than the 255",
                                     "Cannot install ");
        expectRefusedBeforeAnyChange(folder + cjk + "/a.txt", "its name has a part of 274 bytes", "Cannot install ");
    }
}
#endif

} // namespace
} // namespace updater::test
