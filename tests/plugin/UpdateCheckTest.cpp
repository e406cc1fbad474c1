// The update check of the tests' build of the plug-in, run by the simhost program against loopback
// servers on the ports that build asks: the HTTPS reachability probe, then the update document;
// the update bar a newer build shows, whose "Exit & Update" hands over to the updater; and that
// path to its end, through the folder's own updater to the installed next build.
#include "fixtures/FolderFiles.h"
#include "fixtures/NextBuild.h"
#include "fixtures/Picture.h"
#include "fixtures/ScopedVariable.h"
#include "fixtures/SilentPort.h"
#include "fixtures/SimhostRun.h"
#include "fixtures/UpdateDocumentServer.h"
#include "fixtures/UpdateProbeServer.h"
#include "fixtures/UpdaterStandIn.h"
#include "fixtures/UpdaterStateAtStart.h"
#include "fixtures/UpdaterWindowButtons.h"
#include "fixtures/WaitUntil.h"
#include "foundation/LoopbackHttpsServer.h"
#include "simhost/XvfbServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace fs = std::filesystem;
using korvid::test::DocumentServer;
using korvid::test::kDocumentPath;
using korvid::test::Reply;
using korvid::test::SilentPort;
using korvid::test::SimhostRun;
using korvid::test::UpdateProbeServer;

namespace {

struct Root {
    fs::path folder;
    // The folder simhost installs: the update-served one as the build lays it out, or a case's copy.
    fs::path pluginBinary = SimhostRun::updateServedPluginBinary();

    // The plug-in folder's name in the plug-ins folder: the build's, or one the user gave a copy.
    std::string pluginFolderName = "Korvid";

    fs::path pluginsFolder() const { return folder / "Resources/plugins"; }
    fs::path pluginFolder() const { return pluginsFolder() / pluginFolderName; }
    fs::path updaterFolder() const { return pluginFolder() / "updater/linux"; }
    fs::path updater() const { return updaterFolder() / "korvid_updater"; }

    // Installs a copy of the update-served folder instead, which the case may change; its updater.
    fs::path useOwnFolderCopy() {
        const fs::path copy = folder / "source/Korvid";
        fs::create_directories(copy.parent_path());
        fs::copy(fs::path(KORVID_UPDATE_SERVED_PLUGIN_DIR), copy, fs::copy_options::recursive);
        pluginBinary = copy / "lin_x64/Korvid.xpl";
        return copy / "updater/linux/korvid_updater";
    }

    // Installs a copy of the update-served folder under another name, as a user who keeps
    // versions apart names it; simhost loads it where it is.
    void useRenamedFolderCopy(const std::string& name) {
        pluginFolderName = name;
        fs::create_directories(pluginsFolder());
        fs::copy(fs::path(KORVID_UPDATE_SERVED_PLUGIN_DIR), pluginFolder(), fs::copy_options::recursive);
        pluginBinary = pluginFolder() / "lin_x64/Korvid.xpl";
    }

    void writeUpdaterSettings(const std::string& text) const {
        fs::create_directories(updaterFolder());
        std::ofstream(updaterFolder() / "config.json") << text;
    }

    // simhost with the plug-in, enabled once per entry of `enables`.
    SimhostRun run(std::size_t enables = 1) const {
        std::string scenario = "frames 1\n";
        for (std::size_t i = 1; i < enables; ++i) {
            scenario += "disable\nenable\nframes 1\n";
        }
        return run(scenario);
    }

    SimhostRun run(const std::string& scenario) const {
        std::ofstream(folder / "scenario.txt") << scenario;
        auto run = SimhostRun::run(folder, {"--plugin", pluginBinary.string(), (folder / "scenario.txt").string()});
        run.pluginFolderName = pluginFolderName;
        return run;
    }
};

// A case's description as a test name and a folder name.
std::string caseName(const std::string& what) {
    std::string name;
    for (char c : what) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    return name;
}

Root freshRoot(const std::string& name) {
    return {korvid::test::freshFolder("update-" + name)};
}

// The update check's log lines, one group per enable: each check that asked begins with the
// status line at debug.
std::vector<std::vector<std::string>> updateChecks(const SimhostRun& run) {
    std::vector<std::vector<std::string>> checks;
    for (const auto& line : run.logLines()) {
        const auto at = line.find("[updater:");
        if (at == std::string::npos) {
            continue;
        }
        const auto text = line.substr(at);
        if (text.starts_with("[updater:debug]") || checks.empty()) {
            checks.emplace_back();
        }
        checks.back().push_back(text);
    }
    return checks;
}

std::vector<std::string> upToDate(int published) {
    return {"[updater:debug] 200", "[updater:info] Version up-to-date: " + std::to_string(published) + " = 10"};
}

// The document followed by blanks up to `size` bytes.
std::string padded(const std::string& document, std::size_t size) {
    return document + std::string(size - document.size(), ' ');
}

std::vector<std::string> invalid(const std::string& why) {
    return {"[updater:debug] 200", "[updater:warn] Invalid data received: " + why + "."};
}

const std::string kNoNumber = R"("buildNumber" is no number within the signed 32-bit range)";

// An array nested `depth` deep, in an object beside a newer build.
std::string nested(std::size_t depth) {
    return R"({"buildNumber": 11, "deep": )" + std::string(depth, '[') + std::string(depth, ']') + "}";
}

struct DocumentCase {
    std::string what;
    Reply reply;
    std::vector<std::string> lines;
};

const std::vector<DocumentCase> kDocumentCases = {
    {"the same build", {200, R"({"buildNumber": 10})"}, upToDate(10)},
    {"an older build", {200, R"({"buildNumber": 9, "other": "ignored"})"}, upToDate(9)},
    {"a fraction, cut toward zero", {200, R"({"buildNumber": 10.9})"}, upToDate(10)},
    {"true, as 1", {200, R"({"buildNumber": true})"}, upToDate(1)},
    {"status 404", {404, R"({"buildNumber": 11})"}, {"[updater:debug] 404"}},
    {"no JSON", {200, "<html>11</html>"}, invalid("not JSON")},
    {"no number", {200, "{}"}, invalid(R"(no "buildNumber")")},
    {"a text number", {200, R"({"buildNumber": "11"})"}, invalid(kNoNumber)},
    {"an object for a number", {200, R"({"buildNumber": {"value": 11}})"}, invalid(kNoNumber)},
    {"not an object", {200, "[11]"}, invalid("not a JSON object")},
    // The whole answer is the document: nothing may follow its value but blanks.
    {"a newer build, a NUL byte and text",
     {200, std::string("{\"buildNumber\": 11}\0<html>", 26)},
     invalid("not JSON")},
    {"a newer build ending in a NUL byte", {200, std::string("{\"buildNumber\": 11}\0", 20)}, invalid("not JSON")},
    {"a newer build and text", {200, R"({"buildNumber": 11} <html>)"}, invalid("not JSON")},
    {"a newer build and a second document", {200, R"({"buildNumber": 11}{"buildNumber": 12})"}, invalid("not JSON")},
    {"a newer build and blanks",
     {200, "{\"buildNumber\": 11}\r\n\t "},
     {"[updater:debug] 200", "[updater:info] Update available: 11 > 10"}},
    {"past the 32-bit range, 11 modulo 2^32", {200, R"({"buildNumber": 4294967307})"}, invalid(kNoNumber)},
    {"an exponent past the range", {200, R"({"buildNumber": 1e10})"}, invalid(kNoNumber)},
    // The last of two members counts, as a parsed object keeps it.
    {"the later of two numbers", {200, R"({"buildNumber": 11, "buildNumber": 9})"}, upToDate(9)},
    {"a newer build nested at the limit",
     {200, nested(15)},
     {"[updater:debug] 200", "[updater:info] Update available: 11 > 10"}},
    {"a newer build beside a document one level too deep", {200, nested(16)}, invalid("nested deeper than 16 levels")},
    {"a newer build beside a document nested up to 1 MiB",
     {200, nested(((1 << 20) - nested(0).size()) / 2)},
     invalid("nested deeper than 16 levels")},
    // Answers are cut off past 1 MiB while they arrive: the transfer fails as if none came.
    {"a newer build past 1 MiB",
     {200, padded(R"({"buildNumber": 11})", (1 << 20) + 1)},
     {"[updater:debug] 0", "[updater:warn] No update: the answer is larger than 1 MiB or does not fit in memory"}},
    {"a newer build of 1 MiB",
     {200, padded(R"({"buildNumber": 11})", 1 << 20)},
     {"[updater:debug] 200", "[updater:info] Update available: 11 > 10"}},
};

class UpdateCheck : public ::testing::Test {
protected:
    UpdateProbeServer probe;
};

// Every enable runs the check once; the document server answers each with the next row.
TEST_F(UpdateCheck, EachDocumentIsJudgedAndOnlyANewerBuildIsAnUpdate) {
    std::vector<Reply> replies;
    for (const auto& row : kDocumentCases) {
        replies.push_back(row.reply);
    }
    DocumentServer documents(replies, KORVID_TEST_DOCUMENT_PORT);
    const auto root = freshRoot("documents");
    const auto run = root.run(kDocumentCases.size());
    ASSERT_EQ(run.exitCode, 0);

    const auto checks = updateChecks(run);
    ASSERT_EQ(checks.size(), kDocumentCases.size());
    for (std::size_t i = 0; i < kDocumentCases.size(); ++i) {
        EXPECT_EQ(checks[i], kDocumentCases[i].lines) << kDocumentCases[i].what;
    }
    EXPECT_EQ(documents.askedPaths(), std::vector<std::string>(kDocumentCases.size(), kDocumentPath));
}

TEST_F(UpdateCheck, ANewerBuildIsAnnounced) {
    DocumentServer documents({{200, R"({"buildNumber": 11})"}}, KORVID_TEST_DOCUMENT_PORT);
    const auto root = freshRoot("newer");
    const auto run = root.run();
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_EQ(updateChecks(run), (std::vector<std::vector<std::string>>{
                                     {"[updater:debug] 200", "[updater:info] Update available: 11 > 10"}}));
}

// What answers on the probe's port, kept for the run.
struct ProbeCase {
    std::string what;
    std::function<std::shared_ptr<void>()> standUp;
    long status;
    // In the reason the log gives.
    std::string why;
};

void PrintTo(const ProbeCase& row, std::ostream* out) {
    *out << row.what;
}

// The tests' build trusts the certificate of this server only.
void trustOnly(const korvid::test::LoopbackHttpsServer& server) {
    fs::create_directories(UpdateProbeServer::caFile().parent_path());
    fs::copy_file(server.caFile(), UpdateProbeServer::caFile(), fs::copy_options::overwrite_existing);
}

// An HTTPS server on the probe's port; `trusted` makes it the one the tests' build trusts.
std::shared_ptr<void> probeServer(int status, bool trusted) {
    auto server = std::make_shared<korvid::test::LoopbackHttpsServer>();
    server->routes().Get("/api/dev/apicheck", [status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content("checked", "text/plain");
    });
    server->start(KORVID_TEST_PROBE_PORT);
    if (trusted) {
        trustOnly(*server);
    }
    return server;
}

class FailedProbe : public ::testing::TestWithParam<ProbeCase> {};

// No document request and no line of the check's own; the probe's one line says why.
TEST_P(FailedProbe, MeansNoDocumentRequestAndOneLineThatSaysWhy) {
    DocumentServer documents({{200, R"({"buildNumber": 11})"}}, KORVID_TEST_DOCUMENT_PORT);
    // A trust file of the case's own, whatever the case before left: another server's certificate,
    // which only a trusted stand-in replaces.
    trustOnly(korvid::test::LoopbackHttpsServer());
    const auto standIn = GetParam().standUp();
    const auto root = freshRoot("probe-" + caseName(GetParam().what));
    const auto run = root.run();
    ASSERT_EQ(run.exitCode, 0);

    EXPECT_TRUE(documents.askedPaths().empty());
    EXPECT_TRUE(updateChecks(run).empty());
    std::vector<std::string> probeLines;
    for (const auto& line : run.logLines()) {
        if (const auto at = line.find("[util:"); at != std::string::npos) {
            probeLines.push_back(line.substr(at));
        }
    }
    const std::string url = "https://127.0.0.1:" + std::to_string(KORVID_TEST_PROBE_PORT) + "/api/dev/apicheck";
    EXPECT_THAT(probeLines, testing::ElementsAre("[util:debug] icheck " + std::to_string(GetParam().status),
                                                 testing::AllOf(testing::StartsWith("[util:info] Reachability probe " +
                                                                                    url + " failed: "),
                                                                testing::HasSubstr(GetParam().why))));
}

INSTANTIATE_TEST_SUITE_P(
    Probes, FailedProbe,
    ::testing::Values(ProbeCase{"offline", [] { return std::shared_ptr<void>(); }, 0, "Couldn't connect"},
                      ProbeCase{"silent", [] { return std::make_shared<SilentPort>(KORVID_TEST_PROBE_PORT); }, 0,
                                "timed out"},
                      ProbeCase{"untrusted", [] { return probeServer(200, false); }, 0, "SSL certificate problem"},
                      ProbeCase{"status 503", [] { return probeServer(503, true); }, 503, "status 503"},
                      ProbeCase{"status 404", [] { return probeServer(404, true); }, 404, "status 404"}),
    [](const auto& info) { return caseName(info.param.what); });

TEST_F(UpdateCheck, ASilentServerEndsTheCheckWithStatusZeroAfterTheTimeOut) {
    SilentPort silent(KORVID_TEST_DOCUMENT_PORT);
    const auto root = freshRoot("silent");
    const auto started = std::chrono::steady_clock::now();
    const auto run = root.run();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_EQ(run.exitCode, 0);

    const auto checks = updateChecks(run);
    ASSERT_EQ(checks.size(), 1u);
    ASSERT_EQ(checks.front().size(), 2u);
    EXPECT_EQ(checks.front().front(), "[updater:debug] 0");
    EXPECT_THAT(checks.front().back(), testing::StartsWith("[updater:warn] No update: Operation timed out after"));
    EXPECT_GE(elapsed, std::chrono::seconds(5));
}

struct SettingsCase {
    std::string what;
    // "{other}" stands for the second server's document address.
    std::string settings;
    bool otherAsked;
};

void PrintTo(const SettingsCase& row, std::ostream* out) {
    *out << row.what;
}

class UpdateCheckSettings : public UpdateCheck, public ::testing::WithParamInterface<SettingsCase> {};

// The default server says up to date, the other one announces a newer build: exactly one is asked.
TEST_P(UpdateCheckSettings, TheUpdaterFolderSettingsChooseTheDocumentAddress) {
    DocumentServer defaultDocuments({{200, R"({"buildNumber": 10})"}}, KORVID_TEST_DOCUMENT_PORT);
    DocumentServer otherDocuments({{200, R"({"buildNumber": 11})"}}, 0, "/elsewhere/current.json");
    const auto root = freshRoot("settings");
    auto settings = GetParam().settings;
    if (const auto at = settings.find("{other}"); at != std::string::npos) {
        settings.replace(at, 7, otherDocuments.url());
    }
    if (settings == "<folder>") {
        fs::create_directories(root.updaterFolder() / "config.json");
    } else {
        root.writeUpdaterSettings(settings);
    }
    const auto run = root.run();
    ASSERT_EQ(run.exitCode, 0);

    const bool other = GetParam().otherAsked;
    EXPECT_EQ(defaultDocuments.askedPaths().size(), other ? 0u : 1u);
    EXPECT_EQ(otherDocuments.askedPaths().size(), other ? 1u : 0u);
    const auto expected =
        other ? std::vector<std::string>{"[updater:debug] 200", "[updater:info] Update available: 11 > 10"}
              : upToDate(10);
    EXPECT_EQ(updateChecks(run), std::vector<std::vector<std::string>>{expected});
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UpdateCheckSettings,
    ::testing::Values(SettingsCase{"another server", R"({"updateInfoLink": "{other}", "channel": 2})", true},
                      SettingsCase{"a folder in its place", "<folder>", false},
                      SettingsCase{"no link", R"({"channel": "{other}"})", false},
                      SettingsCase{"a link that is no text", R"({"updateInfoLink": ["{other}"]})", false},
                      SettingsCase{"a file address", R"({"updateInfoLink": "file:///etc/passwd"})", false},
                      SettingsCase{"an ftp address", R"({"updateInfoLink": "ftp://127.0.0.1/current.json"})", false},
                      SettingsCase{"not an object", R"(["{other}"])", false},
                      SettingsCase{"unparsable", R"({"updateInfoLink": "{other}")", false}),
    [](const auto& info) { return caseName(info.param.what); });

// The fixed ports: a case's servers bind at once where the case before served, and the programs a
// case starts hold none of their sockets.

constexpr std::string_view kListening = "0A";
constexpr std::string_view kTimeWait = "06";

// A TCP socket on 127.0.0.1 at a port, as /proc/net/tcp lists it: its state, and the inode of the
// socket a process holds (0 when none does).
struct PortSocket {
    std::string state;
    unsigned long inode = 0;
};

std::vector<PortSocket> socketsOn(int port) {
    char local[16];
    std::snprintf(local, sizeof(local), "0100007F:%04X", static_cast<unsigned>(port));
    std::vector<PortSocket> sockets;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, address, remote, state, queues, timer, retransmits, uid, timeout;
        unsigned long inode = 0;
        fields >> slot >> address >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (address == local) {
            sockets.push_back({state, inode});
        }
    }
    return sockets;
}

bool anyIn(const std::vector<PortSocket>& sockets, std::string_view state) {
    return std::any_of(sockets.begin(), sockets.end(), [&](const auto& socket) { return socket.state == state; });
}

std::size_t heldSockets(int port) {
    const auto sockets = socketsOn(port);
    return std::count_if(sockets.begin(), sockets.end(), [](const auto& socket) { return socket.inode != 0; });
}

// A client connection to 127.0.0.1:`port` that has sent a request of plain HTTP, asking the server
// to close the connection after its answer or to keep it open; a read that waits longer than a
// minute fails.
class ClientConnection {
public:
    static constexpr bool kKeptOpen = true;

    explicit ClientConnection(int port, bool keptOpen = false) : socketFd(socket(AF_INET, SOCK_STREAM, 0)) {
        const timeval patience{60, 0};
        setsockopt(socketFd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const std::string request = std::string("GET /api/dev/apicheck HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: ") +
                                    (keptOpen ? "keep-alive" : "close") + "\r\n\r\n";
        if (connect(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            send(socketFd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
            close(socketFd);
            throw std::runtime_error("cannot send a request to port " + std::to_string(port));
        }
    }
    ~ClientConnection() { close(socketFd); }
    ClientConnection(const ClientConnection&) = delete;
    ClientConnection& operator=(const ClientConnection&) = delete;

    // True once the server answered something.
    bool answered() {
        char buffer[4096];
        return recv(socketFd, buffer, sizeof(buffer), 0) > 0;
    }

    // Reads until the server hangs up (an HTTPS server at once: the request is no TLS); true when it did.
    bool untilTheServerHangsUp() {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = recv(socketFd, buffer, sizeof(buffer), 0)) > 0) {
        }
        return got == 0;
    }

private:
    int socketFd;
};

// The probe server of the Windows tree's tests, a script of the build machine.
class ProbeScript {
public:
    explicit ProbeScript(int port) {
        if (std::system((command("start") + " " + std::to_string(port)).c_str()) != 0) {
            throw std::runtime_error("the probe script did not start its server on port " + std::to_string(port));
        }
    }
    ~ProbeScript() { [[maybe_unused]] const int stopped = std::system(command("stop").c_str()); }
    ProbeScript(const ProbeScript&) = delete;
    ProbeScript& operator=(const ProbeScript&) = delete;

private:
    std::string command(const std::string& action) const {
        return "bash '" KORVID_SOURCE_DIR "/tests/plugin/windows/end_to_end/probe_server.sh' " + action + " '" +
               folder.string() + "'";
    }

    fs::path folder = korvid::test::freshFolder("probe-script");
};

// Something that serves a port for as long as it is kept.
struct PortServer {
    std::string what;
    std::function<std::shared_ptr<void>(int port)> serve;
};

void PrintTo(const PortServer& server, std::ostream* out) {
    *out << server.what;
}

const PortServer kDocumentServer{"document server", [](int port) {
                                     return std::make_shared<DocumentServer>(std::vector<Reply>{{200, "{}"}}, port);
                                 }};
const PortServer kHttpsServer{"HTTPS server", [](int port) {
                                  auto server = std::make_shared<korvid::test::LoopbackHttpsServer>();
                                  server->start(port);
                                  return server;
                              }};
const PortServer kSilentPort{"silent port", [](int port) { return std::make_shared<SilentPort>(port); }};
const PortServer kProbeScript{"Windows tree probe server",
                              [](int port) { return std::make_shared<ProbeScript>(port); }};

// The server of the case before, then the server of the next case.
class FixedPort : public ::testing::TestWithParam<std::tuple<PortServer, PortServer>> {};

// The first server's connection ends as the plug-in's requests do, closed by the server first, which
// leaves a TIME_WAIT entry on its port for a minute; the next server must not wait for its end.
TEST_P(FixedPort, BindsAtOnceWhereTheCaseBeforeLeftTimeWait) {
    const auto& [before, next] = GetParam();
    const int port = KORVID_TEST_PROBE_PORT;
    {
        const auto served = before.serve(port);
        ClientConnection connection(port);
        ASSERT_TRUE(connection.untilTheServerHangsUp());
    }
    ASSERT_TRUE(korvid::test::waitUntil([&] { return anyIn(socketsOn(port), kTimeWait); }, std::chrono::seconds(10)))
        << "the " << before.what << " left no TIME_WAIT entry";

    std::shared_ptr<void> served;
    EXPECT_NO_THROW(served = next.serve(port));
    EXPECT_TRUE(anyIn(socketsOn(port), kListening));
}

INSTANTIATE_TEST_SUITE_P(
    Servers, FixedPort,
    ::testing::Combine(::testing::Values(kDocumentServer, kHttpsServer, kProbeScript),
                       ::testing::Values(kDocumentServer, kHttpsServer, kSilentPort, kProbeScript)),
    [](const auto& info) { return caseName(std::get<0>(info.param).what + " then " + std::get<1>(info.param).what); });

// A program and an X server started while the servers listen and one of them holds a connection:
// once the servers are gone, no process holds a socket on their ports, though both still run.
TEST(ServerSockets, AreHeldByNoProgramTheCaseStarted) {
    auto silent = std::make_shared<SilentPort>();
    const int silentPort = silent->port();
    std::vector<std::shared_ptr<void>> servers = {kDocumentServer.serve(KORVID_TEST_DOCUMENT_PORT),
                                                  kHttpsServer.serve(KORVID_TEST_PROBE_PORT), std::move(silent)};
    std::optional<ClientConnection> kept(std::in_place, KORVID_TEST_DOCUMENT_PORT, ClientConnection::kKeptOpen);
    ASSERT_TRUE(kept->answered());
    korvid::test::StartedProcess program("/bin/sleep", {"60"});
    const simhost::XvfbServer screen;
    ASSERT_TRUE(program.running());

    // The client hangs up first, so the server closes its end at once.
    kept.reset();
    servers.clear();
    for (const int port : {KORVID_TEST_DOCUMENT_PORT, KORVID_TEST_PROBE_PORT, silentPort}) {
        EXPECT_EQ(heldSockets(port), 0u) << "port " << port;
    }
    EXPECT_TRUE(program.running());
}

// The update bar

using korvid::test::ColourArea;
using korvid::test::Picture;
using korvid::test::PixelBox;

constexpr korvid::test::Rgb kActionAmber{255, 180, 0};
constexpr korvid::test::Rgb kPanelGrey{33, 33, 33};
constexpr korvid::test::Rgb kTextBlack{0, 0, 0};

class UpdateBar : public UpdateCheck {
protected:
    DocumentServer documents{{{200, R"({"buildNumber": 11})"}}, KORVID_TEST_DOCUMENT_PORT};

    // Shown at enable: the picture of the third frame has the bar, which this finds.
    ColourArea shownAction() {
        const auto root = freshRoot("bar-shown");
        const auto screenshot = root.folder / "frame.png";
        const auto run = root.run("frames 3\nscreenshot " + screenshot.string() + "\n");
        EXPECT_EQ(run.exitCode, 0);
        const auto picture = Picture::load(screenshot);
        if (picture.rgb.empty()) {
            ADD_FAILURE() << "no screenshot";
            return {};
        }
        const auto folder = fs::path(KORVID_BUILD_DIR) / "screenshots";
        fs::create_directories(folder);
        fs::copy_file(screenshot, folder / "update-bar-end-to-end.png", fs::copy_options::overwrite_existing);
        // The overlay's bars lie along the top left; the scene below holds none of their colours.
        const PixelBox topLeft{0, picture.height / 2, picture.width / 2, picture.height};
        const auto action = ColourArea::of(picture, kActionAmber, topLeft);
        EXPECT_GT(action.pixels, 2000) << "no \"Exit & Update\" on amber";
        // Its words in black on the amber, the notice's dark bar beside it on the left.
        EXPECT_GT(ColourArea::of(picture, kTextBlack, action.box).pixels, 50);
        const auto notice =
            ColourArea::of(picture, kPanelGrey, {0, action.box.bottom, action.box.left, action.box.top});
        EXPECT_GT(notice.pixels, 2000) << "no \"Update Available\" bar";
        return action;
    }

    // Clicks the middle of the action (boxels are pixels at UI scale 1) a few frames after enable.
    static std::string clickScenario(const ColourArea& action) {
        const int x = (action.box.left + action.box.right) / 2;
        const int y = (action.box.bottom + action.box.top) / 2;
        return "frames 3\nclick " + std::to_string(x) + " " + std::to_string(y) + "\nframes 2\n";
    }

    SimhostRun clickAction(const Root& root, const ColourArea& action) const { return root.run(clickScenario(action)); }
};

TEST_F(UpdateBar, ANewerBuildShowsTheBarAtEnableAndItsActionReplacesSimhostWithTheUpdater) {
    // The updater replaces simhost, which would leave a display server of its own behind.
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this case needs a display";
    const auto action = shownAction();
    ASSERT_GT(action.pixels, 0);

    auto root = freshRoot("bar-clicked");
    korvid::test::placeUpdaterStandIn(root.useOwnFolderCopy(), fs::perms::owner_all);
    const auto record = root.folder / "updater-record.json";
    setenv(korvid::test::kUpdaterRecordVariable, record.c_str(), 1);
    const auto run = clickAction(root, action);
    unsetenv(korvid::test::kUpdaterRecordVariable);

    // The stand-in's exit, and no report: simhost was gone before it could write one.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.report.is_null());
    std::ifstream in(record);
    const auto recorded = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(recorded.is_object()) << "the stand-in never ran";
    EXPECT_EQ(fs::path(recorded["workingDirectory"].get<std::string>()), fs::canonical(root.updaterFolder()));
    EXPECT_EQ(recorded["arguments"], nlohmann::json::array({root.updater().string()}));
    // Written before the hand-over, since no disable follows it.
    for (const auto& file :
         {root.folder / "Output/preferences/Korvid/config.json", root.folder / "Resources/plugins/Korvid/last.kvd.json",
          root.folder / "Output/preferences/Korvid/quick_presets.json"}) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
}

TEST_F(UpdateBar, WithoutAnUpdaterItsActionLogsWhyAndAsksTheSimulatorToQuit) {
    const auto action = shownAction();
    ASSERT_GT(action.pixels, 0);

    auto root = freshRoot("bar-no-updater");
    fs::remove(root.useOwnFolderCopy());
    const auto run = clickAction(root, action);
    ASSERT_EQ(run.exitCode, 0);

    const auto& begun = run.report["simulatorCommands"];
    EXPECT_NE(std::find(begun.begin(), begun.end(), "sim/operation/quit"), begun.end()) << begun.dump();
    const auto lines = run.logLines();
    const std::string logged =
        "[updater:error] Cannot start the updater " + root.updater().string() + ": No such file or directory";
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [&](const auto& line) { return line.ends_with(logged); }),
              lines.end());
}

// "Exit & Update" to the installed update, as a user meets it: the update-served folder as the
// build lays it out (the shipped updater, "version.json" and "updater.json" in it, nothing added),
// under its own name or copied in under another, the updater's window on an X server of the
// case's own, clicked there.

// The name the folder is copied in under; empty for the folder as simhost installs it.
class ExitAndUpdate : public UpdateBar, public ::testing::WithParamInterface<std::string> {
protected:
    // Build N+1 on the probe's HTTPS server; its version file comes back.
    static nlohmann::json publishNextBuild() {
        const auto next = korvid::test::NextBuild::of(KORVID_UPDATE_SERVED_PLUGIN_DIR,
                                                      "https://127.0.0.1:" + std::to_string(KORVID_TEST_PROBE_PORT) +
                                                          "/Korvid/package.zip");
        std::ofstream(UpdateProbeServer::servedFolder() / "package.zip", std::ios::binary) << next.package;
        std::ofstream(UpdateProbeServer::servedFolder() / "versions.json") << next.versionsDocument;
        return next.version;
    }

    static int installedBuild(const Root& root) { return korvid::test::NextBuild::buildIn(root.pluginFolder()); }
};

TEST_P(ExitAndUpdate, TheFolderInstallsTheNextBuildThroughItsUpdaterIntoItselfAndIsEnabledAfterwards) {
    const auto action = shownAction();
    ASSERT_GT(action.pixels, 0);
    const auto next = publishNextBuild();
    ASSERT_EQ(next["buildNumber"], 11) << "the update document announces build 11";

    auto root = freshRoot("exit-and-update");
    if (!GetParam().empty()) {
        root.useRenamedFolderCopy(GetParam());
    }
    simhost::XvfbServer screen;
    const korvid::test::ScreenPointer pointer(screen.display());
    const korvid::test::ScopedVariable display("DISPLAY", screen.display());
    // What the updater trusts, as it trusts a system's certificates.
    const korvid::test::ScopedVariable trust("SSL_CERT_FILE", UpdateProbeServer::caFile().string());
    const korvid::test::ScopedVariable software("LIBGL_ALWAYS_SOFTWARE", "1");
    std::ofstream(root.folder / "scenario.txt") << clickScenario(action);
    korvid::test::StartedProcess simulator(KORVID_SIMHOST,
                                           {"--root", root.folder.string(), "--plugin", root.pluginBinary.string(),
                                            (root.folder / "scenario.txt").string()});

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    ASSERT_TRUE(korvid::test::becomesProgram(simulator, fs::weakly_canonical(root.updater()), deadline))
        << "simhost's process did not become the folder's updater";
    std::error_code ignored;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(simulator.id()) + "/cwd", ignored),
              fs::weakly_canonical(root.updaterFolder()));
    SimhostRun handingOver;
    handingOver.root = root.folder;
    handingOver.pluginFolderName = root.pluginFolderName;
    const auto lines = handingOver.logLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](const auto& line) { return line.ends_with("[updater:info] Update available: 11 > 10"); }),
              lines.end());

    namespace window = korvid::test::updater_window;
    const auto versionWritten = korvid::test::NextBuild::versionWritten(root.pluginFolder());
    ASSERT_TRUE(window::clickWhenShown(pointer, window::plainButton(), deadline)) << "no \"Update now\" to click";
    ASSERT_TRUE(window::clickWhenShown(pointer, window::confirmButton(), deadline)) << "no \"Confirm\" to click";
    while (simulator.running() && !korvid::test::NextBuild::versionReplacedSince(root.pluginFolder(), versionWritten) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(korvid::test::NextBuild::readJson(root.pluginFolder() / "version.json"), next);
    const auto asked = probe.askedFiles();
    ASSERT_GE(asked.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 2),
              (std::vector<std::string>{"versions.json", "package.zip"}));
    ASSERT_TRUE(simulator.running()) << "the updater ended by itself";
    simulator.stop();
    EXPECT_EQ(korvid::test::filesIn(root.pluginsFolder()), std::vector<fs::path>{root.pluginFolder()})
        << "no second plug-in folder beside the user's";

    // The installed folder, where it is: simhost merges nothing over it.
    root.pluginBinary = root.pluginFolder() / "lin_x64/Korvid.xpl";
    const auto enabled = root.run("frames 2\n");
    ASSERT_EQ(enabled.exitCode, 0);
    EXPECT_EQ(enabled.report["plugins"][0]["enableResult"], 1) << enabled.report["plugins"].dump();
    EXPECT_EQ(installedBuild(root), next["buildNumber"]);
    EXPECT_EQ(korvid::test::updaterStateAtStart(root.updaterFolder()), updater::UpdateState::upToDate)
        << "the folder's updater offers the update again";
}

INSTANTIATE_TEST_SUITE_P(Folders, ExitAndUpdate, ::testing::Values(std::string(), std::string("Korvid-1.0.5")),
                         [](const auto& info) { return info.param.empty() ? std::string("AsBuilt") : "Renamed"; });

} // namespace
