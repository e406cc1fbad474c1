// The site folder as maintainers give it: by two names at once (a link, "..", a bind mount), as a
// mount point of its own or in a folder they may not write, under a umask that keeps others out.
// One run at a time publishes into one folder, whatever its names; nothing of the tool's stays in
// or beside it; what a web server running as another user serves, it can read.
#include "MountNamespace.h"
#include "ReleaseToolFixture.h"
#include "fixtures/WaitUntil.h"
#include "release/scratch_folder.h"
#include "release/site_work_folder.h"
#include "release/synced_files.h"
#include "updater/ChildProcess.h"
#include "updater/model/json/versions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace korvid::release::test;
using korvid::release::FileMove;
using korvid::release::SitePublication;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

constexpr auto kWait = std::chrono::seconds(60);

std::vector<int> publishedBuilds(const fs::path& site) {
    std::vector<int> builds;
    for (const auto& record :
         updater::Versions::fromJson(korvid::release::readJsonFile(site / "Korvid/versions.json")).versions) {
        builds.push_back(*record.version->buildNumber);
    }
    return builds;
}

int announcedBuild(const fs::path& site) {
    return korvid::release::readJsonFile(site / "Korvid/current.json")["buildNumber"];
}

// The files below the site, by their names in it, but those in the tool's work folders.
std::set<std::string> filesIn(const fs::path& site) {
    std::set<std::string> files;
    for (const auto& [name, bytes] : contentsOf(site)) {
        if (bytes != "<folder>" && !name.starts_with(".korvid-release.")) {
            files.insert(name);
        }
    }
    return files;
}

std::set<std::string> publicationOf(std::initializer_list<int> builds) {
    std::set<std::string> files = {"Korvid/versions.json", "Korvid/current.json"};
    for (const int build : builds) {
        files.insert("Korvid/Korvid-1.0.5-" + std::to_string(build) + ".zip");
    }
    return files;
}

// The run's own move, but after the first one it makes `held` and waits until `go` is there.
FileMove holdingMove(const fs::path& held, const fs::path& go) {
    auto moves = std::make_shared<int>(0);
    return [=](const fs::path& from, const fs::path& to) {
        korvid::release::renameSynced(from, to);
        if ((*moves)++ == 0) {
            writeFile(held, "");
            korvid::test::waitUntil([&] { return fs::exists(go); }, kWait);
        }
    };
}

// What a forked child of the case reported: its JSON document, or what it said instead.
nlohmann::json reportOf(const std::function<std::string()>& body) {
    updater::test::ChildProcess child(body);
    child.wait();
    const auto report = nlohmann::json::parse(child.output(), nullptr, false);
    return report.is_discarded() ? nlohmann::json({{"unread", child.output()}}) : report;
}

nlohmann::json ran(const std::pair<int, std::string>& run) {
    return {{"status", run.first}, {"said", run.second}};
}

// A run the lock kept out: refused, saying why, having written nothing.
void expectKeptOut(const nlohmann::json& run) {
    EXPECT_EQ(run["status"], 1) << run["said"];
    EXPECT_THAT(run["said"], HasSubstr("Another run of the release tool is publishing into"));
    EXPECT_THAT(run["said"], HasSubstr("Nothing was written."));
}

// Two names of one site folder: the one a held run publishes through, and the other run's.
struct SiteNames {
    fs::path held;
    fs::path other;
    // The folder both name.
    fs::path real;
};

struct TwoNames {
    std::string name;
    SiteNames (*names)(const fs::path& root);
    // Makes them, in the case's own forked child, so mounts stay in it; empty, or why it cannot
    // here.
    std::string (*make)(const SiteNames& names);
};

class SiteByTwoNames : public ReleaseTool, public ::testing::WithParamInterface<TwoNames> {};

// While a run through one name is held between its moves, a run through the other is refused and
// writes nothing; afterwards it publishes on top, and the records hold every build.
TEST_P(SiteByTwoNames, NeverBothPublishAndTheRecordsHoldEveryBuild) {
    const auto ten = releaseOf(10);
    const auto eleven = releaseOf(11);
    const auto twelve = releaseOf(12);
    const auto held = root / "held";
    const auto go = root / "go";
    const SiteNames names = GetParam().names(root);
    const auto report = reportOf([&] {
        if (const auto problem = GetParam().make(names); !problem.empty()) {
            return nlohmann::json({{"skip", problem}}).dump();
        }
        nlohmann::json report;
        report["first"] = ran(runTool("publish " + ten.path().string() + " " + names.other.string()));
        updater::test::ChildProcess holder([&] {
            SitePublication(eleven, {names.held, std::nullopt, std::nullopt, std::nullopt}, holdingMove(held, go))
                .publish();
            return std::string("published");
        });
        korvid::test::waitUntil([&] { return fs::exists(held); }, kWait);
        report["whileHeld"] = ran(runTool("publish " + twelve.path().string() + " " + names.other.string()));
        report["filesWhileHeld"] = filesIn(names.real);
        report["toolFilesWhileHeld"] = toolFilesAt(names.real);
        writeFile(go, "");
        holder.wait();
        report["held"] = holder.output();
        report["after"] = ran(runTool("publish " + twelve.path().string() + " " + names.other.string()));
        return report.dump();
    });
    ASSERT_FALSE(report.contains("unread")) << report["unread"];
    if (report.contains("skip")) {
        GTEST_SKIP() << "cannot make the second name here: " << report["skip"].get<std::string>();
    }
    EXPECT_EQ(report["first"]["status"], 0) << report["first"]["said"];
    expectKeptOut(report["whileHeld"]);
    EXPECT_EQ(report["filesWhileHeld"].get<std::set<std::string>>(),
              (std::set<std::string>{"Korvid/versions.json", "Korvid/current.json", "Korvid/Korvid-1.0.5-10.zip",
                                     "Korvid/Korvid-1.0.5-11.zip"}))
        << "more than the held run's package";
    EXPECT_EQ(report["toolFilesWhileHeld"].size(), 1u) << "the held run's work folder, nothing else";
    EXPECT_EQ(report["held"], "published");
    EXPECT_EQ(report["after"]["status"], 0) << report["after"]["said"];

    EXPECT_EQ(publishedBuilds(names.real), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(announcedBuild(names.real), 12);
    EXPECT_EQ(filesIn(names.real), publicationOf({10, 11, 12}));
    EXPECT_THAT(toolFilesAt(names.real), IsEmpty());
    if (names.real != root / "site") {
        EXPECT_FALSE(fs::exists(root / "site")) << "written where the text, not the system, reads the name";
    }
}

// Makes the folder and, at the name of the two that is not its real path, a link to it.
std::string linkTheOtherName(const SiteNames& names) {
    fs::create_directories(names.real);
    linkTo(names.held == names.real ? names.other : names.held, names.real);
    return {};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SiteByTwoNames,
    ::testing::Values(TwoNames{"HeldThroughALinkOtherByTheRealPath",
                               [](const fs::path& root) {
                                   return SiteNames{root / "link", root / "site", root / "site"};
                               },
                               linkTheOtherName},
                      TwoNames{"HeldByTheRealPathOtherThroughALink",
                               [](const fs::path& root) {
                                   return SiteNames{root / "site", root / "link", root / "site"};
                               },
                               linkTheOtherName},
                      // "hop/../site" names elsewhere/site as the system reads it, site as the text reads.
                      TwoNames{
                          "DotDotAfterALink",
                          [](const fs::path& root) {
                              return SiteNames{root / "hop/../site", root / "elsewhere/site", root / "elsewhere/site"};
                          },
                          [](const SiteNames& names) {
                              const auto elsewhere = names.real.parent_path();
                              fs::create_directories(names.real);
                              fs::create_directories(elsewhere / "inner");
                              linkTo(elsewhere.parent_path() / "hop", elsewhere / "inner");
                              return std::string();
                          }},
                      TwoNames{"ABindMount",
                               [](const fs::path& root) {
                                   return SiteNames{root / "bound", root / "site", root / "site"};
                               },
                               [](const SiteNames& names) {
                                   fs::create_directories(names.real);
                                   fs::create_directories(names.held);
                                   auto problem = enterOwnMountNamespace();
                                   return problem.empty() ? bindMount(names.real, names.held) : problem;
                               }}),
    [](const auto& info) { return info.param.name; });

// A site where the tool cannot keep anything beside it.
struct AwkwardSite {
    std::string name;
    // Makes the site folder, in the case's forked child; empty, or why it cannot here.
    std::function<std::string(const fs::path& site)> make;
    // Whom the runs run as: root leaves for nobody, for whom permissions count.
    bool asNobodyWhenRoot;
};

class AwkwardSiteFolder : public ReleaseTool, public ::testing::WithParamInterface<AwkwardSite> {};

// The names in a folder, not below them.
std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Names below the site that are not published files or their folders.
std::set<std::string> besidesThePublication(const fs::path& site) {
    std::set<std::string> others;
    for (const auto& [name, bytes] : contentsOf(site)) {
        if (!name.starts_with("Korvid")) {
            others.insert(name.substr(0, name.find('/')));
        }
    }
    return others;
}

// Builds 10 to 12 published by three runs, the middle one watched at each of its moves while a
// fourth run tries the site.
TEST_P(AwkwardSiteFolder, PublishesWithOnlyHiddenFilesOfItsOwnInsideWhileItRuns) {
    const auto ten = releaseOf(10);
    const auto eleven = releaseOf(11);
    const auto twelve = releaseOf(12);
    const auto site = root / "parent/site";
    fs::create_directories(site);
    const bool asNobody = GetParam().asNobodyWhenRoot && ::geteuid() == 0;
    if (asNobody) {
        ASSERT_EQ(::chown(site.c_str(), updater::test::nobody, updater::test::nobody), 0);
    }
    const auto parentBefore = entriesOf(site.parent_path());
    const auto report = reportOf([&] {
        if (const auto problem = GetParam().make(site); !problem.empty()) {
            return nlohmann::json({{"skip", problem}}).dump();
        }
        // The runs, as nobody where that is asked for.
        updater::test::ChildProcess runs(
            [&] {
                nlohmann::json report;
                report["first"] = ran(runTool("publish " + ten.path().string() + " " + site.string()));
                nlohmann::json duringMoves = nlohmann::json::array();
                bool tried = false;
                const FileMove watching = [&](const fs::path& from, const fs::path& to) {
                    duringMoves.push_back(besidesThePublication(site));
                    if (!tried) {
                        tried = true;
                        report["second"] = ran(runTool("publish " + twelve.path().string() + " " + site.string()));
                    }
                    korvid::release::renameSynced(from, to);
                };
                SitePublication(eleven, {site, std::nullopt, std::nullopt, std::nullopt}, watching).publish();
                report["duringMoves"] = duringMoves;
                report["third"] = ran(runTool("publish " + twelve.path().string() + " " + site.string()));
                report["files"] = filesIn(site);
                report["builds"] = publishedBuilds(site);
                report["announced"] = announcedBuild(site);
                report["toolFiles"] = toolFilesAt(site);
                return report.dump();
            },
            asNobody ? std::optional<uid_t>(updater::test::nobody) : std::nullopt);
        runs.wait();
        return runs.output();
    });
    fs::permissions(site.parent_path(), static_cast<fs::perms>(0755));
    ASSERT_FALSE(report.contains("unread")) << report["unread"];
    if (report.contains("skip")) {
        GTEST_SKIP() << "cannot make such a site folder here: " << report["skip"].get<std::string>();
    }
    EXPECT_EQ(report["first"]["status"], 0) << report["first"]["said"];
    expectKeptOut(report["second"]);
    ASSERT_EQ(report["duringMoves"].size(), 3u);
    for (const auto& others : report["duringMoves"]) {
        ASSERT_EQ(others.size(), 1u) << others.dump();
        EXPECT_TRUE(korvid::release::ScratchFolder::isNamedFor(others[0].get<std::string>(),
                                                               korvid::release::SiteWorkFolder::kPurpose))
            << others.dump();
    }
    EXPECT_EQ(report["third"]["status"], 0) << report["third"]["said"];
    EXPECT_EQ(report["files"].get<std::set<std::string>>(), publicationOf({10, 11, 12}));
    EXPECT_EQ(report["builds"], nlohmann::json({10, 11, 12}));
    EXPECT_EQ(report["announced"], 12);
    EXPECT_THAT(report["toolFiles"], IsEmpty());
    EXPECT_EQ(entriesOf(site.parent_path()), parentBefore) << "written beside the site";
}

INSTANTIATE_TEST_SUITE_P(Cases, AwkwardSiteFolder,
                         ::testing::Values(AwkwardSite{"AMountPointOfItsOwn",
                                                       [](const fs::path& site) {
                                                           auto problem = enterOwnMountNamespace();
                                                           return problem.empty() ? mountTmpfs(site) : problem;
                                                       },
                                                       false},
                                           AwkwardSite{"InAFolderTheMaintainerMayNotWrite",
                                                       [](const fs::path& site) {
                                                           fs::permissions(site.parent_path(),
                                                                           static_cast<fs::perms>(0555));
                                                           return std::string();
                                                       },
                                                       true}),
                         [](const auto& info) { return info.param.name; });

std::string modeOf(const fs::path& path) {
    std::ostringstream text;
    text << std::oct << static_cast<unsigned>(fs::symlink_status(path).permissions() & fs::perms::mask);
    return text.str();
}

// A web server runs as a user of its own: under the maintainer's umask 077 every file the tool
// writes is still 644 and every folder it makes 755, and another user reads them all.
TEST_F(ReleaseTool, WhatItPublishesUnderUmask077IsReadByAnotherUser) {
    const auto ten = releaseOf(10);
    const auto eleven = releaseOf(11);
    const auto site = root / "www/site";
    {
        const UmaskForTheCase onlyTheMaintainer(077);
        for (const auto* folder : {&ten, &eleven}) {
            const auto [status, said] = runTool("publish " + folder->path().string() + " " + site.string());
            ASSERT_EQ(status, 0) << said;
        }
    }
    std::map<std::string, std::string> modes;
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : contentsOf(root / "www")) {
        modes[name] = modeOf(root / "www" / name);
        expected[name] = bytes == "<folder>" ? "755" : "644";
    }
    EXPECT_EQ(modes, expected);
    EXPECT_EQ(modeOf(root / "www"), "755") << "a folder made for the site";
    if (::geteuid() != 0) {
        GTEST_SKIP() << "not root, so no other user to read the files as: their modes are checked";
    }
    const auto published = contentsOf(site);
    updater::test::ChildProcess reader(
        [&] {
            std::string unread;
            for (const auto& [name, bytes] : published) {
                std::error_code error;
                if (bytes != "<folder>" && korvid::release::readFileBytes(site / name, error) != bytes) {
                    unread += name + " (" + error.message() + ") ";
                }
            }
            return unread;
        },
        updater::test::nobody);
    reader.wait();
    EXPECT_EQ(reader.output(), "") << "nobody cannot read these";
}

} // namespace
