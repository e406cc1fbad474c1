/*
 * Checks the reachability probe by its result and by the lines it logs, against a TLS server on
 * this machine. The fixture starts a logger in a folder of its own; each test sets up a server or
 * a port without a listener, runs the probe, then stops the logger and reads its file. Only status
 * 200 counts as reachable, and status 0 stands for no usable answer.
 */
#include "foundation/Logger.h"
#include "foundation/Utilities.h"

#include "LoopbackHttpsServer.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using korvid::test::LoopbackHttpsServer;
using korvid::test::TemporaryFolder;

// The probe's log line, read back from a log of its own.
class InternetCheckTest : public ::testing::Test {
  protected:
    void SetUp() override { logger::init(logs.path()); }
    // Often the second stop, after logText; the logger allows that.
    void TearDown() override { logger::teardown(); }

    // Stops the logger before reading, so call it after the probe: lines logged later are not in
    // the text.
    std::string logText() {
        std::string file = logger::instance().currentLogFile();
        logger::teardown();
        return korvid::test::readFile(file);
    }

    TemporaryFolder logs;
};

class InternetCheckStatusTest : public InternetCheckTest, public ::testing::WithParamInterface<int> {};

// 204 is among the values because it is a success in HTTP and must still count as not reachable.
TEST_P(InternetCheckStatusTest, IsTrueOnlyForStatus200) {
    int status = GetParam();
    LoopbackHttpsServer server;
    server.routes().Get("/api/dev/apicheck", [status](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content("checked", "text/plain");
    });
    server.start();

    EXPECT_EQ(util::InternetCheck(server.host(), server.caFile()), status == 200);
    const std::string log = logText();
    EXPECT_NE(log.find("[util:debug] icheck " + std::to_string(status) + "\n"), std::string::npos);
    // Only a failed probe says why, and the status is the reason.
    const std::string why = "[util:info] Reachability probe " + server.host() + "/api/dev/apicheck failed: status " +
                            std::to_string(status) + "\n";
    EXPECT_EQ(log.find(why) != std::string::npos, status != 200) << log;
}

INSTANTIATE_TEST_SUITE_P(Statuses, InternetCheckStatusTest, ::testing::Values(200, 204, 404, 503));

// Only the root has a route, which would answer 200. The 404 in the log shows that the probe did
// not ask there.
TEST_F(InternetCheckTest, AsksTheCheckPathOnly) {
    LoopbackHttpsServer server;
    server.routes().Get("/",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content("home", "text/plain"); });
    server.start();

    EXPECT_FALSE(util::InternetCheck(server.host(), server.caFile()));
    EXPECT_NE(logText().find("icheck 404\n"), std::string::npos);
}

TEST_F(InternetCheckTest, IsFalseWithStatusZeroWhenNothingAnswers) {
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    // The port in the address is still 0, so the system picks a free one; getsockname then tells
    // which.
    bind(probe, reinterpret_cast<sockaddr*>(&address), length);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe); // the port is now known to have no listener

    // The port is stored in network byte order and must be converted before it goes into the
    // address text.
    std::string host = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    EXPECT_FALSE(util::InternetCheck(host));
    const std::string log = logText();
    EXPECT_NE(log.find("icheck 0\n"), std::string::npos);
    EXPECT_NE(log.find("[util:info] Reachability probe " + host + "/api/dev/apicheck failed: "), std::string::npos)
        << log;
}

// The route would answer 200, but no CA file is passed, so the probe must fail on the certificate
// before it gets that far.
TEST_F(InternetCheckTest, IsFalseForAServerItCannotTrust) {
    LoopbackHttpsServer server;
    server.routes().Get("/api/dev/apicheck", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("checked", "text/plain");
    });
    server.start();

    EXPECT_FALSE(util::InternetCheck(server.host()));
    const std::string log = logText();
    EXPECT_NE(log.find("icheck 0\n"), std::string::npos);
    EXPECT_NE(log.find("failed: SSL certificate problem"), std::string::npos) << log;
}

} // namespace
